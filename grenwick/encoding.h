// The text encodings the libraries know: their fixed ids and one table with
// each id's name and byte-order mark.
#pragma once

#include <cstdint>

namespace grenwick {

// Any value above encoding_unknown is accepted everywhere and acts as it.
using encoding_t = std::uint32_t;
constexpr encoding_t encoding_ansi = 0;
constexpr encoding_t encoding_utf7 = 1;
constexpr encoding_t encoding_utf8 = 2;
constexpr encoding_t encoding_utf16le = 3;
constexpr encoding_t encoding_utf16 = 4;  // treated exactly as little-endian
constexpr encoding_t encoding_utf16be = 5;
constexpr encoding_t encoding_unknown = 6;

struct encoding_info_t {
  encoding_t id;
  const char* name;  // descriptive only
  std::uint32_t bom_length;
  unsigned char bom[8];
};

// One row per id in id order; the encoding_unknown row ends every scan.
extern const encoding_info_t encoding_table[7];

// The row of id; every id without a row gives the encoding_unknown row.
const encoding_info_t& find_encoding(encoding_t id) noexcept;

}  // namespace grenwick
