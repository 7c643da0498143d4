// The edits of /mi, /c, /m and /r on the image list. Each reads its switch
// value with a regular expression, writes one console line per request it
// finds and carries the request out; text that does not fit is ignored.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tavrenso/icon/icon_format.h"
#include "tavrenso/imaging/bitmap.h"
#include "tavrenso/imaging/image_list.h"

namespace tavrenso {

// The sizes of the list's images, in list order.
std::vector<_win::bitmap_size_t> image_sizes(const image_list& list);

// Each edit below keeps `room` (the list's room in an icon) up to date and
// refuses a request whose result would not fit one icon before carrying it
// out.

// "[index]{width,height}", comma separated. A result beyond the pixel limit
// is refused before any scaling too.
void resize_images(std::wostream& out, const std::wstring& value, bool keep_aspect, image_list& list,
                   icon_room& room);
// The size a resize asks for an image of `size`; with keep_aspect it fits
// inside width x height. A 0 side leaves the image as it is.
_win::bitmap_size_t resize_request(_win::bitmap_size_t size, std::int32_t width, std::int32_t height,
                                   bool keep_aspect);
// With keep_aspect the result fits inside width x height.
void resize_image(_win::WICBitmap& bitmap, std::int32_t width, std::int32_t height, bool keep_aspect);
// The size that keeps the aspect of a w0 x h0 image and fits inside
// width x height: one side equals its request, the other is at most its own
// and at least 1. Negative sides count as 2147483647; a 0 request gives 0.
_win::bitmap_size_t keep_aspect_size(std::int32_t width, std::int32_t height, std::uint32_t w0, std::uint32_t h0);
// "[index]{left,top,width,height}", comma separated.
void cut_images(std::wostream& out, const std::wstring& value, image_list& list, icon_room& room);
// "file<count>": the file decoded count times.
void load_copies(std::wostream& out, const std::wstring& value, image_list& list, icon_room& room);
// "[index]<count>", comma separated.
void copy_images(std::wostream& out, const std::wstring& value, image_list& list, icon_room& room);

}  // namespace tavrenso
