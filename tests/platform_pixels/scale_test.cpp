/*
 * Checks the cubic scaler in three ways. First against Pillow's bicubic resize, run once through a
 * Python script on raw files in a temporary directory. Then against properties checked directly:
 * solid colours stay exact, fine stripes average to grey, colour under transparent pixels does not
 * spread, enlarging interpolates, and same-size scaling copies. Finally it covers scaled_format's
 * mapping, argument rejection, and the Catmull-Rom kernel and its per-axis weights. image holds
 * tightly packed 4-byte pixels, and scale wraps one in a pixel_view for scale_hq_cubic, with
 * straight RGBA as the default format.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "imaging/pixels/scale.h"
#include "imaging/pixels/scale_kernel.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace pi = platform::imaging;

namespace {

using bytes = std::vector<std::uint8_t>;

struct image {
  std::uint32_t width = 0, height = 0;
  bytes px;  // 4 bytes per pixel, no padding
  // Returns a pointer to pixel (x, y), with no bounds check.
  std::uint8_t* at(std::uint32_t x, std::uint32_t y) { return &px[(std::size_t(y) * width + x) * 4]; }
};

image make(std::uint32_t w, std::uint32_t h) { return image{w, h, bytes(std::size_t(w) * h * 4)}; }

image scale(const image& src, std::uint32_t w, std::uint32_t h, const GUID& format = GUID_WICPixelFormat32bppRGBA) {
  image out = make(w, h);
  const pi::pixel_view v{src.width, src.height, format, std::size_t(src.width) * 4, src.px.data(), nullptr, 0};
  EXPECT_EQ(pi::scale_hq_cubic(v, w, h, out.px.data(), std::size_t(w) * 4), S_OK);
  return out;
}

// A source image and the size to scale it to.
struct scale_job {
  image src;
  std::uint32_t width, height;
};

// The same scalings done by Pillow (straight RGBA in and out), in one run.
std::vector<image> pillow(const std::vector<scale_job>& jobs) {
  // Each job writes its source to inN.raw. It adds six arguments to a single script call: input
  // path, source width and height, target width and height, output path.
  test_support::temp_dir dir;
  std::vector<std::string> args{TEST_SCRIPTS_DIR "/pillow_bicubic.py"};
  std::vector<std::string> outs;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const scale_job& j = jobs[i];
    const std::string in = dir.file("in" + std::to_string(i) + ".raw");
    outs.push_back(dir.file("out" + std::to_string(i) + ".raw"));
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(j.src.px.data()), j.src.px.size());
    args.insert(args.end(), {in, std::to_string(j.src.width), std::to_string(j.src.height), std::to_string(j.width),
                             std::to_string(j.height), outs.back()});
  }
  // One Python process handles every job.
  const test_support::run_result run = test_support::python(args);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<image> results;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    std::ifstream f(outs[i], std::ios::binary);
    image result = make(jobs[i].width, jobs[i].height);
    // A missing or short file fails the size check. resize then pads with zeros or truncates, so
    // later comparisons stay in range.
    result.px.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    EXPECT_EQ(result.px.size(), std::size_t(jobs[i].width) * jobs[i].height * 4);
    result.px.resize(std::size_t(jobs[i].width) * jobs[i].height * 4);
    results.push_back(std::move(result));
  }
  return results;
}

struct difference {
  double mean = 0;
  int max = 0;
};

// Mean and maximum absolute difference per byte, over all four channels including alpha. b must be
// at least as large as a.
difference compare(const image& a, const image& b) {
  difference d;
  for (std::size_t i = 0; i < a.px.size(); ++i) {
    const int e = std::abs(int(a.px[i]) - int(b.px[i]));
    d.mean += e;
    d.max = std::max(d.max, e);
  }
  d.mean /= double(a.px.size());
  return d;
}

// Smooth colour ramps, opaque or with alpha falling from 255 to 60.
image gradient(std::uint32_t w, std::uint32_t h, bool alpha = true) {
  image img = make(w, h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = img.at(x, y);
      p[0] = std::uint8_t(255 * x / std::max(1u, w - 1));
      p[1] = std::uint8_t(255 * y / std::max(1u, h - 1));
      p[2] = std::uint8_t(255 * (x + y) / std::max(1u, w + h - 2));
      // Alpha is 255 at the top-right pixel and falls to 60 at the bottom-left, where 195 * (w + h
      // - 2) / (w + h - 2) is subtracted. A 1x1 image keeps 255.
      p[3] = alpha ? std::uint8_t(255 - 195 * (w - 1 - x + y) / std::max(1u, w + h - 2)) : 255;
    }
  }
  return img;
}

TEST(Scale, MatchesPillowBicubicOnGradients) {
  // Shrinking (integer and odd factors), enlarging, both at once, and thin images.
  const std::uint32_t sizes[][4] = {{64, 48, 16, 12}, {64, 48, 23, 17}, {64, 48, 7, 5}, {64, 48, 100, 80},
                                    {64, 48, 30, 100}, {20, 1, 5, 1},  {1, 20, 1, 5},  {1, 5, 1, 20},
                                    {5, 1, 20, 1},     {8, 8, 1, 1},   {64, 48, 64, 13}};
  std::vector<scale_job> jobs;
  for (const auto& s : sizes) {
    // Jobs alternate opaque and alpha, so i % 2 below recovers which one each job is.
    for (bool alpha : {false, true}) jobs.push_back({gradient(s[0], s[1], alpha), s[2], s[3]});
  }
  const std::vector<image> expected = pillow(jobs);
  ASSERT_EQ(expected.size(), jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const scale_job& j = jobs[i];
    const bool alpha = i % 2;
    SCOPED_TRACE(std::to_string(j.src.width) + "x" + std::to_string(j.src.height) + " -> " +
                 std::to_string(j.width) + "x" + std::to_string(j.height) + (alpha ? " with alpha" : " opaque"));
    const difference d = compare(scale(j.src, j.width, j.height), expected[i]);
    // Opaque, both agree to rounding. With alpha, Pillow keeps premultiplied
    // colour in 8 bits, which costs it up to 255 / (2 * alpha) when it
    // un-premultiplies.
    EXPECT_LT(d.mean, alpha ? 0.75 : 0.1);
    EXPECT_LE(d.max, alpha ? 6 : 1);
  }
}

TEST(Scale, FineStripesAverageToGreyInsteadOfAliasing) {
  // One-pixel black/white stripes, across columns and across rows, shrunk
  // by 4 and by 3 (where an unwidened filter would pick single stripes).
  for (const auto& sizes : {std::pair{64u, 16u}, std::pair{63u, 21u}}) {
    const std::uint32_t len = sizes.first, out_len = sizes.second;
    image cols = make(len, 8), rows = make(8, len);
    for (std::uint32_t along = 0; along < len; ++along) {
      // Odd positions are white and even ones black. A full window spanning both averages to
      // 127.5, while aliasing gives 0 or 255.
      const std::uint8_t v = along % 2 ? 255 : 0;
      for (std::uint32_t across = 0; across < 8; ++across) {
        std::fill_n(cols.at(along, across), 3, v);
        cols.at(along, across)[3] = 255;
        std::fill_n(rows.at(across, along), 3, v);
        rows.at(across, along)[3] = 255;
      }
    }
    // Aliasing would give 0 or 255. Inside, grey; the outermost pixels lean
    // towards their border stripe, as the window there is cut off.
    const image across = scale(cols, out_len, 2), down = scale(rows, 2, out_len);
    for (std::uint32_t i = 0; i < out_len; ++i) {
      for (std::uint32_t j = 0; j < 2; ++j) {
        // across is out_len wide and 2 tall, and down is 2 wide and out_len tall. Each index picks
        // output i, row or column j, of each.
        for (const std::uint8_t* p : {across.px.data() + (j * out_len + i) * 4, down.px.data() + (i * 2 + j) * 4}) {
          // The cut-off windows at both ends get a wider tolerance than the interior.
          const double tolerance = i == 0 || i == out_len - 1 ? 13.0 : 2.5;
          for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], 127.5, tolerance) << len << " -> " << out_len << " at " << i;
          EXPECT_EQ(p[3], 255);
        }
      }
    }
  }
}

// Every output byte must equal its source byte, including partial alpha and fully transparent
// black. That needs weights summing to 1 and an exact round trip through alpha.
TEST(Scale, SolidColoursStayExact) {
  const std::uint8_t colours[][4] = {{255, 0, 0, 255}, {30, 200, 10, 128}, {1, 2, 3, 1}, {255, 255, 255, 255},
                                     {77, 66, 55, 254}, {0, 0, 0, 0}};
  const std::uint32_t sizes[][2] = {{4, 3}, {31, 20}, {1, 1}, {13, 1}, {1, 7}, {200, 2}};
  for (const auto& c : colours) {
    image src = make(13, 7);
    for (std::size_t i = 0; i < src.px.size(); ++i) src.px[i] = c[i % 4];
    for (const auto& s : sizes) {
      const image out = scale(src, s[0], s[1]);
      for (std::size_t i = 0; i < out.px.size(); ++i) {
        ASSERT_EQ(out.px[i], c[i % 4]) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]) << "," << int(c[3])
                                       << " at " << s[0] << "x" << s[1];
      }
    }
  }
}

TEST(Scale, ColourUnderTransparentPixelsDoesNotBleed) {
  // Left half fully transparent red, right half opaque blue (RGBA).
  image src = make(16, 8);
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      // R, G, B, A order: the left half is red with alpha 0 and the right half is blue with alpha
      // 255.
      const std::uint8_t px[4] = {std::uint8_t(x < 8 ? 255 : 0), 0, std::uint8_t(x < 8 ? 0 : 255),
                                  std::uint8_t(x < 8 ? 0 : 255)};
      std::copy(px, px + 4, src.at(x, y));
    }
  }
  for (const auto& s : {std::pair{5u, 3u}, std::pair{40u, 20u}, std::pair{9u, 8u}}) {
    const image out = scale(src, s.first, s.second);
    bool some_partial = false;
    for (std::size_t i = 0; i < out.px.size(); i += 4) {
      // Red must be 0 everywhere, because its alpha is 0. Wherever alpha is nonzero, blue must be
      // exactly 255, so transparent neighbours do not dilute it.
      EXPECT_EQ(out.px[i], 0) << "red leaked at pixel " << i / 4;
      EXPECT_EQ(out.px[i + 1], 0);
      if (out.px[i + 3] != 0) {
        EXPECT_EQ(out.px[i + 2], 255) << "blue diluted at pixel " << i / 4;
      }
      some_partial |= out.px[i + 3] > 0 && out.px[i + 3] < 255;
    }
    // At least one partly transparent pixel shows the edge was filtered rather than cut.
    EXPECT_TRUE(some_partial) << "the edge should be soft";
  }
}

TEST(Scale, EnlargingInterpolates) {
  image src = make(2, 2);
  // A 2x2 source of greys 0, 80, 160 and 240 scaled to 8x8 must give more than four distinct
  // values. Pure replication would give exactly four.
  const std::uint8_t greys[] = {0, 80, 160, 240};
  for (int i = 0; i < 4; ++i) {
    std::fill_n(&src.px[i * 4], 3, greys[i]);
    src.px[i * 4 + 3] = 255;
  }
  const image out = scale(src, 8, 8);
  std::set<std::uint8_t> values;
  for (std::size_t i = 0; i < out.px.size(); i += 4) values.insert(out.px[i]);
  EXPECT_GT(values.size(), 4u);
  // Corners stay near their own source pixel.
  EXPECT_LT(out.px[0], 40);
  EXPECT_GT(out.px[(8 * 8 - 1) * 4], 200);
}

TEST(Scale, OnePixelImagesBothWays) {
  image one = make(1, 1);
  const std::uint8_t px[4] = {10, 20, 30, 40};
  std::copy(px, px + 4, one.px.begin());
  // Enlarging one pixel must replicate it exactly. Shrinking that result back to 1x1, or scaling
  // 1x1 to 1x1, must return the original bytes.
  const image big = scale(one, 9, 5);
  for (std::size_t i = 0; i < big.px.size(); ++i) EXPECT_EQ(big.px[i], px[i % 4]);
  EXPECT_EQ(scale(big, 1, 1).px, one.px);
  EXPECT_EQ(scale(one, 1, 1).px, one.px);
}

TEST(Scale, SameSizeCopiesPixels) {
  image src = gradient(9, 4);
  // The colour bytes of an alpha-0 pixel survive only if same-size scaling is a byte copy.
  src.at(3, 2)[3] = 0;  // a transparent pixel keeps its colour bytes too
  EXPECT_EQ(scale(src, 9, 4).px, src.px);
}

TEST(Scale, FormatsAndTheirAlpha) {
  // The six 32-bit formats map to themselves. Every other format, including DontCare, maps to
  // 32bppBGRA.
  EXPECT_EQ(pi::scaled_format(GUID_WICPixelFormat32bppBGRA), GUID_WICPixelFormat32bppBGRA);
  EXPECT_EQ(pi::scaled_format(GUID_WICPixelFormat32bppRGBA), GUID_WICPixelFormat32bppRGBA);
  EXPECT_EQ(pi::scaled_format(GUID_WICPixelFormat32bppPBGRA), GUID_WICPixelFormat32bppPBGRA);
  EXPECT_EQ(pi::scaled_format(GUID_WICPixelFormat32bppPRGBA), GUID_WICPixelFormat32bppPRGBA);
  EXPECT_EQ(pi::scaled_format(GUID_WICPixelFormat32bppBGR), GUID_WICPixelFormat32bppBGR);
  EXPECT_EQ(pi::scaled_format(GUID_WICPixelFormat32bppRGB), GUID_WICPixelFormat32bppRGB);
  for (const GUID* f : {&GUID_WICPixelFormat24bppBGR, &GUID_WICPixelFormat8bppIndexed, &GUID_WICPixelFormat64bppRGBA,
                        &GUID_WICPixelFormat32bppCMYK, &GUID_WICPixelFormatDontCare}) {
    EXPECT_EQ(pi::scaled_format(*f), GUID_WICPixelFormat32bppBGRA);
  }

  std::mt19937 gen(3);
  image noise = make(37, 29);
  for (auto& v : noise.px) v = std::uint8_t(gen());
  // Premultiplied: ringing must not push colour above alpha.
  image pre = noise;
  for (std::size_t i = 0; i < pre.px.size(); i += 4) {
    // Colour is capped at alpha so the input is valid premultiplied data.
    for (int c = 0; c < 3; ++c) pre.px[i + c] = std::min(pre.px[i + c], pre.px[i + 3]);
  }
  for (const auto& s : {std::pair{11u, 7u}, std::pair{80u, 61u}}) {
    const image out = scale(pre, s.first, s.second, GUID_WICPixelFormat32bppPBGRA);
    for (std::size_t i = 0; i < out.px.size(); i += 4) {
      // Output colour must never exceed output alpha.
      for (int c = 0; c < 3; ++c) ASSERT_LE(out.px[i + c], out.px[i + 3]);
    }
  }
  // Without alpha the 4th byte is ignored on input and 255 on output.
  image solid = noise;
  // Noise with a random fourth byte scaled as BGR must equal the same colours at alpha 255 scaled
  // as BGRA.
  for (std::size_t i = 0; i < solid.px.size(); i += 4) solid.px[i + 3] = 255;
  const image with_alpha = scale(solid, 11, 7, GUID_WICPixelFormat32bppBGRA);
  const image without = scale(noise, 11, 7, GUID_WICPixelFormat32bppBGR);
  EXPECT_EQ(without.px, with_alpha.px);
}

TEST(Scale, BadArguments) {
  const image src = gradient(4, 4);
  bytes out(64 * 4);
  pi::pixel_view v{4, 4, GUID_WICPixelFormat32bppBGRA, 16, src.px.data(), nullptr, 0};
  // Each call has exactly one bad argument. Zero target width or height, or a null output. A
  // target stride of 31 below 8 * 4. A source stride of 15 below 4 * 4. Zero source width. A
  // 24-bit format, which gets its own code.
  EXPECT_EQ(pi::scale_hq_cubic(v, 0, 2, out.data(), 16), E_INVALIDARG);
  EXPECT_EQ(pi::scale_hq_cubic(v, 2, 0, out.data(), 16), E_INVALIDARG);
  EXPECT_EQ(pi::scale_hq_cubic(v, 2, 2, nullptr, 16), E_INVALIDARG);
  EXPECT_EQ(pi::scale_hq_cubic(v, 8, 2, out.data(), 31), E_INVALIDARG);  // stride below 8 pixels
  pi::pixel_view short_rows = v;
  short_rows.stride = 15;
  EXPECT_EQ(pi::scale_hq_cubic(short_rows, 2, 2, out.data(), 8), E_INVALIDARG);
  pi::pixel_view empty = v;
  empty.width = 0;
  EXPECT_EQ(pi::scale_hq_cubic(empty, 2, 2, out.data(), 8), E_INVALIDARG);
  pi::pixel_view rgb24 = v;
  rgb24.format = GUID_WICPixelFormat24bppBGR;
  EXPECT_EQ(pi::scale_hq_cubic(rgb24, 2, 2, out.data(), 8), WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);
}

TEST(ScaleKernel, WeightsAreNormalisedAndWidenWhenShrinking) {
  // The kernel is 1 at 0 and 0 at 1 and 2. It gives 0.5625 at -0.5, the same on both sides, and
  // its negative lobe gives -0.0625 at 1.5.
  EXPECT_DOUBLE_EQ(pi::detail::catmull_rom(0.0), 1.0);
  EXPECT_DOUBLE_EQ(pi::detail::catmull_rom(1.0), 0.0);
  EXPECT_DOUBLE_EQ(pi::detail::catmull_rom(-0.5), 0.5625);
  EXPECT_DOUBLE_EQ(pi::detail::catmull_rom(1.5), -0.0625);
  EXPECT_DOUBLE_EQ(pi::detail::catmull_rom(2.0), 0.0);

  // 2048 to 16 shrinks by 128, so the widest window must lie between 511 and 513 taps. 3 to 40
  // enlarges, factor 1, so at most 5 taps, and the lower bound is skipped since 3 < 4.
  for (const auto& io : {std::pair{2048u, 16u}, std::pair{100u, 33u}, std::pair{3u, 40u}, std::pair{1u, 5u}}) {
    const pi::detail::axis_weights aw = pi::detail::make_axis_weights(io.first, io.second);
    std::uint32_t widest = 0;
    for (std::uint32_t i = 0; i < io.second; ++i) {
      // Every window must stay inside the source and fit the table's row length.
      ASSERT_LE(aw.start[i] + aw.count[i], io.first);
      ASSERT_LE(aw.count[i], aw.taps);
      double sum = 0;
      for (std::uint32_t k = 0; k < aw.count[i]; ++k) sum += aw.weights[std::size_t(i) * aw.taps + k];
      // Weights summing to 1 are what keep flat areas flat.
      EXPECT_NEAR(sum, 1.0, 1e-5);
      widest = std::max(widest, aw.count[i]);
    }
    // Support 2 on each side, times the shrink factor.
    const double factor = std::max(1.0, double(io.first) / io.second);
    EXPECT_LE(widest, std::ceil(4 * factor) + 1);
    if (io.first >= 4 * factor) {
      EXPECT_GE(widest, std::floor(4 * factor) - 1);
    }
  }
}

}  // namespace
