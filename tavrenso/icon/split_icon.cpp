#include "tavrenso/icon/split_icon.h"

#include <algorithm>
#include <cstdio>
#include <locale>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

#include "platform/imaging.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "tavrenso/icon/icon_entries.h"
#include "tavrenso/icon/icon_format.h"
#include "tavrenso/icon/temp_file.h"
#include "tavrenso/imaging/bitmap.h"
#include "tavrenso/imaging/factory.h"
#include "tavrenso/imaging/formats.h"
#include "tavrenso/system/error.h"
#include "tavrenso/system/file.h"

namespace tavrenso {
namespace {

const std::string png_subject = "the PNG file";

// An icon or cursor counts its images in its header, and so does a file too
// short to hold a header (its missing bytes read as 0); other formats by the
// decoder's frames: bytes 4 and 5 of a TIFF or BMP are no count.
bool counts_by_header(const wpath_t& icon, icon_dir_t& header) {
  unsigned char raw[icon_dir_size] = {};
  std::size_t got = 0;
  if (file_t file = open_file(icon, open_read | open_binary)) got = std::fread(raw, 1, sizeof raw, file.get());
  header = read_icon_dir(raw, got);
  return got < icon_dir_size || (header.reserved == 0 && (header.type == 1 || header.type == 2));
}

std::uint32_t frame_count(IWICBitmapDecoder* decoder) {
  UINT count = 0;
  const HRESULT hr = decoder->GetFrameCount(&count);
  if (FAILED(hr)) throw hresult_error(hr);
  return count;
}

}  // namespace

wpath_t split_file_name(const wpath_t& directory, const std::wstring& stem, std::uint32_t width,
                        std::uint32_t height, std::uint32_t ordinal) {
  std::wostringstream name;
  name.imbue(std::locale::classic());
  name << stem << L'_' << width << L'x' << height;
  if (ordinal > 1) name << L'_' << ordinal;
  name << L".png";
  return path_append(directory, name.str());
}

void split_icon(const wpath_t& icon, const wpath_t& directory) {
  if (!test_file_status(icon, file_regular)) return;
  if (!test_file_status(directory, file_directory)) return;
  icon_dir_t header{};
  const bool by_header = counts_by_header(icon, header);
  if (by_header && header.count == 0) return;

  _win::WICImagingFactory factory;
  const std::wstring stem = path_stem(icon);
  // The header may count more images than the file holds; a file without
  // frames still fails its load.
  IWICImagingFactory* const fac = factory.get();
  check_or_throw(fac != 0, "'WICBitmap::_LoadFromFile' failed while: (fac != 0) == false");
  // The file read once, for its frame count and every frame.
  const _detail::com_ptr<IWICBitmapDecoder> decoder = _win::open_decoder(fac, icon);
  const std::uint32_t frames = std::max<std::uint32_t>(frame_count(decoder.get()), 1);
  const std::uint32_t count = by_header ? std::min<std::uint32_t>(header.count, frames) : frames;

  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> sizes_seen;
  for (std::uint32_t i = 0; i != count; ++i) {
    _win::WICBitmap bitmap(&factory);
    bitmap._LoadFromDecoder(decoder.get(), i);
    const _win::bitmap_size_t size = bitmap.size();
    const wpath_t name = split_file_name(directory, stem, size.first, size.second, ++sizes_seen[size]);
    bitmap._SetFormat(_win::_GetPixelFormatGUID(_win::pixel_format_32bpp_bgra), 0, 0);
    // Written beside its final name and moved there whole: a failed save
    // leaves neither a partial file nor a damaged earlier one.
    temp_file temp(directory, L".png", png_subject);
    temp.write([&](std::FILE* file) { bitmap._SaveToFile(file, _win::image_type_png, no_encoder_options, nullptr); });
    temp.move_to(name);
  }
}

}  // namespace tavrenso
