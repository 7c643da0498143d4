// Reading whole text files: the encoding comes from the byte-order mark (UTF-8
// without one), the result is UTF-8.
#pragma once

#include <cstddef>
#include <istream>

#include "grenwick/encoding.h"
#include "grenwick/text.h"
#include "grenwick/ustring.h"

namespace grenwick {

// The longest text a reader takes in: of a longer file, the first this many
// bytes.
constexpr std::streamoff max_text_file_bytes = 0x7FFFFFFF;

// The row whose mark the stream's first bytes start with, else the
// encoding_unknown row; the stream is put back where it stood.
const encoding_info_t& detect_encoding(std::istream& in);
// The same for the first size bytes at bytes.
const encoding_info_t& detect_encoding(const unsigned char* bytes, std::size_t size) noexcept;

// The whole stream (after its mark when skip_bom) as raw units; the stream is
// put back where it stood. UTF-16 units take their byte pairs low byte first.
u7string& read_utf7(std::istream& in, u7string& out, bool skip_bom);
u8string& read_utf8(std::istream& in, u8string& out, bool skip_bom);
basic_ustring<encoding_utf16le>& read_utf16le(std::istream& in, basic_ustring<encoding_utf16le>& out, bool skip_bom);
u16string& read_utf16le(std::istream& in, u16string& out, bool skip_bom);
basic_ustring<encoding_utf16be>& read_utf16le(std::istream& in, basic_ustring<encoding_utf16be>& out, bool skip_bom);

// A null path leaves out alone; a file that cannot be opened reads as empty.
text_file& read_text_file(const char* path, text_file& out);
text_file& read_text_file(const char16_t* path, text_file& out);

}  // namespace grenwick
