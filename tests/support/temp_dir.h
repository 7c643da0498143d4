// A fresh folder under /tmp for one test, removed with everything in it.
#pragma once

#include <string>

namespace test_support {

class temp_dir {
 public:
  // Mode 0755, so a child run as another user (run_as_nobody) can enter it.
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string operator/(const std::string& name) const { return file(name); }

 private:
  std::string path_;
};

}  // namespace test_support
