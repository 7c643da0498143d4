/*
 * Whole-file byte reads and writes, plus a folder listing, for tests that set up files and then
 * compare them.
 */
#include "support/files.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closing first flushes the stream, so a write that fails only at the flush still sets the
  // failbit and throws.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string folder_entries(const std::string& dir) {
  std::string names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names += e.path().filename().string() + ";";
  return names;
}

}  // namespace test_support
