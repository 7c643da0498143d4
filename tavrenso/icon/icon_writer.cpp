/*
 * Builds an icon in a temporary file beside the output. It first writes zeros where the header and
 * directory go, then for each image saves an entry into its own temporary file, appends that
 * file's bytes (less the bitmap file header for BMP entries) and records its size and offset.
 * Finally it writes the real directory at the start and moves the temporary file over the output.
 */
#include "tavrenso/icon/icon_writer.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "tavrenso/icon/file_copy.h"
#include "tavrenso/icon/icon_entries.h"
#include "tavrenso/icon/icon_format.h"
#include "tavrenso/icon/image_operations.h"
#include "tavrenso/icon/temp_file.h"
#include "tavrenso/system/error.h"
#include "tavrenso/system/file.h"

namespace tavrenso {
namespace {

const std::string icon_subject = "the icon file";

using save_entry_t = void (*)(std::FILE* file, _win::WICBitmap& bitmap);

// Adapts the const-taking bitmap saver to the entry function pointer type.
void save_bmp(std::FILE* file, _win::WICBitmap& bitmap) { save_bmp_entry(file, bitmap); }

void write_bytes(std::FILE* out, const std::vector<unsigned char>& bytes) {
  // An empty vector writes nothing and cannot fail.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
    throw_write_error(icon_subject, errno);
}

void write_icon(const wpath_t& output, image_list& list, save_entry_t save_entry, std::uint64_t entry_skip) {
  // Built first, so a list with too many images throws before the path is checked.
  icon_directory directory(list.count());
  if (output.empty()) throw_write_error(icon_subject, win_os_error(static_cast<std::uint32_t>(ERROR_INVALID_NAME)));
  icon_room(image_sizes(list)).check();

  const wpath_t dir = output_directory(output);
  const std::wstring ext = path_extension(output);
  temp_file icon(dir, ext, icon_subject);
  // Room for the header and directory, written once every size is known.
  write_bytes(icon.stream(), std::vector<unsigned char>(directory.next_offset(), 0));
  for (auto it = list.begin(); it != list.end(); ++it) {
    const _win::bitmap_size_t size = it->size();
    // Each entry in a file of its own, gone before the next is made.
    temp_file entry(dir, ext, icon_subject);
    entry.write([&](std::FILE* file) { save_entry(file, *it); });
    // The directory's running offset matches the icon's write position, because every entry byte
    // goes through append_file.
    directory.add(size.first, size.second, append_file(icon.stream(), icon_subject, entry.stream(), entry_skip));
  }
  // Rewinds to overwrite the zeroed room with the real header and directory.
  if (std::fseek(icon.stream(), 0, SEEK_SET) != 0) throw_write_error(icon_subject, errno);
  write_bytes(icon.stream(), directory.bytes());
  // The output is replaced only after every entry and the directory have been written.
  icon.move_to(output);
}

}  // namespace

// PNG entries are copied whole; bitmap entries lose their 14-byte file header.
void save_icon(const wpath_t& output, image_list& list, png_entries_t) { write_icon(output, list, save_png_entry, 0); }

void save_icon(const wpath_t& output, image_list& list, bmp_entries_t) {
  write_icon(output, list, save_bmp, bmp_file_header_size);
}

}  // namespace tavrenso
