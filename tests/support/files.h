// Whole-file reads and writes for tests.
#pragma once

#include <string>

namespace test_support {

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);

// Replaces the file with `bytes`; throws std::runtime_error when that fails.
void write_file(const std::string& path, const std::string& bytes);

}  // namespace test_support
