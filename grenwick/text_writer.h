// Writing whole text files in a chosen encoding, optionally behind its mark.
#pragma once

#include <ostream>

#include "grenwick/encoding.h"
#include "grenwick/text.h"
#include "grenwick/ustring.h"

namespace grenwick {

// Nothing is written for a failed stream or an empty string, not even the
// mark; the stream is put back where the written bytes begin.
std::ostream& write_utf8(const u8string& s, std::ostream& out, bool bom);
std::ostream& write_utf7(const u7string& s, std::ostream& out, bool bom);
std::ostream& write_utf16le(const basic_ustring<encoding_utf16le>& s, std::ostream& out, bool bom);
std::ostream& write_utf16le(const u16string& s, std::ostream& out, bool bom);
std::ostream& write_utf16le(const basic_ustring<encoding_utf16be>& s, std::ostream& out, bool bom);

// 1 when the whole file was written, else 0 with an existing file left as it
// was. Ids 0, 6 and above are written as UTF-8.
int write_text_file(const char* path, const text_file& text, encoding_t encoding, bool bom);
int write_text_file(const char16_t* path, const text_file& text, encoding_t encoding, bool bom);

}  // namespace grenwick
