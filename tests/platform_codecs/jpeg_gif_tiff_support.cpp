#include "jpeg_gif_tiff_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <sstream>

#include "imaging/pixels/pixel_formats.h"

namespace jgt_test {

using namespace platform::imaging;

byte_vector fixture(const std::string& name) { return codec_test::fixture(name); }

decoded decode_all(const decoder_registration& reg, const byte_vector& bytes) {
  decoded d;
  std::unique_ptr<image_decoder> dec;
  d.open = reg.open(std::make_shared<const byte_vector>(bytes), dec);
  if (FAILED(d.open)) return d;
  EXPECT_TRUE(dec);
  EXPECT_EQ(dec->container_format(), *reg.container);
  d.count = dec->frame_count();
  for (std::uint32_t i = 0; i < d.count; ++i) {
    pixel_buffer frame;
    d.results.push_back(dec->decode_frame(i, frame));
    d.frames.push_back(std::move(frame));
  }
  return d;
}

namespace {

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

const char* const query_script = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(eval(sys.argv[2]))
)";

// Runs a program without a shell and returns its standard output.
std::string capture(const std::vector<std::string>& args, int& status) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[65536];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  waitpid(pid, &status, 0);
  return out;
}

}  // namespace

pillow_image pillow_frame(const std::string& path, int frame, const std::string& mode) {
  int status = -1;
  const std::string out =
      capture({"/usr/bin/python3", "-c", pillow_script, path, std::to_string(frame), mode}, status);
  pillow_image img;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "Pillow failed on " << path;
  const auto eol = out.find('\n');
  if (eol == std::string::npos) return img;
  std::istringstream head(out.substr(0, eol));
  head >> img.mode >> img.width >> img.height;
  img.bytes.assign(out.begin() + static_cast<std::ptrdiff_t>(eol) + 1, out.end());
  return img;
}

std::string pillow_query(const std::string& path, const std::string& expression) {
  int status = -1;
  std::string out = capture({"/usr/bin/python3", "-c", query_script, path, expression}, status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "Pillow failed on " << path;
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
  if (a.size() != b.size()) return -1;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

std::vector<std::uint8_t> packed_rows(const pixel_buffer& frame, std::size_t row_bytes) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    const auto* row = frame.pixels.data() + y * frame.stride;
    out.insert(out.end(), row, row + row_bytes);
  }
  return out;
}

void expect_consistent(const pixel_buffer& frame) {
  const auto* info = find_pixel_format(frame.format);
  ASSERT_NE(info, nullptr) << "unknown pixel format";
  EXPECT_GT(frame.width, 0u);
  EXPECT_GT(frame.height, 0u);
  EXPECT_GE(frame.stride, (std::uint64_t{frame.width} * info->bits_per_pixel + 7) / 8);
  EXPECT_EQ(frame.pixels.size(), frame.stride * frame.height);
  const GUID& f = frame.format;
  int bits = 0;
  if (f == GUID_WICPixelFormat1bppIndexed) bits = 1;
  if (f == GUID_WICPixelFormat2bppIndexed) bits = 2;
  if (f == GUID_WICPixelFormat4bppIndexed) bits = 4;
  if (f == GUID_WICPixelFormat8bppIndexed) bits = 8;
  if (!bits) return;
  ASSERT_FALSE(frame.palette.empty());
  for (std::uint32_t y = 0; y < frame.height; ++y)
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      const std::uint32_t bit = x * bits;
      const std::uint32_t v =
          (frame.pixels[y * frame.stride + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      ASSERT_LT(v, frame.palette.size()) << "pixel " << x << "," << y;
    }
}

}  // namespace jgt_test
