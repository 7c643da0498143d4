#include "grenwick/text_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "grenwick/conversion.h"
#include "platform/detail/utf7.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit units are read low byte first");

namespace grenwick {
namespace {

// Whether the decoder has nothing pending behind the unit u, so that text cut
// there converts part by part to what the whole would: a shifted UTF-7 run
// ends at any byte that is no base64 digit and no '+'; a UTF-16 unit is
// complete unless it opens a surrogate pair.
bool clean_cut_after(char u) {
  const auto c = static_cast<unsigned char>(u);
  return c != '+' && platform::utf7::base64_value(c) < 0;
}
bool clean_cut_after(char16_t u) { return u < 0xD800 || u > 0xDBFF; }

// The text converted to UTF-8 a block at a time, each block cut where the
// decoder has nothing pending (at once behind a block without such a place),
// through one scratch buffer, and appended to a string whose room was taken
// once: room never written costs no memory.
template <typename Unit>
void convert_in_blocks(encoding_t from, const Unit* p, std::size_t n, u8string& out) {
  constexpr std::size_t block = 64 * 1024;
  constexpr std::size_t most = 3;  // bytes of UTF-8 a unit of either source gives at most
  out.clear();
  // Room by converted_size_bound, which counts the UTF-8 size of 16-bit
  // units (a text under the allocator's limit for fresh mappings then reuses
  // freed room instead of faulting in new pages); for UTF-7, room for the
  // worst case.
  const int bound = n <= INT_MAX ? converted_size_bound(from, p, static_cast<int>(n), encoding_utf8) : 0;
  out.reserve(bound > 0 ? static_cast<std::size_t>(bound) : most * n);
  std::string scratch;
  while (n > 0) {
    std::size_t cut = std::min(n, block);
    if (cut < n) {
      std::size_t back = cut;
      while (back > 0 && !clean_cut_after(p[back - 1])) --back;
      if (back > 0)
        cut = back;
      else
        while (cut < n && !clean_cut_after(p[cut - 1])) ++cut;
    }
    scratch.resize(std::max(scratch.size(), std::min<std::size_t>(most * cut, INT_MAX)));
    const int written = convert_into<encoding_utf8>(from, p, static_cast<int>(cut), scratch.data(),
                                                    static_cast<int>(scratch.size()));
    out.append(scratch.data(), static_cast<std::size_t>(written));
    p += cut;
    n -= cut;
  }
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

text_file& decode_text(const file_bytes& file, text_file& out) {
  if (file.size > max_text_file_bytes) {
    out.content.clear();
    return out;
  }
  const char* const bytes = file.data.get();
  const encoding_info_t& found = detect_encoding(reinterpret_cast<const unsigned char*>(bytes), file.size);
  const char* const body = bytes + found.bom_length;
  const std::size_t size = file.size - found.bom_length;
  // file_bytes' own buffer keeps 16-bit units aligned (the marks take whole units).
  const auto* const units = reinterpret_cast<const char16_t*>(body);
  switch (found.id) {
    case encoding_utf7:
      convert_in_blocks(encoding_utf7, body, size, out.content);
      break;
    case encoding_utf16le:
    case encoding_utf16:
    case encoding_utf16be:
      convert_in_blocks(found.id, units, size / sizeof(char16_t), out.content);
      break;
    default: out.content.assign(body, size);  // UTF-8 behind its mark, or any text without one
  }
  return out;
}

text_file& read_text_file(const char* path, text_file& out) { return read_file(path, out); }
text_file& read_text_file(const char16_t* path, text_file& out) { return read_file(path, out); }

}  // namespace grenwick
