/*
 * Opens files and reads them whole, checking that the size seen at open still holds.
 * file_reader::open records the size after rejecting non-regular or oversized files, read takes
 * bytes only up to that size, and finish confirms none are left and none follow; read_rest and
 * read_whole_file chain these into one buffer. open_file turns open_mode_t flags into runtime mode
 * strings through a fixed table, widening them for char16_t paths.
 */
#include "grenwick/file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/crt.h"
#include "platform/kernel.h"

namespace grenwick {
namespace {

// The mode values that mean something; any other selects the empty text,
// which the runtime refuses.
struct mode_row {
  open_mode_t value;
  const char* text;
};
// open_update alone and with open_read give the same text; any combination missing here gives "".
constexpr mode_row mode_table[] = {
    {open_read, "r"},
    {open_write, "w"},
    {open_append, "a"},
    {open_read | open_binary, "rb"},
    {open_write | open_binary, "wb"},
    {open_append | open_binary, "ab"},
    {open_update, "r+"},
    {open_update | open_read, "r+"},
    {open_read | open_write, "w+"},
    {open_read | open_append, "a+"},
    {open_update | open_binary, "r+b"},
    {open_update | open_read | open_binary, "r+b"},
    {open_read | open_write | open_binary, "w+b"},
    {open_read | open_append | open_binary, "a+b"},
};

const char* mode_text(open_mode_t mode) {
  for (const mode_row& row : mode_table)
    if (row.value == mode) return row.text;
  return "";
}

}  // namespace

// State is cleared first, so a failed open leaves a reader with no file and size 0; with max_bytes
// 100, a 101-byte file gives read_too_big.
template <typename Char>
read_status file_reader::open_path(const Char* path, std::size_t max_bytes) {
  file_.reset();
  size_ = done_ = 0;
  file_t file = open_file(path, open_read | open_binary);
  if (!file) return read_cannot_open;
  struct stat st;
  if (::fstat(fileno(file.get()), &st) != 0) return read_failed;
  if (!S_ISREG(st.st_mode)) return read_not_regular_file;
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > max_bytes) return read_too_big;
  file_ = std::move(file);
  size_ = static_cast<std::size_t>(st.st_size);
  return read_ok;
}

read_status file_reader::open(const char* path, std::size_t max_bytes) { return open_path(path, max_bytes); }
read_status file_reader::open(const char16_t* path, std::size_t max_bytes) { return open_path(path, max_bytes); }

read_status file_reader::read(char* dst, std::size_t n, std::size_t& got) {
  got = 0;
  if (!file_) return read_failed;
  // Never asks beyond the recorded size, so a grown file shows only in finish.
  n = std::min(n, left());
  if (n == 0) return read_ok;
  got = std::fread(dst, 1, n, file_.get());
  // done_ advances even when an error follows, keeping left() equal to what is still unread.
  done_ += got;
  if (std::ferror(file_.get())) return read_failed;
  // Fewer bytes than the size promised: the file shrank.
  return got == n ? read_ok : read_changed;
}

read_status file_reader::finish() {
  if (!file_) return read_failed;
  if (left() != 0) return read_changed;
  // A byte behind the size: the file grew.
  if (std::fgetc(file_.get()) != EOF) return read_changed;
  return std::ferror(file_.get()) ? read_failed : read_ok;
}

read_status read_rest(file_reader& file, const char* head, std::size_t head_size, file_bytes& out) {
  out = file_bytes();
  // head holds bytes the caller already read; the allocation is at least 1 so the buffer is never
  // null.
  const std::size_t size = head_size + file.left();
  std::unique_ptr<char[]> bytes(new char[size == 0 ? 1 : size]);
  if (head_size > 0) std::memcpy(bytes.get(), head, head_size);
  std::size_t got;
  read_status status = file.read(bytes.get() + head_size, size - head_size, got);
  // finish runs only after a complete read.
  if (status == read_ok) status = file.finish();
  if (status != read_ok) return status;
  // out stays empty unless every step succeeded.
  out.data = std::move(bytes);
  out.size = size;
  return read_ok;
}

namespace {

template <typename Char>
read_status read_whole(const Char* path, std::size_t max_bytes, file_bytes& out) {
  out = file_bytes();
  file_reader file;
  const read_status status = file.open(path, max_bytes);
  return status == read_ok ? read_rest(file, nullptr, 0, out) : status;
}

}  // namespace

read_status read_whole_file(const char* path, std::size_t max_bytes, file_bytes& out) {
  return read_whole(path, max_bytes, out);
}

read_status read_whole_file(const char16_t* path, std::size_t max_bytes, file_bytes& out) {
  return read_whole(path, max_bytes, out);
}

const char* describe(read_status status) noexcept {
  switch (status) {
    case read_ok: return "read";
    case read_cannot_open: return "cannot open the file";
    case read_not_regular_file: return "not a regular file";
    case read_too_big: return "file too big";
    case read_changed: return "file changed while being read";
    case read_failed: return "error while reading the file";
  }
  // Reached only for values outside the listed enumerators.
  return "unknown read status";
}

file_t open_file(const char* path, open_mode_t mode) {
  if (path == nullptr) return file_t();
  return file_t(crt::fopen(path, mode_text(mode)));
}

file_t open_file(const char16_t* path, open_mode_t mode) {
  if (path == nullptr) return file_t();
  const char* narrow = mode_text(mode);
  // The longest mode text is 3 characters, so four units leave room for the terminator.
  char16_t wide[4] = {};
  for (int i = 0; narrow[i] != '\0'; ++i) wide[i] = static_cast<char16_t>(narrow[i]);
  return file_t(_wfopen(path, wide));
}

}  // namespace grenwick
