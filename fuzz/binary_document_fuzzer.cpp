// The binary document reader on any bytes: a tree or nothing, never a crash,
// a leak or a large allocation; a tree read is written and reads back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/binary_document_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = test_support::check_binary_read(reinterpret_cast<const char*>(data), size);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
