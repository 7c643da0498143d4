// File queries, FILE streams on wide paths, deletion and random file names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "tavrenso/system/path.h"

namespace tavrenso {

// Flag bits of file_status_t::flags (our own numbering).
enum file_status_flag : std::uint16_t {
  file_archive = 0x0001,
  file_compressed = 0x0002,
  file_directory = 0x0004,
  file_regular = 0x0008,
  file_encrypted = 0x0010,
  file_hidden = 0x0020,
  file_offline = 0x0040,
  file_read_only = 0x0080,
  file_reparse_point = 0x0100,
  file_sparse = 0x0200,
  file_system = 0x0400,
  file_temporary = 0x0800,
};

// Masks 0x1000..0x1FFF of test_file_status ask only whether the entry exists.
constexpr std::uint16_t file_exists_mask = 0x1000;

struct file_status_t {
  std::uint16_t flags;
  std::uint32_t size_low;
  std::uint32_t size_high;
};

struct file_deleter {
  void operator()(std::FILE* file) const noexcept {
    if (file != nullptr) std::fclose(file);
  }
};
using file_t = std::unique_ptr<std::FILE, file_deleter>;

struct handle_t__;
struct close_handle_t {
  void operator()(handle_t__* handle) const noexcept;
};

// Attributes and size of a file or directory; false (status untouched) when
// the entry cannot be opened for reading or queried.
bool get_file_status(const wchar_t* name, file_status_t& status);
// True when every bit of mask is set (or, for 0x1000..0x1FFF, when the entry
// exists). 8: an existing regular file; 4: an existing directory.
bool test_file_status(const wpath_t& path, std::uint16_t mask);
// Size of a regular file; 0 for anything else.
std::uint64_t file_size(const wpath_t& path);
// Throws win_os_error with the system's text when the deletion fails.
void delete_file(const wchar_t* name);

std::wstring default_file_name_alphabet();
// Characters drawn from the system's random source, so no other process can
// foresee the names; throws win_os_error when the source fails.
wpath_t random_file_name(std::uint32_t length);
wpath_t random_file_name(const std::wstring& alphabet, std::uint32_t length);

struct created_file {
  wpath_t path;
  file_t file;  // open for reading and writing
};

// Creates a new, empty file named by eight random characters and ext in dir,
// exclusively: an existing file or link is never opened, a taken name is drawn
// again. Whoever writes it must use the returned stream: reopening the name
// could follow a link planted since. Throws win_os_error on failure.
created_file create_temp_file(const wpath_t& dir, const std::wstring& ext);

// Mode flags of open_file.
enum open_flag : std::uint16_t {
  open_read = 1,
  open_write = 2,
  open_binary = 4,
  open_append = 8,
};

std::wstring open_mode_text(std::uint16_t flags);
// An empty file_t when the open fails.
file_t open_file(const wpath_t& path, std::uint16_t flags);
file_t open_file(const wpath_t& path, const std::wstring& mode);

}  // namespace tavrenso
