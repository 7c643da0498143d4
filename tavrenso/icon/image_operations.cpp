#include "tavrenso/icon/image_operations.h"

#include <algorithm>
#include <limits>

#include "platform/regex.h"
#include "tavrenso/icon/icon_format.h"
#include "tavrenso/system/console.h"
#include "tavrenso/system/path.h"

namespace tavrenso {
namespace {

using match_iterator = boost::regex_iterator<std::wstring::const_iterator, wchar_t, platform::unicode_wregex_traits>;

const wchar_t* const cut_pattern =
    L"\\[([[:digit:]]+)\\]\\{([[:digit:]]+),([[:digit:]]+),([[:digit:]]+),([[:digit:]]+)\\}(?:,|$)";
const wchar_t* const resize_pattern = L"\\[([[:digit:]]+)\\]\\{([[:digit:]]+),([[:digit:]]+)\\}(?:,|$)";
const wchar_t* const copy_pattern = L"\\[([[:digit:]]+)\\]<([[:digit:]]+)>(?:,|$)";
const wchar_t* const load_copies_pattern = L"(.*)<([[:digit:]]+)>";

std::uint32_t number(const platform::wsmatch& match, int index) {
  const std::wstring digits = match.str(index);
  return parse_unsigned(digits.c_str(), digits.c_str() + digits.size(), 0, 10);
}

// Calls handle for every request in value, each completely before the next
// is searched for.
template <class Handle>
void for_each_request(const std::wstring& value, const wchar_t* pattern, Handle handle) {
  const platform::wregex expression(pattern);
  for (match_iterator it(value.begin(), value.end(), expression), end; it != end; ++it) handle(*it);
}

}  // namespace

std::vector<_win::bitmap_size_t> image_sizes(const image_list& list) {
  std::vector<_win::bitmap_size_t> sizes;
  sizes.reserve(list.count());
  for (auto it = list.begin(); it != list.end(); ++it) sizes.push_back(it->size());
  return sizes;
}

namespace {

struct resize_job {
  std::uint32_t index, width, height;
};

// Scales, at once, the requests from `first` (whose turn it is, checked and
// counted in `room`) on that can be scaled now: up to the first one on an
// image an earlier one of them changes, or one that will be refused. Their
// results go to ready (by request), to be put in place when each request's
// turn comes; sizes are those the request will ask for then, as no other
// request touches its image before. When this fails, each is scaled in its
// turn, as alone, and fails there if it fails.
void scale_ahead(const std::vector<resize_job>& requests, std::size_t first, bool keep_aspect,
                 const image_list& list, icon_room room, std::vector<_win::WICBitmap>& ready) {
  std::vector<_win::WICBitmap::scale_job> jobs;
  std::vector<std::size_t> job_request;
  std::vector<std::uint32_t> images;
  for (std::size_t i = first; i < requests.size(); ++i) {
    const resize_job& r = requests[i];
    if (r.index >= list.count()) continue;  // skipped, changes nothing
    if (std::find(images.begin(), images.end(), r.index) != images.end()) break;
    images.push_back(r.index);
    const _win::WICBitmap& image = list[r.index];
    if (image.is_locked()) break;  // fails in its turn
    if (image.image() == nullptr) continue;
    const _win::bitmap_size_t asked = resize_request(image.size(), static_cast<std::int32_t>(r.width),
                                                     static_cast<std::int32_t>(r.height), keep_aspect);
    if (!_win::image_size_allowed(asked.first, asked.second)) break;  // refused in its turn
    if (asked.first == 0 || asked.second == 0) continue;
    if (i != first) {
      try {
        room.resize(r.index, image.size(), asked);
      } catch (const std::exception&) {
        break;  // refused in its turn
      }
    }
    jobs.push_back({&image, asked});
    job_request.push_back(i);
  }
  if (jobs.size() < 2) return;  // nothing to share
  std::vector<_win::WICBitmap> results;
  try {
    results = _win::WICBitmap::scaled_together(jobs, 0);
  } catch (const std::exception&) {
    return;
  }
  for (std::size_t k = 0; k < results.size(); ++k) ready[job_request[k]] = std::move(results[k]);
}

}  // namespace

void resize_images(std::wostream& out, const std::wstring& value, bool keep_aspect, image_list& list,
                   icon_room& room) {
  if (value.empty()) return;
  // Searching changes nothing, so all requests are known before the first
  // is carried out; that lets copies of one image be scaled in one pass.
  std::vector<resize_job> requests;
  for_each_request(value, resize_pattern, [&](const platform::wsmatch& m) {
    const std::uint32_t index = number(m, 1);
    const std::uint32_t width = number(m, 2);
    const std::uint32_t height = number(m, 3);
    requests.push_back({index, width, height});
  });
  std::vector<_win::WICBitmap> ready(requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const resize_job& r = requests[i];
    if (r.index >= list.count()) continue;
    write_separator(out, indent);
    out << L"resize image [" << r.index << L"] - " << r.width << L'x' << r.height;
    write_separator(out, newline);
    _win::WICBitmap& image = list[r.index];
    const _win::bitmap_size_t before = image.size();
    const _win::bitmap_size_t asked = resize_request(before, static_cast<std::int32_t>(r.width),
                                                     static_cast<std::int32_t>(r.height), keep_aspect);
    _win::check_image_size(asked.first, asked.second);
    // A 0 side leaves the image as it is.
    if (asked.first != 0 && asked.second != 0) room.resize(r.index, before, asked);
    if (ready[i].image() == nullptr) scale_ahead(requests, i, keep_aspect, list, room, ready);
    if (ready[i].image() != nullptr)
      image = std::move(ready[i]);
    else
      resize_image(image, static_cast<std::int32_t>(r.width), static_cast<std::int32_t>(r.height), keep_aspect);
  }
}

_win::bitmap_size_t resize_request(_win::bitmap_size_t size, std::int32_t width, std::int32_t height,
                                   bool keep_aspect) {
  if (!keep_aspect) return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  return keep_aspect_size(width, height, size.first, size.second);
}

void resize_image(_win::WICBitmap& bitmap, std::int32_t width, std::int32_t height, bool keep_aspect) {
  const _win::bitmap_size_t asked = resize_request(bitmap.size(), width, height, keep_aspect);
  _win::check_image_size(asked.first, asked.second);
  bitmap.scale(asked.first, asked.second, 0);
}

_win::bitmap_size_t keep_aspect_size(std::int32_t width, std::int32_t height, std::uint32_t w0, std::uint32_t h0) {
  constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
  const auto side = [](std::int64_t v) { return v < 0 ? largest : v; };
  std::int64_t w = side(width);
  std::int64_t h = side(height);
  const std::int64_t iw = side(static_cast<std::int32_t>(w0));
  const std::int64_t ih = side(static_cast<std::int32_t>(h0));
  // Products of two 31-bit numbers cannot overflow 64 bits; d > 0 needs
  // ih > 0 and d < 0 needs iw > 0, so neither division is by zero.
  const std::int64_t d = w * ih - h * iw;
  if (d > 0)
    w = (iw * h) / ih;
  else if (d < 0)
    h = (ih * w) / iw;
  // The shorter side of a thin image can round to 0: it stays at least 1,
  // unless 0 was asked for.
  if (width != 0 && height != 0) {
    w = std::max<std::int64_t>(w, 1);
    h = std::max<std::int64_t>(h, 1);
  }
  return {static_cast<std::uint32_t>(std::max<std::int64_t>(w, 0)),
          static_cast<std::uint32_t>(std::max<std::int64_t>(h, 0))};
}

void cut_images(std::wostream& out, const std::wstring& value, image_list& list, icon_room& room) {
  if (value.empty()) return;
  for_each_request(value, cut_pattern, [&](const platform::wsmatch& m) {
    const std::uint32_t index = number(m, 1);
    const std::uint32_t left = number(m, 2);
    const std::uint32_t top = number(m, 3);
    const std::uint32_t width = number(m, 4);
    const std::uint32_t height = number(m, 5);
    if (index >= list.count()) return;
    write_separator(out, indent);
    out << L"cut image [" << index << L"] - {" << left << L',' << top << L"} " << width << L'x' << height;
    write_separator(out, newline);
    const _win::bitmap_size_t before = list[index].size();
    list[index].clip(left, top, width, height);
    room.resize(index, before, list[index].size());  // smaller: always fits
  });
}

void load_copies(std::wostream& out, const std::wstring& value, image_list& list, icon_room& room) {
  if (value.empty()) return;
  const platform::wregex expression(load_copies_pattern);
  platform::wsmatch m;
  if (!boost::regex_match(value, m, expression)) return;
  const std::uint32_t count = number(m, 2);
  const wpath_t path(m.str(1));
  write_separator(out, indent);
  out << L"load " << count << L" copies of '" << path_file_name(path).text() << L'\'';
  write_separator(out, newline);
  if (count == 0) return;
  check_icon_image_count(std::uint64_t{list.count()} + count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (list.factory() == nullptr) continue;
    _win::WICBitmap bitmap(list.factory());
    bitmap._LoadFromFile(path, 0);
    // The first copy tells the size of all.
    if (i == 0) room.append(count, bitmap.size());
    list.insert(list.end(), bitmap);
  }
}

void copy_images(std::wostream& out, const std::wstring& value, image_list& list, icon_room& room) {
  if (value.empty()) return;
  for_each_request(value, copy_pattern, [&](const platform::wsmatch& m) {
    const std::uint32_t index = number(m, 1);
    const std::uint32_t count = number(m, 2);
    if (index >= list.count()) return;
    write_separator(out, indent);
    out << L"copy image " << index << L" x " << count;
    write_separator(out, newline);
    room.append(count, list[index].size());
    for (std::uint32_t i = 0; i < count; ++i) {
      // The source is looked up anew: an append may move the storage.
      _win::WICBitmap copy(list[index]);
      list.insert(list.end(), copy);
    }
  });
}

}  // namespace tavrenso
