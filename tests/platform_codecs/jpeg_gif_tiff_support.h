// Helpers of the JPEG, GIF and TIFF codec tests: decoding every frame through
// a registration, Pillow's raw samples of a frame, sample comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec_test_support.h"
#include "imaging/codecs/codec.h"

namespace jgt_test {

using platform::imaging::byte_vector;
using platform::imaging::decoder_registration;
using platform::imaging::encoder_registration;
using platform::imaging::pixel_buffer;

// A fixture below tests/data/codecs/, e.g. "jpeg/gray.jpg".
byte_vector fixture(const std::string& name);

struct decoded {
  HRESULT open = E_FAIL;
  std::uint32_t count = 0;
  std::vector<HRESULT> results;  // per frame
  std::vector<pixel_buffer> frames;
};
decoded decode_all(const decoder_registration& reg, const byte_vector& bytes);

// One frame as Pillow decodes it, converted to `mode` ("" keeps Pillow's
// mode): the mode, the size and tobytes().
struct pillow_image {
  std::string mode;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;
};
pillow_image pillow_frame(const std::string& path, int frame, const std::string& mode = "");

// What a Python expression over the opened image `im` prints, e.g.
// "im.tag_v2.get(259)"; the result without the line end.
std::string pillow_query(const std::string& path, const std::string& expression);

// Little-endian 16-bit samples of a buffer.
std::vector<std::uint16_t> words(const std::vector<std::uint8_t>& bytes);

// Largest difference between two equally long sample lists (-1 when their
// lengths differ).
int max_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

// Rows of a frame without stride padding.
std::vector<std::uint8_t> packed_rows(const pixel_buffer& frame, std::size_t row_bytes);

// The frame check of tests/support/decoder_check.h: sizes agree, and every
// index names a palette entry.
void expect_consistent(const pixel_buffer& frame);

}  // namespace jgt_test
