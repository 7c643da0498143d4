// The JSON text loader: file bytes of any encoding are read as the loader
// reads them, then the hand-written parser is judged by the dialect's grammar
// (verdict, tree, error text, nesting limit) and every document must read back
// from its written text as the same tree.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "grenwick/text_reader.h"
#include "sorvane/formats/json_reader.h"
#include "support/json_reference_grammar.h"

namespace {

// In memory where there is a tmpfs: truncating a file on a disk costs
// milliseconds per input.
const std::string& scratch_file() {
  static const std::string path =
      std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/fuzz_json_text." + std::to_string(getpid());
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = scratch_file();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    std::abort();
  }
  grenwick::text_file text;
  grenwick::read_text_file(path.c_str(), text);
  const std::string problem = test_support::check_text_parse(text.content);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
