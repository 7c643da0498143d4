// Reading whole text files: the encoding comes from the byte-order mark (UTF-8
// without one), the result is UTF-8.
#pragma once

#include <cstddef>

#include "grenwick/encoding.h"
#include "grenwick/file.h"
#include "grenwick/text.h"

namespace grenwick {

// The longest text file a reader takes in (the conversions count in 32-bit
// signed units); a longer one is refused.
constexpr std::size_t max_text_file_bytes = 0x7FFFFFFF;

// The row whose mark the first size bytes at bytes start with, else the
// encoding_unknown row.
const encoding_info_t& detect_encoding(const unsigned char* bytes, std::size_t size) noexcept;

// A file's bytes as UTF-8 text: the mark picks the encoding and is dropped;
// an odd last byte of a 16-bit text is dropped too. UTF-8 bytes are taken as
// they are, unchecked. A file longer than max_text_file_bytes reads as empty
// text.
text_file& decode_text(const file_bytes& file, text_file& out);

// Reads the file at path under the rules of read_whole_file. Text behind a
// UTF-7 or UTF-16 mark is converted to UTF-8 into text as it is read, a block
// at a time, and raw stays empty; any other file comes whole into raw, mark
// and all, and text is left alone. On anything but read_ok, drop both.
read_status read_text_file(const char* path, file_bytes& raw, text_file& text);
read_status read_text_file(const char16_t* path, file_bytes& raw, text_file& text);

// A null path leaves out alone; a file that cannot be read whole (see
// read_whole_file) reads as empty.
text_file& read_text_file(const char* path, text_file& out);
text_file& read_text_file(const char16_t* path, text_file& out);

}  // namespace grenwick
