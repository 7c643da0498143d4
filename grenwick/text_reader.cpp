#include "grenwick/text_reader.h"

#include <cstring>

#include "grenwick/conversion.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit units are read low byte first");

namespace grenwick {
namespace {

// The 16-bit units of text behind a mark: file_bytes' own buffer keeps them
// aligned (the marks take whole units).
template <encoding_t N>
basic_ustring<encoding_utf8> from_units(const char* body, std::size_t size) {
  return convert_units<encoding_utf8>(N, reinterpret_cast<const char16_t*>(body), size / sizeof(char16_t));
}

template <typename Char>
text_file& read_file(const Char* path, text_file& out) {
  if (path == nullptr) return out;
  file_bytes file;
  if (read_whole_file(path, max_text_file_bytes, file) != read_ok) {
    out.content.clear();
    return out;
  }
  return decode_text(file, out);
}

}  // namespace

const encoding_info_t& detect_encoding(const unsigned char* bytes, std::size_t size) noexcept {
  for (const encoding_info_t* row = &find_encoding(encoding_utf7); row->id != encoding_unknown; ++row) {
    if (row->bom_length <= size && std::memcmp(row->bom, bytes, row->bom_length) == 0) return *row;
  }
  return find_encoding(encoding_unknown);
}

text_file& decode_text(file_bytes& file, text_file& out) {
  if (file.size > max_text_file_bytes) {
    out.content.clear();
    return out;
  }
  char* const bytes = file.data.get();
  const encoding_info_t& found = detect_encoding(reinterpret_cast<const unsigned char*>(bytes), file.size);
  char* const body = bytes + found.bom_length;
  const std::size_t size = file.size - found.bom_length;
  switch (found.id) {
    case encoding_utf7: out.content = convert_units<encoding_utf8>(encoding_utf7, body, size); break;
    case encoding_utf16le: out.content = from_units<encoding_utf16le>(body, size); break;
    case encoding_utf16: out.content = from_units<encoding_utf16>(body, size); break;
    case encoding_utf16be: {
      // Put in little-endian order where they lie: no second copy of a long text.
      const int count = static_cast<int>(size / sizeof(char16_t));
      char16_t* const units = reinterpret_cast<char16_t*>(body);
      utf16_to_utf16(encoding_utf16be, units, count, encoding_utf16le, units, static_cast<unsigned>(count));
      out.content = from_units<encoding_utf16le>(body, size);
      break;
    }
    default: out.content.assign(body, size);  // UTF-8 behind its mark, or any text without one
  }
  return out;
}

text_file& read_text_file(const char* path, text_file& out) { return read_file(path, out); }
text_file& read_text_file(const char16_t* path, text_file& out) { return read_file(path, out); }

}  // namespace grenwick
