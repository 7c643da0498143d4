// A standard stream buffer over an open C stream: reads and writes go through
// the C stream (which does the buffering), positions are byte offsets of the
// file, and seeking works from the start, the current position and the end.
// It never closes the C stream.
#pragma once

#include <cstdio>
#include <streambuf>

namespace platform {

class file_streambuf : public std::streambuf {
 public:
  explicit file_streambuf(std::FILE* file) : file_(file) {}
  file_streambuf(const file_streambuf&) = delete;
  file_streambuf& operator=(const file_streambuf&) = delete;

 protected:
  int_type underflow() override;
  int_type uflow() override;
  int_type pbackfail(int_type c) override;
  std::streamsize xsgetn(char* s, std::streamsize n) override;
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  // A seek first hands written bytes to the file: a failure to store them
  // makes the seek fail.
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
  int sync() override;

 private:
  std::FILE* file_;
};

}  // namespace platform
