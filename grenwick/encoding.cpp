/*
 * Keeps one row per encoding id with its name and byte-order mark; find_encoding walks the rows
 * until the id matches or the encoding_unknown row, which stops every search.
 */
#include "grenwick/encoding.h"

namespace grenwick {

const encoding_info_t encoding_table[7] = {
    {encoding_ansi, "ASCII/ANSI", 0, {}},
    {encoding_utf7, "UTF-7", 4, {0x2B, 0x2F, 0x76, 0x38}},
    {encoding_utf8, "UTF-8", 3, {0xEF, 0xBB, 0xBF}},
    {encoding_utf16le, "UTF-16 LE", 2, {0xFF, 0xFE}},
    {encoding_utf16, "UTF-16", 2, {0xFF, 0xFE}},
    {encoding_utf16be, "UTF-16 BE", 2, {0xFE, 0xFF}},
    {encoding_unknown, "unknown", 0, {}},
};

const encoding_info_t& find_encoding(encoding_t id) noexcept {
  const encoding_info_t* row = encoding_table;
  while (row->id != encoding_unknown && row->id != id) ++row;
  return *row;
}

}  // namespace grenwick
