/*
 * Implements the helpers shared by the JPEG, GIF and TIFF tests. decode_all opens bytes through a
 * decoder registration and decodes each frame, keeping every result beside its frame. pillow_frame
 * and pillow_query run short Python scripts under Pillow through test_support::python and parse
 * their standard output. words, max_difference and packed_rows reshape and compare sample bytes,
 * and expect_consistent defers to decoder_check::frame_fault.
 */
#include "jpeg_gif_tiff_support.h"

#include <memory>
#include <sstream>

#include "imaging/pixels/pixel_formats.h"
#include "support/decoder_check.h"
#include "support/process.h"

namespace jgt_test {

using namespace platform::imaging;

byte_vector fixture(const std::string& name) { return codec_test::fixture(name); }

decoded decode_all(const decoder_registration& reg, const byte_vector& bytes) {
  decoded d;
  std::unique_ptr<image_decoder> dec;
  // The bytes are copied into a shared const vector, which the decoder can keep past this call.
  d.open = reg.open(std::make_shared<const byte_vector>(bytes), dec);
  // On an open failure count stays 0 and both lists stay empty, so callers must check open first.
  if (FAILED(d.open)) return d;
  EXPECT_TRUE(dec);
  EXPECT_EQ(dec->container_format(), *reg.container);
  // One result and one frame are pushed per index, failed ones included, so results[i] always
  // describes frames[i].
  d.count = dec->frame_count();
  for (std::uint32_t i = 0; i < d.count; ++i) {
    pixel_buffer frame;
    d.results.push_back(dec->decode_frame(i, frame));
    d.frames.push_back(std::move(frame));
  }
  return d;
}

namespace {

// The output is a header line "mode width height" followed by raw tobytes(). An empty third
// argument is falsy in Python, so Pillow's own mode is kept.
const char* const pillow_script = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.seek(int(sys.argv[2]))
if sys.argv[3]:
    im = im.convert(sys.argv[3])
out = sys.stdout.buffer
out.write(b"%s %d %d\n" % (im.mode.encode(), im.width, im.height))
out.write(im.tobytes())
)";

// The expression is evaluated with im in scope, and print appends the line end that pillow_query
// strips.
const char* const query_script = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(eval(sys.argv[2]))
)";

}  // namespace

pillow_image pillow_frame(const std::string& path, int frame, const std::string& mode) {
  const test_support::run_result r = test_support::python({"-c", pillow_script, path, std::to_string(frame), mode});
  const std::string& out = r.out;
  pillow_image img;
  EXPECT_EQ(r.status, 0) << "Pillow failed on " << path << ": " << r.err;
  // Only the first newline ends the header, since the pixel bytes after it may contain newline
  // bytes. Without a newline the result keeps its empty defaults.
  const auto eol = out.find('\n');
  if (eol == std::string::npos) return img;
  std::istringstream head(out.substr(0, eol));
  head >> img.mode >> img.width >> img.height;
  img.bytes.assign(out.begin() + static_cast<std::ptrdiff_t>(eol) + 1, out.end());
  return img;
}

std::string pillow_query(const std::string& path, const std::string& expression) {
  const test_support::run_result r = test_support::python({"-c", query_script, path, expression});
  EXPECT_EQ(r.status, 0) << "Pillow failed on " << path << ": " << r.err;
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::vector<std::uint16_t> words(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint16_t> w(bytes.size() / 2);
  for (std::size_t i = 0; i < w.size(); ++i)
    w[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return w;
}

int max_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // -1 marks unequal lengths, since a real difference is never negative.
  if (a.size() != b.size()) return -1;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

std::vector<std::uint8_t> packed_rows(const pixel_buffer& frame, std::size_t row_bytes) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    // Copies the first row_bytes of each row and skips the rest of the stride; row_bytes must not
    // exceed the stride.
    const auto* row = frame.pixels.data() + y * frame.stride;
    out.insert(out.end(), row, row + row_bytes);
  }
  return out;
}

void expect_consistent(const pixel_buffer& frame) { EXPECT_EQ(decoder_check::frame_fault(frame), ""); }

}  // namespace jgt_test
