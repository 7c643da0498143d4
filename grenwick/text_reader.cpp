#include "grenwick/text_reader.h"

#include <algorithm>
#include <cstring>
#include <ios>

#include <array>
#include "grenwick/conversion.h"
#include "grenwick/file.h"
#include "grenwick/stream_state.h"
#include "platform/file_streambuf.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit units are read low byte first");

namespace grenwick {
namespace {

// A seek on a good stream that fails sets failbit; otherwise it ends by
// clearing the state (an end of file met before is forgotten).
std::streamoff seek(std::istream& in, std::streamoff off, std::ios_base::seekdir dir) {
  const bool failed = in.fail();
  std::streambuf* buf = in.rdbuf();
  const std::streamoff at = buf ? std::streamoff(buf->pubseekoff(off, dir, std::ios_base::in)) : -1;
  if (!failed && at == -1)
    in.setstate(std::ios_base::failbit);
  else
    in.clear();
  return at;
}

// The whole stream's length in bytes, within 0..max_text_file_bytes.
std::streamoff stream_size(std::istream& in) {
  istream_state<char> guard(in);
  const std::streamoff end = seek(in, 0, std::ios_base::end);
  return std::clamp<std::streamoff>(end, 0, max_text_file_bytes);
}

template <encoding_t N>
basic_ustring<N>& read_units(std::istream& in, basic_ustring<N>& out, bool skip_bom) {
  using unit = typename basic_ustring<N>::unit_type;
  if (in.fail()) return out;
  std::streamoff size = stream_size(in);
  if (size == 0) {
    out.clear();
    return out;
  }
  istream_state<char> guard(in);
  std::streamoff start = 0;
  if (skip_bom) {
    start = find_encoding(N).bom_length;
    if (size < start) {
      out.clear();
      return out;
    }
    size -= start;
  }
  seek(in, start, std::ios_base::beg);
  out.assign(static_cast<std::size_t>(size) / sizeof(unit), unit());
  // A short read leaves zeros; an odd last byte of a 16-bit text is dropped.
  const std::streamsize bytes = static_cast<std::streamsize>(out.size() * sizeof(unit));
  if (bytes > 0 && in.rdbuf()) in.rdbuf()->sgetn(reinterpret_cast<char*>(out.data()), bytes);
  return out;
}

// The reader of encoding N into a fresh string, converted to UTF-8.
template <encoding_t N>
void read_converted(std::istream& in, text_file& out) {
  basic_ustring<N> raw;
  read_units(in, raw, true);
  out.content = convert_string<encoding_utf8>(raw);
}

template <typename Char>
text_file& read_file(const Char* path, text_file& out) {
  if (path == nullptr) return out;
  const file_t file = open_file(path, open_read | open_binary);
  if (!file) {
    out.content.clear();
    return out;
  }
  platform::file_streambuf buffer(file.get());
  std::istream in(&buffer);
  const encoding_t found = detect_encoding(in).id;
  switch (found) {
    case encoding_utf7: read_converted<encoding_utf7>(in, out); break;
    case encoding_utf16le: read_converted<encoding_utf16le>(in, out); break;
    case encoding_utf16: read_converted<encoding_utf16>(in, out); break;
    case encoding_utf16be: read_converted<encoding_utf16be>(in, out); break;
    default: {  // UTF-8 behind its mark, or any text without one
      u8string raw;
      read_utf8(in, raw, found == encoding_utf8);
      out.content = std::move(raw);
    }
  }
  return out;
}

}  // namespace

const encoding_info_t& detect_encoding(std::istream& in) {
  istream_state<char> guard(in);
  seek(in, 0, std::ios_base::beg);
  std::array<unsigned char, 8> probe;
  const std::streamsize n =
      in.rdbuf() ? in.rdbuf()->sgetn(reinterpret_cast<char*>(probe.data()), probe.size()) : 0;
  return detect_encoding(probe.data(), static_cast<std::size_t>(n));
}

const encoding_info_t& detect_encoding(const unsigned char* bytes, std::size_t size) noexcept {
  for (const encoding_info_t* row = &find_encoding(encoding_utf7); row->id != encoding_unknown; ++row) {
    if (row->bom_length <= size && std::memcmp(row->bom, bytes, row->bom_length) == 0) return *row;
  }
  return find_encoding(encoding_unknown);
}

u7string& read_utf7(std::istream& in, u7string& out, bool skip_bom) { return read_units(in, out, skip_bom); }
u8string& read_utf8(std::istream& in, u8string& out, bool skip_bom) { return read_units(in, out, skip_bom); }
basic_ustring<encoding_utf16le>& read_utf16le(std::istream& in, basic_ustring<encoding_utf16le>& out, bool skip_bom) {
  return read_units(in, out, skip_bom);
}
u16string& read_utf16le(std::istream& in, u16string& out, bool skip_bom) { return read_units(in, out, skip_bom); }
basic_ustring<encoding_utf16be>& read_utf16le(std::istream& in, basic_ustring<encoding_utf16be>& out, bool skip_bom) {
  return read_units(in, out, skip_bom);
}

text_file& read_text_file(const char* path, text_file& out) { return read_file(path, out); }
text_file& read_text_file(const char16_t* path, text_file& out) { return read_file(path, out); }

}  // namespace grenwick
