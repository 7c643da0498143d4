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

icon_dir_t read_header(const wpath_t& icon) {
  unsigned char raw[icon_dir_size] = {};
  std::size_t got = 0;
  if (file_t file = open_file(icon, open_read | open_binary)) got = std::fread(raw, 1, sizeof raw, file.get());
  return read_icon_dir(raw, got);
}

// The frames the decoder finds in the file.
std::uint32_t frame_count(const _win::WICImagingFactory& factory, const wpath_t& path) {
  IWICImagingFactory* const fac = factory.get();
  check_or_throw(fac != 0, "'WICBitmap::_LoadFromFile' failed while: (fac != 0) == false");
  _detail::com_ptr<IStream> stream;
  HRESULT hr = SHCreateStreamOnFileEx(path.text().c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL,
                                      FALSE, nullptr, stream.put());
  if (FAILED(hr)) throw hresult_error(hr);
  _detail::com_ptr<IWICBitmapDecoder> decoder;
  hr = fac->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put());
  if (FAILED(hr)) throw hresult_error(hr);
  UINT count = 0;
  hr = decoder->GetFrameCount(&count);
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
  const icon_dir_t header = read_header(icon);
  if (header.count == 0) return;

  _win::WICImagingFactory factory;
  const std::wstring stem = path_stem(icon);
  // The header alone may count far more images than the file holds (a PNG's
  // signature reads as 2573); a file without frames still fails its load.
  const std::uint32_t frames = frame_count(factory, icon);
  const std::uint32_t count = std::min<std::uint32_t>(header.count, std::max<std::uint32_t>(frames, 1));

  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> sizes_seen;
  for (std::uint32_t i = 0; i != count; ++i) {
    _win::WICBitmap bitmap(&factory);
    bitmap._LoadFromFile(icon, i);
    const _win::bitmap_size_t size = bitmap.size();
    const wpath_t name = split_file_name(directory, stem, size.first, size.second, ++sizes_seen[size]);
    bitmap._SetFormat(_win::_GetPixelFormatGUID(_win::pixel_format_32bpp_bgra), 0, 0);
    // Written beside its final name and moved there whole: a failed save
    // leaves neither a partial file nor a damaged earlier one.
    std::unique_ptr<temp_file_guard> temp;
    try {
      temp = std::make_unique<temp_file_guard>(directory, L".png");
    } catch (const win_os_error& e) {
      throw_write_error("the PNG file", e);
    }
    bitmap._SaveToFile(temp->path(), _win::image_type_png, no_encoder_options, nullptr);
    try {
      temp->move_to(name);
    } catch (const win_os_error& e) {
      throw_write_error("the PNG file", e);
    }
  }
}

}  // namespace tavrenso
