// Loading and saving JSON text files.
#include "sorvane/api/file_calls.h"
#include "sorvane/formats/json_reader.h"
#include "sorvane/formats/json_writer.h"

using namespace sorvane::api;
using sorvane::_sorvane_intern::load_document;
using sorvane::_sorvane_intern::save_document;

namespace {

// The interface's encoding numbers (the SORVANE_ENCODING_ values) by index;
// every other number saves UTF-8.
constexpr grenwick::encoding_t save_encodings[] = {
    grenwick::encoding_ansi,     grenwick::encoding_utf8,    grenwick::encoding_utf7,
    grenwick::encoding_utf16le,  grenwick::encoding_utf16be,
};

// Numbers 0 to 4 index save_encodings directly, so 3 gives encoding_utf16le. A negative number or
// one past the table, such as -1 or 5, falls back to encoding_utf8, so a bad number never reads
// outside the array.
grenwick::encoding_t map_save_encoding(int number) noexcept {
  const bool listed = number >= 0 && number < static_cast<int>(sizeof save_encodings / sizeof save_encodings[0]);
  return listed ? save_encodings[number] : grenwick::encoding_utf8;
}

// A generic lambda, so the one reader serves both the narrow and the UTF-16 file names of the load
// functions.
auto read_text = [](const auto* path) { return load_document(path); };

// The returned writer captures both numbers by value, so it may outlive this call. Only a compact
// of exactly 1 asks for compact output; any other value, 2 included, does not.
auto text_writer(int encoding, int compact) {
  return [encoding, compact](const auto* n, const auto* path) {
    return save_document(n, path, compact == 1, map_save_encoding(encoding));
  };
}

}  // namespace

extern "C" {

sorvane_node* sorvane_load(const char* path) {
  return load_file<clauses::loading>(path, read_text);
}

sorvane_node* sorvane_wload(const char16_t* path) { return load_file<clauses::loading>(path, read_text); }

sorvane_node* sorvane_load_2(const char* path) { return load_file<clauses::loading>(path, read_utf8(read_text)); }

void sorvane_save(const sorvane_node* node, const char* path, int encoding, int compact) {
  save_file(node, path, text_writer(encoding, compact));
}

void sorvane_wsave(const sorvane_node* node, const char16_t* path, int encoding, int compact) {
  save_file(node, path, text_writer(encoding, compact));
}

void sorvane_save_2(const sorvane_node* node, const char* path, int encoding, int compact) {
  save_file(node, path, write_utf8(text_writer(encoding, compact)));
}

}  // extern "C"
