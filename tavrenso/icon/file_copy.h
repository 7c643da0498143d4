// Copies the bytes of an entry's temporary file into the icon being written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tavrenso {

// Size of the file header that bitmap entries leave out.
constexpr std::uint64_t bmp_file_header_size = 14;

// Appends the bytes of in, from its start but the first `skip`, to out and
// returns how many were appended. A failed read, or an input shorter than
// skip, throws win_os_error; out not taking every byte throws the write error
// of out_subject.
std::uint64_t append_file(std::FILE* out, const std::string& out_subject, std::FILE* in, std::uint64_t skip);

}  // namespace tavrenso
