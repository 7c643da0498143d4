// Opening C streams from mode flags, and their owning handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace grenwick {

using open_mode_t = std::uint16_t;
constexpr open_mode_t open_read = 1;
constexpr open_mode_t open_update = 2;
constexpr open_mode_t open_write = 4;
constexpr open_mode_t open_append = 8;
constexpr open_mode_t open_binary = 16;

struct close_file_deleter {
  void operator()(std::FILE* f) const noexcept {
    if (f) std::fclose(f);
  }
};

// Empty when the open failed.
using file_t = std::unique_ptr<std::FILE, close_file_deleter>;

// Only the mode values of the mode table mean anything; others fail to open.
// The narrow name is taken as bytes; the 16-bit one as UTF-16.
file_t open_file(const char* path, open_mode_t mode);
file_t open_file(const char16_t* path, open_mode_t mode);

// A whole file's bytes in a buffer of their own, not filled before the read.
struct file_bytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
};

// How a whole-file read ended; on anything but read_ok the bytes are empty.
enum read_status {
  read_ok,
  read_cannot_open,       // no such file, no access, or a name that is no regular file
  read_not_regular_file,  // what was opened is a folder, a device or a pipe
  read_too_big,           // longer than the reader's limit
  read_changed,           // the file grew or shrank while it was read
  read_failed,            // the system reported an error while reading
};

// A file read front to back under the rules of read_whole_file: open() takes
// its size once, and a file that turns out longer or shorter than that while
// it is read is refused (read_changed).
class file_reader {
 public:
  read_status open(const char* path, std::size_t max_bytes);
  read_status open(const char16_t* path, std::size_t max_bytes);
  std::size_t size() const noexcept { return size_; }
  std::size_t left() const noexcept { return size_ - done_; }
  // Reads the next min(n, left()) bytes into dst; got says how many.
  read_status read(char* dst, std::size_t n, std::size_t& got);
  // After the last byte: whether the file ended there.
  read_status finish();

 private:
  template <typename Char>
  read_status open_path(const Char* path, std::size_t max_bytes);
  file_t file_;
  std::size_t size_ = 0;
  std::size_t done_ = 0;
};

// The head bytes already read from file and all it has left, into out.
read_status read_rest(file_reader& file, const char* head, std::size_t head_size, file_bytes& out);

// Reads the file at path whole, in one pass, into out; a file longer than
// max_bytes is refused before anything is read. Only lack of memory throws.
read_status read_whole_file(const char* path, std::size_t max_bytes, file_bytes& out);
read_status read_whole_file(const char16_t* path, std::size_t max_bytes, file_bytes& out);

// What a status means, in a few words.
const char* describe(read_status status) noexcept;

}  // namespace grenwick
