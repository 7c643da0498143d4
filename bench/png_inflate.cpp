// Times the PNG fast path's two reads of a file's image data, taking turns:
// libdeflate's inflation and the walk that holds every block to zlib's
// rules (imaging/codecs/deflate_walk.h). On one core a decode pays both; on
// more the walk runs beside the inflation.
// usage: bench_png_inflate FILE.png [runs]   (prints the median of `runs`,
// default 9, of each and their ratio)
#include <libdeflate.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/codecs/deflate_walk.h"

namespace {

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_png_inflate FILE.png [runs]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  std::FILE* f = std::fopen(argv[1], "rb");
  if (!f) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> file;
  std::uint8_t buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    file.insert(file.end(), buffer, buffer + got);
  std::fclose(f);

  // The IHDR's size and layout, and the IDAT chunks joined.
  if (file.size() < 33 || std::memcmp(&file[12], "IHDR", 4) != 0) {
    std::fprintf(stderr, "not a PNG\n");
    return 1;
  }
  const std::uint64_t width = be32(&file[16]), height = be32(&file[20]);
  const int depth = file[24], colour = file[25];
  const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
  const std::uint64_t raw = height * ((width * channels * depth + 7) / 8 + 1);
  std::vector<std::uint8_t> stream;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t len = be32(&file[at]);
    if (len > file.size() - at - 12) break;
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) stream.insert(stream.end(), &file[at + 8], &file[at + 8 + len]);
    at += len + 12;
  }

  std::vector<std::uint8_t> out(raw);
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  std::vector<double> inflate_ms, walk_ms;
  using clock = std::chrono::steady_clock;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = clock::now();
    std::size_t used = 0;
    const bool inflated = libdeflate_zlib_decompress(inflater, stream.data(), stream.size(), out.data(), raw,
                                                     &used) == LIBDEFLATE_SUCCESS && used == raw;
    const auto t1 = clock::now();
    const bool valid =
        platform::imaging::codec_detail::deflate_blocks_valid(stream.data(), stream.size(), raw);
    const auto t2 = clock::now();
    if (!inflated || !valid) {
      std::fprintf(stderr, "image data refused (inflation %d, walk %d)\n", inflated, valid);
      return 1;
    }
    inflate_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    walk_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  libdeflate_free_decompressor(inflater);
  const double in = median(inflate_ms), walk = median(walk_ms);
  std::printf("%s: %zu bytes of image data, %llu of rows; median of %d: inflation %.2f ms, walk %.2f ms, "
              "walk / inflation %.3f\n",
              argv[1], stream.size(), static_cast<unsigned long long>(raw), runs, in, walk, walk / in);
  return 0;
}
