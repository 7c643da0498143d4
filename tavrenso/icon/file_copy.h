// Copies the bytes of an entry's temporary file into the icon being written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>

#include "tavrenso/system/path.h"

namespace tavrenso {

// Size of the file header that bitmap entries leave out.
constexpr std::uint64_t bmp_file_header_size = 14;

// Appends every byte of the file at path to out and returns how many were
// copied. Throws win_os_error when the file cannot be opened or read, or
// when out does not take every byte.
std::uint64_t append_file(std::FILE* out, const wpath_t& path);

// The same from byte 14 on; a file shorter than a bitmap file header is an
// error too.
std::uint64_t append_file_skip_bmp_header(std::FILE* out, const wpath_t& path);

// The text of a failed write to the icon file, with the runtime's reason.
[[noreturn]] void throw_output_error();

// The same for a failure that the system reported with its own text.
[[noreturn]] void throw_output_error(const std::exception& reason);

}  // namespace tavrenso
