#include "tavrenso/icon/file_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tavrenso/icon/temp_file.h"
#include "tavrenso/system/error.h"
#include "tavrenso/system/file.h"

namespace tavrenso {
namespace {

// text, followed by the runtime's reason when there is one.
std::string with_reason(const char* text, int reason) {
  return std::string(text) + (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string());
}

std::uint64_t copy_from(std::FILE* out, const wpath_t& path, std::uint64_t skip) {
  errno = 0;
  file_t in = open_file(path, open_read | open_binary);
  if (!in) throw win_os_error(with_reason("could not read back the temporary image file", errno));
  std::vector<char> buffer(1 << 16);
  std::uint64_t skipped = 0;
  std::uint64_t copied = 0;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
    std::size_t from = 0;
    if (skipped < skip) {
      const std::uint64_t take = std::min<std::uint64_t>(skip - skipped, got);
      skipped += take;
      from = static_cast<std::size_t>(take);
    }
    if (got > from) {
      if (std::fwrite(buffer.data() + from, 1, got - from, out) != got - from) throw_output_error();
      copied += got - from;
    }
    if (got < buffer.size()) break;
  }
  if (std::ferror(in.get()))
    throw win_os_error(std::string("could not read back the temporary image file: ") + std::strerror(errno));
  check_or_throw(skipped == skip, "the temporary bitmap file is shorter than a bitmap file header");
  return copied;
}

}  // namespace

std::uint64_t append_file(std::FILE* out, const wpath_t& path) { return copy_from(out, path, 0); }

std::uint64_t append_file_skip_bmp_header(std::FILE* out, const wpath_t& path) {
  return copy_from(out, path, bmp_file_header_size);
}

void throw_output_error(const std::exception& reason) { throw_write_error("the icon file", reason); }

void throw_output_error() { throw win_os_error(with_reason("could not write the icon file", errno)); }

}  // namespace tavrenso
