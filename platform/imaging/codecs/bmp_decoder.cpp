// BMP files: a 14-byte file header, then a device-independent bitmap.
#include <new>

#include "imaging/codecs/codec.h"
#include "imaging/codecs/dib_reader.h"

namespace platform::imaging {
namespace {

using codec_detail::byte_reader;
using codec_detail::dib_info;

constexpr std::uint64_t file_header_size = 14;

// Keeps the whole file's bytes together with the header info and palette read at open. The pixels
// are decoded only in decode_frame.
class bmp_image_decoder final : public image_decoder {
 public:
  bmp_image_decoder(std::shared_ptr<const byte_vector> data, const dib_info& info,
                    std::vector<WICColor> palette, std::uint32_t bits_offset)
      : data_(std::move(data)), info_(info), palette_(std::move(palette)), bits_offset_(bits_offset) {}

  const GUID& container_format() const override { return GUID_ContainerFormatBmp; }
  std::uint32_t frame_count() const override { return 1; }

  HRESULT decode_frame(std::uint32_t index, pixel_buffer& out) override {
    if (index != 0) return WINCODEC_ERR_FRAMEMISSING;
    try {
      const byte_reader file(data_->data(), data_->size());
      // The pixel reader gets everything from bits_offset to the end of the file.
      return codec_detail::decode_dib_bits(file.from(bits_offset_), info_, palette_, out);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  std::shared_ptr<const byte_vector> data_;
  dib_info info_;
  std::vector<WICColor> palette_;
  std::uint32_t bits_offset_;
};

// Only the two-byte BM signature is checked here.
bool sniff(const std::uint8_t* data, std::size_t size) {
  return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

HRESULT open(std::shared_ptr<const byte_vector> data, std::unique_ptr<image_decoder>& out) {
  if (!data) return E_INVALIDARG;
  const byte_reader file(data->data(), data->size());
  std::uint32_t bits_offset = 0;
  // The pixel offset is the 32-bit field at byte 10 of the file header.
  if (!sniff(file.data(), file.size()) || !file.u32(10, bits_offset)) return WINCODEC_ERR_BADHEADER;
  // The DIB header is parsed from byte 14 onward.
  dib_info info;
  HRESULT hr = codec_detail::parse_dib_header(file.from(file_header_size), info);
  if (FAILED(hr)) return hr;
  // Pixels may not start inside the headers nor beyond the file.
  if (bits_offset < file_header_size + info.header_bytes || bits_offset >= file.size())
    return WINCODEC_ERR_BADHEADER;
  // Example of the offset check above: with header_bytes of 40, an offset below 54, or at or past
  // the file size, is refused.
  try {
    std::vector<WICColor> palette;
    // The palette is read from just after the headers.
    hr = codec_detail::read_dib_palette(file.from(file_header_size + info.header_bytes), info,
                                        palette);
    if (FAILED(hr)) return hr;
    // The decoder takes over the shared file bytes, and decode_frame reads them later.
    out = std::make_unique<bmp_image_decoder>(std::move(data), info, std::move(palette), bits_offset);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

const decoder_registration bmp_decoder{&GUID_ContainerFormatBmp, sniff, open};

}  // namespace platform::imaging
