// Helpers of the COM and stream tests: temporary folders, the probe child
// run as another user.
#pragma once

#include <string>

namespace com_test {

// A fresh directory under /tmp, removed with its contents on destruction.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::wstring wide(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// Runs this test program as the unprivileged user 65534 in probe mode: it
// opens `path` for reading with SHCreateStreamOnFileEx and prints the
// HRESULT in hex. Returns the printed text.
std::string probe_open_as_nobody(const std::string& path);

}  // namespace com_test
