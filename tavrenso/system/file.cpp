/*
 * Queries files through a handle opened for reading, and turns the system attribute word into the
 * program's own flag bits. Also opens, deletes and creates files on wide paths. Paths given as
 * wpath_t are copied before use, which normalises and validates them again; an invalid path
 * becomes empty and then fails to open. create_temp_file draws names with random_file_name, builds
 * them with path_append and sibling_path, and opens them through open_file in exclusive mode.
 */
#include "tavrenso/system/file.h"

#include <algorithm>
#include <cerrno>

#include "platform/crt.h"
#include "platform/kernel.h"
#include "tavrenso/system/error.h"

namespace tavrenso {

// Both null and INVALID_HANDLE_VALUE mean no handle, since CreateFileW reports failure with the
// latter.
void close_handle_t::operator()(handle_t__* handle) const noexcept {
  HANDLE h = reinterpret_cast<HANDLE>(handle);
  if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

namespace {

using handle_ptr = std::unique_ptr<handle_t__, close_handle_t>;

struct attribute_flag {
  DWORD attribute;
  std::uint16_t flag;
};

}  // namespace

bool get_file_status(const wchar_t* name, file_status_t& status) {
  if (name == nullptr) return false;
  // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened too. The sharing flags keep the query
  // from failing on a file that others hold open.
  handle_ptr handle(reinterpret_cast<handle_t__*>(
      CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
  HANDLE h = reinterpret_cast<HANDLE>(handle.get());
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;

  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return false;

  const DWORD a = info.dwFileAttributes;
  std::uint16_t flags = 0;
  if (a & FILE_ATTRIBUTE_ARCHIVE) flags |= file_archive;
  if (a & FILE_ATTRIBUTE_COMPRESSED) flags |= file_compressed;
  if (a & FILE_ATTRIBUTE_DIRECTORY) flags |= file_directory;
  // A FIFO, socket or device is neither: reading one could block for ever.
  if (!(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) flags |= file_regular;
  if (a & FILE_ATTRIBUTE_ENCRYPTED) flags |= file_encrypted;
  if (a & FILE_ATTRIBUTE_HIDDEN) flags |= file_hidden;
  if (a & FILE_ATTRIBUTE_OFFLINE) flags |= file_offline;
  if (a & FILE_ATTRIBUTE_READONLY) flags |= file_read_only;
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) flags |= file_reparse_point;
  if (a & FILE_ATTRIBUTE_SPARSE_FILE) flags |= file_sparse;
  if (a & FILE_ATTRIBUTE_SYSTEM) flags |= file_system;
  if (a & FILE_ATTRIBUTE_TEMPORARY) flags |= file_temporary;

  // status is written only after every step has succeeded, so a false return leaves it as the
  // caller had it.
  status.flags = flags;
  status.size_low = info.nFileSizeLow;
  status.size_high = info.nFileSizeHigh;
  return true;
}

bool test_file_status(const wpath_t& path, std::uint16_t mask) {
  const wpath_t checked(path.text());
  file_status_t status{};
  if (!get_file_status(checked.text().c_str(), status)) return false;
  // Any mask whose top nibble is 1, e.g. 0x1000, succeeds once the query did. Other masks need all
  // their bits, so 0x000C (directory and regular) never holds.
  if ((mask & 0xF000) == file_exists_mask) return true;
  return (status.flags & mask) == mask;
}

std::uint64_t file_size(const wpath_t& path) {
  const wpath_t checked(path.text());
  file_status_t status{};
  // Directories and devices give 0, as does any failed query.
  if (!get_file_status(checked.text().c_str(), status) || !(status.flags & file_regular)) return 0;
  return (static_cast<std::uint64_t>(status.size_high) << 32) | status.size_low;
}

void delete_file(const wchar_t* name) {
  if (name == nullptr) return;
  if (!DeleteFileW(name)) throw win_os_error(last_os_error());
}

std::wstring default_file_name_alphabet() { return L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"; }

wpath_t random_file_name(std::uint32_t length) {
  return random_file_name(default_file_name_alphabet(), length);
}

wpath_t random_file_name(const std::wstring& alphabet, std::uint32_t length) {
  if (alphabet.empty()) return wpath_t();
  const std::size_t size = alphabet.size();
  std::wstring name(length, L'\0');
  for (auto& c : name) {
    unsigned int drawn = 0;
    if (rand_s(&drawn) != 0) throw win_os_error(static_cast<std::uint32_t>(ERROR_GEN_FAILURE));
    // Dividing by 2^32 maps the draw into [0, 1), and the min guards the top index against
    // rounding. With 36 characters, a draw of 4294967295 gives index 35.
    const double u = static_cast<double>(drawn) / 4294967296.0;
    const std::size_t index = std::min(static_cast<std::size_t>(u * static_cast<double>(size)), size - 1);
    c = alphabet[index];
  }
  return wpath_t(name);
}

created_file create_temp_file(const wpath_t& dir, const std::wstring& ext) {
  // 36^8 random names: a taken one is rare, many in a row mean something
  // else fills the folder.
  constexpr int attempts = 100;
  for (int i = 0; i < attempts; ++i) {
    wpath_t candidate = sibling_path(path_append(dir, random_file_name(8)), ext);
    // "x": created here or not at all, no link followed.
    if (file_t file = open_file(candidate, L"w+bx")) return {std::move(candidate), std::move(file)};
    // Only a taken name is retried; any other open failure ends the search with that code.
    const std::uint32_t code = last_os_error();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) throw win_os_error(code);
  }
  // Every attempt drew a name that was already taken.
  throw win_os_error(static_cast<std::uint32_t>(ERROR_FILE_EXISTS));
}

std::wstring open_mode_text(std::uint16_t flags) {
  std::wstring mode;
  // Read wins over write and write over append, so flags 3 give "r" and 6 give "wb". With no
  // direction bit, the mode is empty or just "b".
  if (flags & open_read)
    mode = L"r";
  else if (flags & open_write)
    mode = L"w";
  else if (flags & open_append)
    mode = L"a";
  if (flags & open_binary) mode += L'b';
  return mode;
}

file_t open_file(const wpath_t& path, std::uint16_t flags) { return open_file(path, open_mode_text(flags)); }

file_t open_file(const wpath_t& path, const std::wstring& mode) {
  const wpath_t checked(path.text());
  // A null from _wfopen becomes an empty file_t.
  return file_t(_wfopen(checked.text().c_str(), mode.c_str()));
}

}  // namespace tavrenso
