// Whole-file reads and writes for tests.
#pragma once

#include <string>

namespace test_support {

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);

// Replaces the file with `bytes`; throws std::runtime_error when that fails.
void write_file(const std::string& path, const std::string& bytes);

// The names in a folder, each followed by ';', in the folder's own order: a
// failed or finished write leaves no stray file.
std::string folder_entries(const std::string& dir);

}  // namespace test_support
