#include "tavrenso/icon/icon_writer.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "tavrenso/icon/file_copy.h"
#include "tavrenso/icon/icon_entries.h"
#include "tavrenso/icon/icon_format.h"
#include "tavrenso/icon/temp_file.h"
#include "tavrenso/system/error.h"
#include "tavrenso/system/file.h"

namespace tavrenso {
namespace {

using save_entry_t = void (*)(const wpath_t& path, _win::WICBitmap& bitmap);
using append_entry_t = std::uint64_t (*)(std::FILE* out, const wpath_t& path);

void save_bmp(const wpath_t& path, _win::WICBitmap& bitmap) { save_bmp_entry(path, bitmap); }

void write_bytes(std::FILE* out, const std::vector<unsigned char>& bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) throw_output_error();
}

void write_icon(const wpath_t& output, image_list& list, save_entry_t save_entry, append_entry_t append_entry) {
  icon_directory directory(list.count());
  if (output.empty()) throw_output_error(win_os_error(static_cast<std::uint32_t>(ERROR_INVALID_NAME)));

  const wpath_t dir = output_directory(output);
  const std::wstring ext = path_extension(output);
  std::unique_ptr<temp_file_guard> entry;
  std::unique_ptr<temp_file_guard> icon;
  try {
    entry = std::make_unique<temp_file_guard>(dir, ext);
    icon = std::make_unique<temp_file_guard>(dir, ext);
  } catch (const win_os_error& e) {
    throw_output_error(e);
  }
  {
    file_t file = open_file(icon->path(), open_write | open_binary);
    if (!file) throw_output_error();
    // Room for the header and directory, written once every size is known.
    write_bytes(file.get(), std::vector<unsigned char>(directory.next_offset(), 0));
    for (auto it = list.begin(); it != list.end(); ++it) {
      const _win::bitmap_size_t size = it->size();
      save_entry(entry->path(), *it);
      directory.add(size.first, size.second, append_entry(file.get(), entry->path()));
    }
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) throw_output_error();
    write_bytes(file.get(), directory.bytes());
    if (std::fflush(file.get()) != 0) throw_output_error();
    if (std::fclose(file.release()) != 0) throw_output_error();
  }
  entry->remove();
  try {
    icon->move_to(output);
  } catch (const win_os_error& e) {
    throw_output_error(e);
  }
}

}  // namespace

void save_icon(const wpath_t& output, image_list& list, png_entries_t) {
  write_icon(output, list, save_png_entry, append_file);
}

void save_icon(const wpath_t& output, image_list& list, bmp_entries_t) {
  write_icon(output, list, save_bmp, append_file_skip_bmp_header);
}

}  // namespace tavrenso
