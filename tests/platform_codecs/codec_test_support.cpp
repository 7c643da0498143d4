/*
 * Shared helpers for the codec tests: fixture loading, temporary files, opening a decoder by
 * content sniffing, and reducing decoded frames to 8-bit RGBA. to_rgba8 turns a decoder's
 * pixel_buffer into an rgba_image; pillow_frames builds the same type from a Python script's
 * output, so the two can be compared with operator== and printed with PrintTo.
 */
#include "codec_test_support.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "imaging/pixels/pixel_formats.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace codec_test {

using namespace platform::imaging;

std::string fixture_path(const std::string& name) { return std::string(TEST_DATA_DIR) + "/codecs/" + name; }

byte_vector read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return byte_vector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

byte_vector fixture(const std::string& name) { return read_file(fixture_path(name)); }

std::string write_temp(const byte_vector& bytes, const std::string& name) {
  // One static folder serves every call for the whole run, so writing the same name twice
  // overwrites the earlier file.
  static test_support::temp_dir dir;
  const std::string path = dir / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

HRESULT open_by_content(const byte_vector& bytes, std::unique_ptr<image_decoder>& out) {
  // The first registry entry whose sniff accepts the bytes opens them, so the registry's order
  // decides any overlap. The bytes are copied into a shared buffer handed to the decoder.
  for (const auto& reg : decoder_registry()) {
    if (reg.sniff(bytes.data(), bytes.size()))
      return reg.open(std::make_shared<const byte_vector>(bytes), out);
  }
  return WINCODEC_ERR_COMPONENTNOTFOUND;
}

bool operator==(const rgba_image& a, const rgba_image& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

void PrintTo(const rgba_image& image, std::ostream* os) {
  *os << image.width << "x" << image.height << " [";
  // At most the first 64 bytes, 16 pixels, are printed, each as "(r,g,b,a)".
  for (std::size_t i = 0; i < image.pixels.size() && i < 64; ++i) {
    if (i % 4 == 0) *os << (i ? ") (" : "(");
    *os << int(image.pixels[i]) << (i % 4 == 3 ? "" : ",");
  }
  *os << ")...]";
}

rgba_image to_rgba8(const pixel_buffer& f) {
  rgba_image img{f.width, f.height, {}};
  img.pixels.reserve(std::size_t{4} * f.width * f.height);
  const GUID& fmt = f.format;
  const pixel_format_info* info = find_pixel_format(fmt);
  const std::uint32_t bits = info ? info->bits_per_pixel : 0;
  const bool indexed = info && info->indexed();
  // Gray formats above 8 bits are left to the branches below, which do not handle them and so
  // report no 8-bit view.
  const bool gray = info && info->layout == pixel_layout::gray && bits <= 8;
  for (std::uint32_t y = 0; y < f.height; ++y) {
    const std::uint8_t* row = f.pixels.data() + y * f.stride;
    for (std::uint32_t x = 0; x < f.width; ++x) {
      std::uint8_t r = 0, g = 0, b = 0, a = 255;
      if (indexed || gray) {
        const std::uint32_t bit = x * bits;
        // Packed pixels are read from the most significant bit first. For bits = 4 and x = 3, bit
        // is 12, so the shift is 8 - 4 - 4 = 0 and the low nibble of row[1] is used.
        const std::uint32_t v = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        if (indexed) {
          EXPECT_LT(v, f.palette.size());
          const std::uint32_t c = v < f.palette.size() ? f.palette[v] : 0;
          // Palette entries are read as ARGB, with alpha in the top byte.
          a = c >> 24, r = c >> 16, g = c >> 8, b = c;
        } else {
          // Scales to 0..255 with truncation; a 2-bit value of 2 gives 2 * 255 / 3 = 170.
          r = g = b = static_cast<std::uint8_t>(v * 255 / ((1u << bits) - 1));
        }
      } else if (fmt == GUID_WICPixelFormat16bppBGR555 || fmt == GUID_WICPixelFormat16bppBGR565) {
        const std::uint32_t v = row[2 * x] | row[2 * x + 1] << 8;
        const bool six = fmt == GUID_WICPixelFormat16bppBGR565;
        // Pillow's expansion: v * 255 / max, truncated.
        r = static_cast<std::uint8_t>(((six ? v >> 11 : v >> 10) & 31) * 255 / 31);
        g = static_cast<std::uint8_t>(six ? ((v >> 5) & 63) * 255 / 63 : ((v >> 5) & 31) * 255 / 31);
        b = static_cast<std::uint8_t>((v & 31) * 255 / 31);
      } else if (fmt == GUID_WICPixelFormat24bppBGR) {
        b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      } else if (fmt == GUID_WICPixelFormat32bppBGR || fmt == GUID_WICPixelFormat32bppBGRA) {
        b = row[4 * x], g = row[4 * x + 1], r = row[4 * x + 2];
        a = fmt == GUID_WICPixelFormat32bppBGRA ? row[4 * x + 3] : 255;
      } else {
        ADD_FAILURE() << "no 8-bit view of " << format_name(fmt);
        // An unknown format ends the conversion at once and returns the partial image.
        return img;
      }
      img.pixels.insert(img.pixels.end(), {r, g, b, a});
    }
  }
  return img;
}

std::vector<rgba_image> pillow_frames(const std::string& path) {
  const test_support::run_result r = test_support::python({std::string(TEST_SCRIPTS_DIR) + "/pil_frames.py", path});
  EXPECT_EQ(r.status, 0) << path << ": " << r.err;
  std::vector<rgba_image> frames;
  std::istringstream in(r.out);
  unsigned w = 0, h = 0;
  // Each frame is "w h" and a newline, then exactly w * h * 4 bytes; a missing newline or a short
  // read ends the list.
  while (in >> w >> h && in.get() == '\n') {
    rgba_image img{w, h, std::vector<std::uint8_t>(std::size_t{4} * w * h)};
    if (!in.read(reinterpret_cast<char*>(img.pixels.data()), std::streamsize(img.pixels.size()))) break;
    frames.push_back(std::move(img));
  }
  return frames;
}

std::string format_name(const GUID& format) {
  const auto* info = find_pixel_format(format);
  return info ? info->name : "unknown format";
}

}  // namespace codec_test
