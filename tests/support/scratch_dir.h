// A scratch folder under /tmp, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace test_support {

// mkdtemp replaces the six X's and creates the folder, throwing if that fails; the destructor
// removes the whole tree and ignores errors, and copying is deleted so only one object ever
// removes it.
class scratch_dir {
 public:
  scratch_dir() {
    char pattern[] = "/tmp/tavrenso-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~scratch_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::string& path() const noexcept { return path_; }
  // Joins with a single slash, e.g. dir / "a.txt" gives path_ + "/a.txt".
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace test_support
