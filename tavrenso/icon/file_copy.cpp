/*
 * Copies an entry's temporary file into the icon, dropping a leading header when asked, and counts
 * the bytes copied so the directory can record the entry's size.
 */
#include "tavrenso/icon/file_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "tavrenso/icon/temp_file.h"
#include "tavrenso/system/error.h"

namespace tavrenso {

std::uint64_t append_file(std::FILE* out, const std::string& out_subject, std::FILE* in, std::uint64_t skip) {
  const auto read_failed = [] {
    throw win_os_error(std::string("could not read back the temporary image file: ") + std::strerror(errno));
  };
  // Reading starts at the file's start whatever its current position is.
  if (std::fseek(in, 0, SEEK_SET) != 0) read_failed();
  std::vector<char> buffer(1 << 16);
  std::uint64_t skipped = 0;
  std::uint64_t copied = 0;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    std::size_t from = 0;
    // The skip can span reads: with skip 14 and a first read of 65536 bytes, take is 14 and 65522
    // bytes are written.
    if (skipped < skip) {
      const std::uint64_t take = std::min<std::uint64_t>(skip - skipped, got);
      skipped += take;
      from = static_cast<std::size_t>(take);
    }
    if (got > from) {
      if (std::fwrite(buffer.data() + from, 1, got - from, out) != got - from) throw_write_error(out_subject, errno);
      copied += got - from;
    }
    // A short read means end of file or an error; ferror below tells which.
    if (got < buffer.size()) break;
  }
  if (std::ferror(in)) read_failed();
  // Only a file with fewer than skip bytes leaves skipped below skip.
  check_or_throw(skipped == skip, "the temporary bitmap file is shorter than a bitmap file header");
  return copied;
}

}  // namespace tavrenso
