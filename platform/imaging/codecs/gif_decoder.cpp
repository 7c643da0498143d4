// GIF decoding through giflib, from memory. Every image of the file is one
// frame, as stored: its own size, uncomposited, 8bppIndexed with its local or
// the global colour table; the transparent index of the graphic control
// extension before it gets alpha 0.
#include <algorithm>
#include <cstring>
#include <new>

#include <gif_lib.h>

#include "imaging/codecs/codec.h"
#include "imaging/codecs/frame_index.h"
#include "imaging/codecs/frame_memory.h"

namespace platform::imaging {
namespace {

// Reads the header and colour table from the file, then continues at
// `rest`: the whole file when rest is the header's end, or one image
// descriptor onwards, which lets a frame be decoded without walking the
// frames before it.
struct gif_source {
  const std::uint8_t* head;
  std::size_t head_size;
  const std::uint8_t* rest;
  std::size_t rest_size;
  std::size_t pos;
};

int read_bytes(GifFileType* gif, GifByteType* buf, int len) {
  auto* src = static_cast<gif_source*>(gif->UserData);
  if (len <= 0) return 0;
  const std::size_t total = src->head_size + src->rest_size;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), total - src->pos);
  for (std::size_t done = 0; done < n;) {
    const bool in_head = src->pos < src->head_size;
    const std::uint8_t* from = in_head ? src->head + src->pos : src->rest + (src->pos - src->head_size);
    const std::size_t avail = in_head ? src->head_size - src->pos : total - src->pos;
    const std::size_t take = std::min(avail, n - done);
    std::memcpy(buf + done, from, take);
    done += take;
    src->pos += take;
  }
  return static_cast<int>(n);
}

struct gif_closer {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using gif_ptr = std::unique_ptr<GifFileType, gif_closer>;

HRESULT open_code(int error) {
  switch (error) {
    case D_GIF_ERR_NOT_ENOUGH_MEM:
      return E_OUTOFMEMORY;
    default:
      return WINCODEC_ERR_BADHEADER;
  }
}

struct frame_entry {
  std::size_t offset;  // of the image separator ','
  int transparent;     // palette index, -1 for none
};

struct gif_index {
  std::size_t head_size;  // header and global colour table
  std::vector<frame_entry> frames;
};

class gif_image final : public image_decoder {
 public:
  gif_image(std::shared_ptr<const byte_vector> data, std::shared_ptr<const gif_index> index)
      : data_(std::move(data)), index_(std::move(index)) {}

  const GUID& container_format() const override { return GUID_ContainerFormatGif; }
  std::uint32_t frame_count() const override { return static_cast<std::uint32_t>(index_->frames.size()); }

  HRESULT decode_frame(std::uint32_t index, pixel_buffer& out) override {
    if (index >= index_->frames.size()) return WINCODEC_ERR_FRAMEMISSING;
    try {
      pixel_buffer frame;
      const HRESULT hr = decode(index_->frames[index], frame);
      if (SUCCEEDED(hr)) out = std::move(frame);
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  HRESULT decode(const frame_entry& entry, pixel_buffer& out) const {
    const byte_vector& bytes = *data_;
    gif_source src{bytes.data(), index_->head_size, bytes.data() + entry.offset, bytes.size() - entry.offset,
                   0};
    int error = 0;
    gif_ptr gif(DGifOpen(&src, read_bytes, &error));
    if (!gif) return error == D_GIF_ERR_NOT_ENOUGH_MEM ? E_OUTOFMEMORY : WINCODEC_ERR_BADIMAGE;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR || type != IMAGE_DESC_RECORD_TYPE ||
        DGifGetImageDesc(gif.get()) == GIF_ERROR)
      return WINCODEC_ERR_BADIMAGE;

    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0) return WINCODEC_ERR_BADIMAGE;
    const auto width = static_cast<std::uint32_t>(desc.Width);
    const auto height = static_cast<std::uint32_t>(desc.Height);
    if (const HRESULT hr = check_frame_size(width, height, 8); FAILED(hr)) return hr;
    const std::uint64_t total = std::uint64_t{width} * height;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0 || !map->Colors) return WINCODEC_ERR_BADIMAGE;

