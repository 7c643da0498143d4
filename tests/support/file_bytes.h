// A file's bytes, read or written whole: what tests set up and then compare.
#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace test_support {

// Empty for a file that cannot be read.
inline std::string read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace test_support
