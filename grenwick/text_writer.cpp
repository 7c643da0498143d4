#include "grenwick/text_writer.h"

#include <ios>
#include <string_view>

#include "grenwick/conversion.h"
#include "grenwick/file.h"
#include "grenwick/file_replacement.h"
#include "grenwick/stream_state.h"
#include "platform/file_streambuf.h"
#include "platform/text.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit units are written low byte first");

namespace grenwick {
namespace {

template <encoding_t N>
std::ostream& write_units(const basic_ustring<N>& s, std::ostream& out, bool bom) {
  if (out.fail() || s.empty()) return out;
  ostream_state<char> guard(out);
  if (bom) {
    const encoding_info_t& row = find_encoding(N);
    const auto length = static_cast<std::streamsize>(row.bom_length);
    if (out.rdbuf()->sputn(reinterpret_cast<const char*>(row.bom), length) != length)
      out.setstate(std::ios_base::badbit);
  }
  // A short write shows when the guard's seek hands the bytes to the file.
  out.rdbuf()->sputn(reinterpret_cast<const char*>(s.data()),
                     static_cast<std::streamsize>(s.size() * sizeof(s[0])));
  return out;
}

template <encoding_t N>
std::ostream& write_any(const basic_ustring<N>& s, std::ostream& out, bool bom) {
  if constexpr (N == encoding_utf7)
    return write_utf7(s, out, bom);
  else if constexpr (N == encoding_utf8)
    return write_utf8(s, out, bom);
  else
    return write_utf16le(s, out, bom);
}

// Converted first, so a failed conversion touches no file; then written
// beside the target and put in its place only when complete.
template <typename Char, encoding_t N>
int write_converted(const Char* path, const text_file& text, const basic_ustring<N>& converted, bool bom) {
  if (converted.empty() && !text.content.empty()) return 0;
  file_replacement target(platform::native_path(std::basic_string_view<Char>(path)));
  if (target.in_place()) target.adopt(open_file(path, open_write | open_binary).release());
  if (target.stream() == nullptr) return 0;
  {
    platform::file_streambuf buffer(target.stream());
    std::ostream out(&buffer);
    write_any(converted, out, bom);
    if (!out.good()) return 0;
  }
  return target.commit() ? 1 : 0;
}

template <typename Char>
int write_file(const Char* path, const text_file& text, encoding_t encoding, bool bom) {
  if (path == nullptr) return 0;
  switch (encoding) {
    case encoding_utf7:
      return write_converted(path, text, convert_string<encoding_utf7>(text.content), bom);
    case encoding_utf16le:
      return write_converted(path, text, convert_string<encoding_utf16le>(text.content), bom);
    case encoding_utf16:
      return write_converted(path, text, convert_string<encoding_utf16>(text.content), bom);
    case encoding_utf16be:
      return write_converted(path, text, convert_string<encoding_utf16be>(text.content), bom);
    default:  // UTF-8, and every id without a writer of its own: UTF-8 unchanged
      return write_converted(path, text, text.content, bom);
  }
}

}  // namespace

std::ostream& write_utf8(const u8string& s, std::ostream& out, bool bom) { return write_units(s, out, bom); }
std::ostream& write_utf7(const u7string& s, std::ostream& out, bool bom) { return write_units(s, out, bom); }
std::ostream& write_utf16le(const basic_ustring<encoding_utf16le>& s, std::ostream& out, bool bom) {
  return write_units(s, out, bom);
}
std::ostream& write_utf16le(const u16string& s, std::ostream& out, bool bom) { return write_units(s, out, bom); }
std::ostream& write_utf16le(const basic_ustring<encoding_utf16be>& s, std::ostream& out, bool bom) {
  return write_units(s, out, bom);
}

int write_text_file(const char* path, const text_file& text, encoding_t encoding, bool bom) {
  return write_file(path, text, encoding, bom);
}
int write_text_file(const char16_t* path, const text_file& text, encoding_t encoding, bool bom) {
  return write_file(path, text, encoding, bom);
}

}  // namespace grenwick
