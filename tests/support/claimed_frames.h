// Files of several frames whose headers claim the given sizes over a few
// bytes of data each: a GIF of images, a TIFF of pages, an icon of PNG
// entries. An open indexes every frame without decoding one; decoding one
// fails on its missing data.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace claimed_frames {

using sizes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

namespace detail {
inline void le(std::string& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b += static_cast<char>(v >> (8 * i));
}
inline void be32(std::string& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b += static_cast<char>(v >> (8 * i));
}
}  // namespace detail

// Sides up to 65535.
inline std::string gif(const sizes& frames) {
  using detail::le;
  std::string g = "GIF89a";
  le(g, 1, 2), le(g, 1, 2);
  g += std::string("\x80\x00\x00", 3);  // two-colour global table
  g += std::string("\x00\x00\x00\xff\xff\xff", 6);
  for (const auto& [width, height] : frames) {
    g += ',';
    le(g, 0, 2), le(g, 0, 2), le(g, width, 2), le(g, height, 2);
    g += std::string("\x00\x02\x02\x44\x01\x00", 6);  // one pixel of data
  }
  return g + ';';
}

// 8-bit grey pages, each with a one-byte deflated strip of its own (libtiff
// would take an uncompressed strip that short for a bad count and stretch
// it over the next).
inline std::string tiff(const sizes& pages) {
  using detail::le;
  std::string t("II*\0", 4);
  const std::uint32_t strips = 8, first_ifd = strips + ((static_cast<std::uint32_t>(pages.size()) + 1) & ~1u);
  le(t, first_ifd, 4);
  t += std::string(first_ifd - strips, '\x80');
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::uint32_t next = i + 1 < pages.size() ? static_cast<std::uint32_t>(t.size() + 2 + 9 * 12 + 4) : 0;
    le(t, 9, 2);
    const std::uint32_t entries[9][3] = {{256, 4, pages[i].first},
                                         {257, 4, pages[i].second},
                                         {258, 3, 8},
                                         {259, 3, 8},
                                         {262, 3, 1},
                                         {273, 4, strips + static_cast<std::uint32_t>(i)},
                                         {277, 3, 1},
                                         {278, 4, pages[i].second},
                                         {279, 4, 1}};
    for (const auto& e : entries) le(t, e[0], 2), le(t, e[1], 2), le(t, 1, 4), le(t, e[2], 4);
    le(t, next, 4);
  }
  return t;
}

// Entries of a PNG signature and header chunk (its CRC left 0) each.
inline std::string ico(const sizes& entries) {
  using detail::le;
  constexpr std::uint32_t png_bytes = 8 + 25;
  std::string i;
  le(i, 0, 2), le(i, 1, 2), le(i, static_cast<std::uint32_t>(entries.size()), 2);
  const std::uint32_t first = 6 + 16 * static_cast<std::uint32_t>(entries.size());
  for (std::size_t n = 0; n < entries.size(); ++n) {
    i += std::string("\0\0\0\0", 4);
    le(i, 1, 2), le(i, 32, 2), le(i, png_bytes, 4), le(i, first + png_bytes * static_cast<std::uint32_t>(n), 4);
  }
  for (const auto& [width, height] : entries) {
    i += std::string("\x89PNG\r\n\x1a\n", 8);
    detail::be32(i, 13);
    i += "IHDR";
    detail::be32(i, width), detail::be32(i, height);
    i += std::string("\x08\x06\x00\x00\x00", 5);
    detail::be32(i, 0);
  }
  return i;
}

}  // namespace claimed_frames
