#include "tavrenso/icon/temp_file.h"

#include <cerrno>
#include <cstring>

#include "platform/kernel.h"
#include "platform/replace.h"
#include "tavrenso/system/error.h"
#include "tavrenso/system/signal_cleanup.h"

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

void throw_write_error(const std::string& subject, int error_number) {
  throw win_os_error("could not write " + subject +
                     (error_number != 0 ? std::string(": ") + std::strerror(error_number) : std::string()));
}

namespace {

created_file create_or_fail(const wpath_t& dir, const std::wstring& ext, const std::string& subject) {
  try {
    return create_temp_file(dir, ext);
  } catch (const win_os_error& e) {
    throw_write_error(subject, e);
  }
}

}  // namespace

temp_file::temp_file(const wpath_t& dir, const std::wstring& ext, std::string subject)
    : subject_(std::move(subject)) {
  // A signal between the creation and the registration would leave the file.
  const signals_held held;
  created_file created = create_or_fail(dir, ext, subject_);
  path_ = std::move(created.path);
  file_ = std::move(created.file);
  signal_ticket_ = remove_on_signal(path_.text());
}

temp_file::~temp_file() {
  file_.reset();
  if (owned_) DeleteFileW(path_.text().c_str());
  cancel_removal_on_signal(signal_ticket_);
}

void temp_file::fail(int error_number) const { throw_write_error(subject_, error_number); }

void temp_file::write(const std::function<void(std::FILE*)>& write) {
  try {
    errno = 0;
    write(file_.get());
  } catch (...) {
    const int error_number = errno;
    if (std::ferror(file_.get())) fail(error_number);
    throw;
  }
  if (std::fflush(file_.get()) != 0 || std::ferror(file_.get())) fail(errno);
}

void temp_file::move_to(const wpath_t& target) {
  if (std::fflush(file_.get()) != 0 || std::ferror(file_.get())) fail(errno);
  platform::take_access_of(target.text().c_str(), file_.get());
  // Someone may have swapped the entry for a link since it was created: the
  // rename would then put that link in the output's place.
  if (!platform::is_open_file(file_.get(), path_.text().c_str()))
    throw win_os_error("could not write " + subject_ + ": its temporary file was replaced by another program");
  if (std::fclose(file_.release()) != 0) fail(errno);
  if (MoveFileExW(path_.text().c_str(), target.text().c_str(), MOVEFILE_REPLACE_EXISTING) == 0)
    throw_write_error(subject_, win_os_error(last_os_error()));
  owned_ = false;
}

}  // namespace tavrenso
