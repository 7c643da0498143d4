// Shared helpers of the codec tests: fixtures, opening by content, a plain
// RGBA view of decoded frames and Pillow as the independent reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/codecs/codec.h"

namespace codec_test {

using platform::imaging::byte_vector;
using platform::imaging::image_decoder;
using platform::imaging::pixel_buffer;

std::string fixture_path(const std::string& name);
byte_vector read_file(const std::string& path);
byte_vector fixture(const std::string& name);
// A file in a fresh temporary directory, removed with the process.
std::string write_temp(const byte_vector& bytes, const std::string& name);

// Opens the bytes with the decoder whose sniff accepts them, as the factory does.
HRESULT open_by_content(const byte_vector& bytes, std::unique_ptr<image_decoder>& out);

struct rgba_image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // R, G, B, A
};
bool operator==(const rgba_image& a, const rgba_image& b);
void PrintTo(const rgba_image& image, std::ostream* os);

// 8-bit RGBA of a frame in any 1- to 8-bit-per-sample format the codecs report.
rgba_image to_rgba8(const pixel_buffer& frame);

// Every frame as Pillow decodes it (tests/scripts/pil_frames.py).
std::vector<rgba_image> pillow_frames(const std::string& path);

// The fixture recipe's sample(): sample c of pixel (x, y) at a bit depth.
inline std::uint32_t sample(std::uint32_t x, std::uint32_t y, std::uint32_t c, int depth) {
  const std::uint32_t v = (x * 4099 + y * 7919 + c * 12345 + x * y * 31) & 0xFFFF;
  return v >> (16 - depth);
}

// The fixture recipe's colour(i) as 0xAARRGGBB.
inline std::uint32_t colour(std::uint32_t i) {
  return 0xFF000000u | ((i * 37 + 11) % 256) << 16 | ((i * 91 + 45) % 256) << 8 | ((i * 53 + 200) % 256);
}

std::string format_name(const GUID& format);

}  // namespace codec_test