    // Rows go into the buffer in the order they arrive, growing it as they
    // come, so a frame that claims far more than its data holds fails early.
    // Interlaced rows arrive in four passes (0,8,16..; 4,12..; 2,6..; 1,3..)
    // and are put in place at the end.
    std::vector<std::uint32_t> order;
    if (desc.Interlace) {
      order.reserve(height);
      static constexpr std::uint32_t start[] = {0, 4, 2, 1};
      static constexpr std::uint32_t step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (std::uint32_t y = start[pass]; y < height; y += step[pass]) order.push_back(y);
    }
    for (std::uint32_t k = 0; k < height; ++k) {
      if (!codec_detail::grow_to(out.pixels, (std::size_t{k} + 1) * width, static_cast<std::size_t>(total)))
        return E_OUTOFMEMORY;
      if (DGifGetLine(gif.get(), out.pixels.data() + std::size_t{k} * width, static_cast<int>(width)) ==
          GIF_ERROR)
        return WINCODEC_ERR_BADIMAGE;
    }
    if (desc.Interlace) {
      std::vector<std::uint8_t> spare(width);
      auto row = [&](std::uint32_t i) { return out.pixels.data() + std::size_t{i} * width; };
      for (std::uint32_t k = 0; k < height; ++k)
        while (order[k] != k) {  // each swap puts one row where it belongs
          const std::uint32_t to = order[k];
          std::memcpy(spare.data(), row(to), width);
          std::memcpy(row(to), row(k), width);
          std::memcpy(row(k), spare.data(), width);
          std::swap(order[k], order[to]);
        }
    }

    // A corrupt file may use indices past its colour table; extend the
    // palette with opaque black so every pixel names an entry.
    const std::uint8_t top = *std::max_element(out.pixels.begin(), out.pixels.end());
    const std::size_t entries = std::max<std::size_t>(static_cast<std::size_t>(map->ColorCount),
                                                      std::size_t{top} + 1);
    out.palette.assign(entries, 0xFF000000u);
    for (int i = 0; i < map->ColorCount && i < 256; ++i) {
      const GifColorType& c = map->Colors[i];
      out.palette[static_cast<std::size_t>(i)] =
          0xFF000000u | (WICColor{c.Red} << 16) | (WICColor{c.Green} << 8) | c.Blue;
    }
    if (entry.transparent >= 0 && static_cast<std::size_t>(entry.transparent) < entries)
      out.palette[static_cast<std::size_t>(entry.transparent)] &= 0x00FFFFFFu;

    out.width = width;
    out.height = height;
    out.format = GUID_WICPixelFormat8bppIndexed;
    out.stride = width;
    return S_OK;
  }

  std::shared_ptr<const byte_vector> data_;
  std::shared_ptr<const gif_index> index_;
};

codec_detail::frame_index_cache<gif_index> last_index;

// Walks the records once, noting where each image starts, which transparent
// index applies to it and the pixels it claims; pixel data is skipped, not
// decoded. A file cut short keeps the images whose descriptors were read:
// decoding one whose data is missing then fails on its own.
std::vector<frame_entry> scan_frames(GifFileType* gif, const gif_source& src, file_pixels& pixels) {
  std::vector<frame_entry> frames;
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return frames;
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE: {
        const std::size_t offset = src.pos - 1;  // the separator was just read
        if (DGifGetImageDesc(gif) == GIF_ERROR) return frames;
        frames.push_back({offset, transparent});
        pixels.add(static_cast<std::uint32_t>(std::max(gif->Image.Width, 0)),
                   static_cast<std::uint32_t>(std::max(gif->Image.Height, 0)));
        transparent = NO_TRANSPARENT_COLOR;
        int code_size = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(gif, &code_size, &block) == GIF_ERROR) return frames;
        while (block)
          if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return frames;
        break;
      }
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return frames;
        if (code == GRAPHICS_EXT_FUNC_CODE && ext) {
          GraphicsControlBlock gcb;
          if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
        }
        while (ext)
          if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return frames;
        break;
      }
      default:  // the trailer, or garbage after the last image
        return frames;
    }
  }
}

bool sniff(const std::uint8_t* data, std::size_t size) {
  return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

HRESULT open(std::shared_ptr<const byte_vector> data, std::unique_ptr<image_decoder>& out) {
  if (!data) return E_INVALIDARG;
  try {
    std::shared_ptr<const gif_index> index = last_index.find(*data);
    if (!index) {
      // No head: the source is the file itself, positions are file offsets.
      gif_source src{data->data(), 0, data->data(), data->size(), 0};
      int error = 0;
      gif_ptr gif(DGifOpen(&src, read_bytes, &error));
      if (!gif) return open_code(error);
      const std::size_t head_size = src.pos;
      file_pixels pixels;
      index = std::make_shared<const gif_index>(gif_index{head_size, scan_frames(gif.get(), src, pixels)});
      if (const HRESULT hr = pixels.check(); FAILED(hr)) return hr;
      if (index->frames.size() > 1) last_index.keep(data, index);
    }
    out = std::make_unique<gif_image>(std::move(data), std::move(index));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

const decoder_registration gif_decoder{&GUID_ContainerFormatGif, sniff, open};

}  // namespace platform::imaging
