// The JSON text loader: file bytes of any encoding are read as the loader
// reads them, then the hand-written parser is judged by the dialect's grammar
// (verdict, tree, error text, nesting limit) and every document must read back
// from its written text as the same tree.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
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

// The tree's exact text, or the error text.
std::string outcome(sorvane::_sorvane_intern::node_ptr_t (*read)(const std::string&), const std::string& arg) {
  try {
    return test_support::exact_tree_text(*read(arg));
  } catch (const std::logic_error& e) {
    return std::string("error:") + e.what();
  }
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
  // The loader reads UTF-8 files by itself: it must see what the text reader
  // gives.
  using sorvane::_sorvane_intern::node_ptr_t;
  const auto load = [](const std::string& file) -> node_ptr_t {
    return sorvane::_sorvane_intern::load_document(file.c_str());
  };
  const auto parse = [](const std::string& content) -> node_ptr_t {
    return sorvane::_sorvane_intern::parse_json(content.data(), content.data() + content.size());
  };
  if (outcome(load, path) != outcome(parse, text.content)) {
    std::fprintf(stderr, "the loader reads the file otherwise than the text reader\n");
    std::abort();
  }
  return 0;
}
