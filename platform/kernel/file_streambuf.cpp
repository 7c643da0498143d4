/*
 * Adapts a stdio FILE to std::streambuf, passing each read, write and seek straight to the C
 * stream, which does any buffering. Peeking in underflow reads a byte and pushes it back with
 * ungetc, while uflow consumes it; pbackfail also relies on ungetc. Seeks flush first, then move
 * with fseeko and report the new offset from ftello. With a null file_ every call reports failure:
 * eof, 0 or -1.
 */
#include "platform/file_streambuf.h"

#include <cstdio>

namespace platform {

file_streambuf::int_type file_streambuf::underflow() {
  if (file_ == nullptr) return traits_type::eof();
  const int c = std::fgetc(file_);
  if (c == EOF) return traits_type::eof();
  std::ungetc(c, file_);
  return traits_type::to_int_type(static_cast<char>(c));
}

file_streambuf::int_type file_streambuf::uflow() {
  if (file_ == nullptr) return traits_type::eof();
  const int c = std::fgetc(file_);
  return c == EOF ? traits_type::eof() : traits_type::to_int_type(static_cast<char>(c));
}

file_streambuf::int_type file_streambuf::pbackfail(int_type c) {
  if (file_ == nullptr || traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
  return std::ungetc(static_cast<unsigned char>(traits_type::to_char_type(c)), file_) == EOF
             ? traits_type::eof()
             : c;
}

std::streamsize file_streambuf::xsgetn(char* s, std::streamsize n) {
  if (file_ == nullptr || n <= 0) return 0;
  return static_cast<std::streamsize>(std::fread(s, 1, static_cast<std::size_t>(n), file_));
}

file_streambuf::int_type file_streambuf::overflow(int_type c) {
  if (file_ == nullptr) return traits_type::eof();
  // An eof argument carries no character, so nothing is written and not_eof signals success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  return std::fputc(static_cast<unsigned char>(traits_type::to_char_type(c)), file_) == EOF
             ? traits_type::eof()
             : c;
}

std::streamsize file_streambuf::xsputn(const char* s, std::streamsize n) {
  if (file_ == nullptr || n <= 0) return 0;
  return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), file_));
}

file_streambuf::pos_type file_streambuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                 std::ios_base::openmode) {
  if (file_ == nullptr) return pos_type(off_type(-1));
  const int whence = dir == std::ios_base::beg ? SEEK_SET : dir == std::ios_base::cur ? SEEK_CUR : SEEK_END;
  // Flushing first writes pending output at the old position before the offset changes; a failure
  // of either step returns -1.
  if (std::fflush(file_) != 0 || fseeko(file_, static_cast<off_t>(off), whence) != 0)
    return pos_type(off_type(-1));
  const off_t at = ftello(file_);
  return pos_type(off_type(at));
}

file_streambuf::pos_type file_streambuf::seekpos(pos_type pos, std::ios_base::openmode which) {
  // The openmode is not used; a position is an offset from the start of the file.
  return seekoff(off_type(pos), std::ios_base::beg, which);
}

int file_streambuf::sync() {
  if (file_ == nullptr) return -1;
  return std::fflush(file_) == 0 ? 0 : -1;
}

}  // namespace platform
