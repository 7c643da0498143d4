#include "grenwick/text_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "grenwick/conversion.h"
#include "platform/detail/utf7.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit units are read low byte first");

namespace grenwick {
namespace {

// Whether the decoder has nothing pending behind the unit u, so that text cut
// there converts part by part to what the whole would: a shifted UTF-7 run
// ends at any byte that is no base64 digit and no '+'; a UTF-16 unit is
// complete unless it opens a surrogate pair (big-endian units are read
// byte-swapped).
bool clean_cut_after(encoding_t, char u) {
  const auto c = static_cast<unsigned char>(u);
  return c != '+' && platform::utf7::base64_value(c) < 0;
}
bool clean_cut_after(encoding_t from, char16_t u) {
  if (from == encoding_utf16be) u = static_cast<char16_t>((u >> 8) | (u << 8));
  return u < 0xD800 || u > 0xDBFF;
}

constexpr std::size_t block_bytes = 64 * 1024;
constexpr std::size_t most_utf8 = 3;  // bytes of UTF-8 a unit of either source gives at most

// Room for the UTF-8 of n units (bytes of UTF-7 or 16-bit units), taken
// once: room never written costs no memory. For 16-bit units the worst case,
// 3 bytes a unit. UTF-7 without bytes above 0x7F gives at most 9 bytes for 8
// (3 bytes a 16-bit unit, 6 bits a digit); text with such bytes grows the
// string past it. Room for its worst case (3 bytes a byte) would pass the
// allocator's limit for reusing freed room at a third of the text's size,
// and each load of a text past that would fault in fresh pages.
std::size_t utf8_room(encoding_t from, std::size_t n) {
  return from == encoding_utf7 ? n + n / 8 + 8 : most_utf8 * n;
}

// Converts the n units at p to UTF-8 up to their last clean cut (all of them
// when they end the text) through scratch, appends that to out and says how
// many units it took: 0 when the text needs more units before a cut.
template <typename Unit>
std::size_t convert_part(encoding_t from, const Unit* p, std::size_t n, bool last, std::string& scratch,
                         u8string& out) {
  std::size_t cut = n;
  if (!last)
    while (cut > 0 && !clean_cut_after(from, p[cut - 1])) --cut;
  if (cut == 0) return 0;
  scratch.resize(std::max(scratch.size(), std::min<std::size_t>(most_utf8 * cut, INT_MAX)));
  const int written = convert_into<encoding_utf8>(from, p, static_cast<int>(cut), scratch.data(),
                                                  static_cast<int>(scratch.size()));
  out.append(scratch.data(), static_cast<std::size_t>(written));
  return cut;
}

// The text in memory converted to UTF-8 a block at a time into a string
// whose room was taken once: room never written costs no memory.
template <typename Unit>
void convert_in_blocks(encoding_t from, const Unit* p, std::size_t n, u8string& out) {
  out.clear();
  // 16-bit units in memory can be counted first (converted_size_bound): a
  // text under the allocator's limit for fresh mappings then reuses freed
  // room instead of faulting in new pages.
  std::size_t room = utf8_room(from, n);
  if (from != encoding_utf7 && n <= INT_MAX) {
    const int bound = converted_size_bound(from, p, static_cast<int>(n), encoding_utf8);
    if (bound > 0) room = static_cast<std::size_t>(bound);
  }
  out.reserve(room);
  std::string scratch;
  std::size_t window = block_bytes / sizeof(Unit);
  while (n > 0) {
    const std::size_t part = std::min(n, window);
    const std::size_t took = convert_part(from, p, part, part == n, scratch, out);
    // A block without a clean cut is taken together with the next.
    window = took == 0 ? window * 2 : block_bytes / sizeof(Unit);
    p += took;
    n -= took;
  }
}

// The text still to come from file converted to UTF-8 as it is read, through
// one buffer of a block (more while a run has no clean cut) that starts with
// the head bytes already read; an odd last byte of 16-bit text is dropped.
template <typename Unit>
read_status convert_file(encoding_t from, file_reader& file, const char* head, std::size_t head_size,
                         u8string& out) {
  out.clear();
  out.reserve(utf8_room(from, (head_size + file.left()) / sizeof(Unit)));
  std::vector<Unit> buffer(block_bytes / sizeof(Unit));
  std::memcpy(buffer.data(), head, head_size);
  std::size_t have = head_size;  // bytes in the buffer
  std::string scratch;
  for (;;) {
    std::size_t got;
    const read_status status =
        file.read(reinterpret_cast<char*>(buffer.data()) + have, buffer.size() * sizeof(Unit) - have, got);
    if (status != read_ok) return status;
    have += got;
    const bool last = file.left() == 0;
    const std::size_t took = convert_part(from, buffer.data(), have / sizeof(Unit), last, scratch, out);
    if (last) return file.finish();
    if (took == 0) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    have -= took * sizeof(Unit);
    std::memmove(buffer.data(), buffer.data() + took, have);
  }
}

template <typename Char>
read_status read_text(const Char* path, file_bytes& raw, text_file& text) {
  raw = file_bytes();
  file_reader file;
  read_status status = file.open(path, max_text_file_bytes);
  if (status != read_ok) return status;
  // The longest mark, or the whole file when it is shorter.
  char head[4];
  std::size_t head_size;
  status = file.read(head, sizeof head, head_size);
  if (status != read_ok) return status;
  const encoding_info_t& found = detect_encoding(reinterpret_cast<const unsigned char*>(head), head_size);
  const char* const body = head + found.bom_length;
  const std::size_t body_size = head_size - found.bom_length;
  switch (found.id) {
    case encoding_utf7: return convert_file<char>(encoding_utf7, file, body, body_size, text.content);
    case encoding_utf16le:
    case encoding_utf16:
    case encoding_utf16be: return convert_file<char16_t>(found.id, file, body, body_size, text.content);
    default: break;
  }
  return read_rest(file, head, head_size, raw);
}

template <typename Char>
text_file& read_file(const Char* path, text_file& out) {
  if (path == nullptr) return out;
  file_bytes raw;
  if (read_text(path, raw, out) != read_ok) {
    out.content.clear();
    return out;
  }
  return raw.data ? decode_text(raw, out) : out;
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

read_status read_text_file(const char* path, file_bytes& raw, text_file& text) {
  return read_text(path, raw, text);
}
read_status read_text_file(const char16_t* path, file_bytes& raw, text_file& text) {
  return read_text(path, raw, text);
}

text_file& read_text_file(const char* path, text_file& out) { return read_file(path, out); }
text_file& read_text_file(const char16_t* path, text_file& out) { return read_file(path, out); }

}  // namespace grenwick
