#include "tavrenso/icon/temp_file.h"

#include "platform/kernel.h"
#include "tavrenso/system/error.h"
#include "tavrenso/system/file.h"

namespace tavrenso {

wpath_t output_directory(const wpath_t& output) {
  if (!output.has_relative_part()) return output;
  const std::wstring& text = output.text();
  const std::wstring::size_type last = text.find_last_of(L'\\');
  if (last == std::wstring::npos) return wpath_t();
  std::wstring dir = text.substr(0, last);
  // A directory of backslashes alone (the POSIX root) is no valid path; its
  // "." names the same directory, so temporary files land beside the output.
  if (dir.find_first_not_of(L'\\') == std::wstring::npos) dir += L"\\.";
  return wpath_t(dir);
}

void throw_write_error(const std::string& subject, const std::exception& reason) {
  std::string text = reason.what();
  // System texts end in a line break; the entry adds its own.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  throw win_os_error("could not write " + subject + ": " + text);
}

temp_file_guard::temp_file_guard(const wpath_t& dir, const std::wstring& ext)
    : path_(create_temp_file(dir, ext)) {}

temp_file_guard::~temp_file_guard() {
  if (owned_) DeleteFileW(path_.text().c_str());
}

void temp_file_guard::remove() {
  if (!owned_) return;
  owned_ = false;
  delete_file(path_.text().c_str());
}

void temp_file_guard::move_to(const wpath_t& target) {
  if (MoveFileExW(path_.text().c_str(), target.text().c_str(), MOVEFILE_REPLACE_EXISTING) == 0)
    throw win_os_error(last_os_error());
  owned_ = false;
}

}  // namespace tavrenso
