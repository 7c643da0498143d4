/*
 * Tests the image-list operations resize_images, cut_images, copy_images and load_copies. Each one
 * reads a request value, writes one indented line per request it takes to a wide stream, and
 * changes an image_list. The fixture owns a factory, a list bound to it and the output stream.
 * Each test fills the list with generated bitmaps and calls room() right before every operation,
 * so the icon room always matches the list as it stands after earlier copies or loads. Assertions
 * check both the text written and the resulting sizes or pixels, including which requests before
 * and after a failing one take effect.
 */
#include "tavrenso/icon/image_operations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <sstream>

#include "icon/icon_test_support.h"
#include "tavrenso/system/error.h"

namespace {

using icon_test::make_bitmap;
using tavrenso::image_list;

// Shared state for every test below; the tests that loop reset list_ and out_ themselves before
// each case.
class ImageOperations : public ::testing::Test {
 protected:
  // A list of images of the given sizes.
  void fill(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> sizes) {
    // Each pair is width then height, appended in order, so index 0 is the first pair given.
    for (const auto& s : sizes) {
      tavrenso::_win::WICBitmap b = make_bitmap(factory_, s.first, s.second);
      list_.insert(list_.end(), b);
    }
  }
  // Sizes in list order, in the same shape as size_list, so tests compare the whole list in one
  // expectation.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (auto it = list_.begin(); it != list_.end(); ++it) out.push_back(it->size());
    return out;
  }

  // The list's room in an icon as it stands now.
  tavrenso::icon_room& room() {
    // Kept in the room_ member so the returned reference stays valid after the call; rebuilt on
    // every call so images appended by an earlier copy or load are counted.
    room_ = tavrenso::icon_room(sizes());
    return room_;
  }

  tavrenso::_win::WICImagingFactory factory_;
  // Declared after factory_, and members are built in declaration order, so the factory exists
  // before the list takes its address.
  image_list list_{&factory_};
  tavrenso::icon_room room_;
  // Collects the operations' lines; tests clear it with str(L"") between calls they check
  // separately.
  std::wostringstream out_;
};

using size_list = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// From the table: an index past the list ("[2]" with two images) or past 32 bits is skipped
// without a line, as are a request with a space inside its braces and one followed directly by
// another request. Leading junk before a request, a newline after it, or the end of the value
// still lets it be taken. A zero side writes its line but leaves the size alone. A later request
// on the same image wins: 16x16 then 32x8 leaves 32x8.
TEST_F(ImageOperations, ResizeFindsRequestsFollowedByACommaOrTheEnd) {
  struct resize_case {
    std::wstring value;
    std::wstring lines;
    size_list sizes;
  };
  for (const resize_case& c : std::vector<resize_case>{
           {L"[0]{16,16}", L"  resize image [0] - 16x16\n", {{16, 16}, {10, 10}}},
           {L"[2]{16,16}", L"", {{20, 10}, {10, 10}}},
           {L"[0]{16,16},[0]{32,8}", L"  resize image [0] - 16x16\n  resize image [0] - 32x8\n", {{32, 8}, {10, 10}}},
           {L"[0]{16,16}[1]{4,4}", L"  resize image [1] - 4x4\n", {{20, 10}, {4, 4}}},
           {L"x[1]{4,4}", L"  resize image [1] - 4x4\n", {{20, 10}, {4, 4}}},
           {L"[0]{16, 16}", L"", {{20, 10}, {10, 10}}},
           {L"[0]{0,16}", L"  resize image [0] - 0x16\n", {{20, 10}, {10, 10}}},
           {L"[4294967296]{1,1}", L"", {{20, 10}, {10, 10}}},
           {L"[1]{5,6}\n[0]{7,8}\nrest", L"  resize image [1] - 5x6\n  resize image [0] - 7x8\n", {{7, 8}, {5, 6}}},
           {L"", L"", {{20, 10}, {10, 10}}},
       }) {
    // Each case starts from the same two images, 20x10 and 10x10, so expected sizes stand alone.
    list_.erase(list_.begin(), list_.end());
    fill({{20, 10}, {10, 10}});
    out_.str(L"");
    // Aspect keeping is off here, so sizes become exactly the requested ones; the next test passes
    // true.
    tavrenso::resize_images(out_, c.value, false, list_, room());
    EXPECT_EQ(out_.str(), c.lines) << c.value;
    EXPECT_EQ(sizes(), c.sizes) << c.value;
  }
}

// With aspect kept, each line still echoes the request while the image only fits inside it:
// 200x100 into 32x32 gives 32x16, 100x200 gives 16x32, and 200x100 into 64x32 fits exactly.
TEST_F(ImageOperations, ResizeKeepingAspectWritesTheRequest) {
  fill({{200, 100}, {200, 100}, {100, 200}});
  tavrenso::resize_images(out_, L"[0]{32,32},[1]{64,32},[2]{32,32}", true, list_, room());
  EXPECT_EQ(out_.str(), L"  resize image [0] - 32x32\n  resize image [1] - 64x32\n  resize image [2] - 32x32\n");
  EXPECT_EQ(sizes(), (size_list{{32, 16}, {64, 32}, {16, 32}}));
}

TEST_F(ImageOperations, ResizedCopiesEqualEachScaledAlone) {
  // Copies of one image share their pixels, so runs of requests on them are
  // scaled together; a request on an image changed earlier in the value
  // (index 1 again) starts a new run, from that image's new pixels.
  fill({{60, 40}});
  // Four copies of the 60x40 image are appended, giving five images that share their starting
  // pixels.
  tavrenso::copy_images(out_, L"[0]<4>", list_, room());
  // Reference results made one image at a time from deep copies of image 0, taken before any
  // resize.
  tavrenso::_win::WICBitmap alone[5] = {list_[0], list_[0], list_[0], list_[0], list_[0]};
  alone[0].scale(30, 20, 0);
  // Image 1 is asked for twice in the value, 7x5 and later 3x3, so its reference is scaled twice
  // in that order.
  alone[1].scale(7, 5, 0);
  alone[1].scale(3, 3, 0);
  // Image 4 has no reference scale because its request {0,3} has a zero side and changes nothing.
  alone[2].scale(60, 40, 0);
  alone[3].scale(90, 2, 0);
  out_.str(L"");
  // Index 9 is past the five images, so it writes no line; the {0,3} request still writes one.
  tavrenso::resize_images(out_, L"[0]{30,20},[1]{7,5},[9]{1,1},[2]{60,40},[4]{0,3},[1]{3,3},[3]{90,2}", false,
                          list_, room());
  EXPECT_EQ(out_.str(),
            L"  resize image [0] - 30x20\n  resize image [1] - 7x5\n  resize image [2] - 60x40\n"
            L"  resize image [4] - 0x3\n  resize image [1] - 3x3\n  resize image [3] - 90x2\n");
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(list_[i].size(), alone[i].size());
    const auto size = alone[i].size();
    // Both images are locked to reach their bytes; rows are compared one by one at each lock's own
    // stride, over width*4 bytes, so row padding is never compared.
    tavrenso::_win::WICBitmapLock got(&list_[i], true, 2), want(&alone[i], true, 2);
    for (std::uint32_t y = 0; y < size.second; ++y)
      EXPECT_EQ(0, std::memcmp(got.data() + y * got.stride(), want.data() + y * want.stride(), size.first * 4)) << y;
  }
}

TEST_F(ImageOperations, AFailingResizeStopsTheValueAfterItsLine) {
  // The requests before it are carried out (here scaled together, ahead of
  // it), the ones after it not: an image beyond the pixel limit, a locked one.
  const struct {
    const wchar_t* value;
    std::size_t locked;  // index of the image held locked, or 3 for none
    const wchar_t* lines;
  } cases[] = {
      {L"[0]{4,4},[2]{5,5},[1]{20000,20000},[1]{6,6}", 3,
       L"  resize image [0] - 4x4\n  resize image [2] - 5x5\n  resize image [1] - 20000x20000\n"},
      {L"[0]{4,4},[2]{5,5},[1]{6,6},[1]{7,7}", 1,
       L"  resize image [0] - 4x4\n  resize image [2] - 5x5\n  resize image [1] - 6x6\n"},
  };
  // Each case starts from one 20x10 image plus two copies, so three images of 20x10.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.value, c.value + std::wcslen(c.value)));
    list_.erase(list_.begin(), list_.end());
    fill({{20, 10}});
    tavrenso::copy_images(out_, L"[0]<2>", list_, room());
    out_.str(L"");
    {
      // The room is taken before the lock is constructed and handed to the call as it stood.
      tavrenso::icon_room& before = room();
      // With locked == 3 the lock is built in its lock-later form on image 0, so it holds nothing
      // and only the size limit can fail.
      tavrenso::_win::WICBitmapLock lock(c.locked < 3 ? &list_[c.locked] : &list_[0], c.locked < 3, 2);
      // Both cases throw win_os_error: the first for the 20000x20000 request, the second for the
      // request that reaches locked image 1.
      EXPECT_THROW(tavrenso::resize_images(out_, c.value, false, list_, before), tavrenso::win_os_error);
    }
    // The failing request's own line is written, and nothing after it.
    EXPECT_EQ(out_.str(), c.lines);
    // Images 0 and 2 got their earlier requests; image 1 keeps 20x10 because neither its failing
    // request nor the one after it took effect.
    EXPECT_EQ(sizes(), (size_list{{4, 4}, {20, 10}, {5, 5}}));
  }
}

TEST_F(ImageOperations, Cut) {
  fill({{20, 10}});
  // Index 3 is past the one image and is skipped without a line; {2,1,8,6} keeps the 8x6 rectangle
  // at (2, 1); {0,0,0,5} has zero width, so it writes its line and changes nothing.
  tavrenso::cut_images(out_, L"[3]{0,0,4,4},[0]{2,1,8,6},[0]{0,0,0,5}", list_, room());
  EXPECT_EQ(out_.str(), L"  cut image [0] - {2,1} 8x6\n  cut image [0] - {0,0} 0x5\n");
  EXPECT_EQ(sizes(), (size_list{{8, 6}}));
  // Pixel (0, 0) of the cut is pixel (2, 1) of the original.
  tavrenso::_win::WICBitmapLock lock(&list_[0], true, 2);
  // Compared with the test support's value for channel 0 at pixel (2, 1) of the original.
  EXPECT_EQ(lock.data()[0], icon_test::channel(2, 1, 0));
}

TEST_F(ImageOperations, CutOutsideTheImageFailsAfterItsLine) {
  fill({{20, 10}});
  // The 20x10 image cannot hold 8x8 at (16, 8), since 16+8 > 20 and 8+8 > 10; the line is written
  // first, then hresult_error is thrown.
  EXPECT_THROW(tavrenso::cut_images(out_, L"[0]{16,8,8,8}", list_, room()), tavrenso::hresult_error);
  EXPECT_EQ(out_.str(), L"  cut image [0] - {16,8} 8x8\n");
}

TEST_F(ImageOperations, CopiesAreIndependentAndAppended) {
  fill({{3, 3}});
  // Copies are appended before the next request runs, so after "[0]<2>" index 2 exists and
  // "[2]<1>" makes four images; a count of 0 writes a line and adds nothing; index 7 is skipped
  // without a line.
  tavrenso::copy_images(out_, L"[0]<2>,[2]<1>,[0]<0>,[7]<1>", list_, room());
  EXPECT_EQ(out_.str(), L"  copy image 0 x 2\n  copy image 2 x 1\n  copy image 0 x 0\n");
  ASSERT_EQ(list_.count(), 4u);
  // Only image 1 changes, which shows each copy has its own pixels.
  tavrenso::resize_images(out_, L"[1]{1,1}", false, list_, room());
  EXPECT_EQ(sizes(), (size_list{{3, 3}, {1, 1}, {3, 3}, {3, 3}}));
}

TEST_F(ImageOperations, CountsPastTheIconLimitStopAfterTheirLine) {
  fill({{1, 1}});
  try {
    // One image plus 65535 copies would be 65536, one past the icon limit.
    tavrenso::copy_images(out_, L"[0]<65535>", list_, room());
    FAIL() << "65536 images";
  } catch (const tavrenso::win_os_error& e) {
    EXPECT_STREQ(e.what(), "an icon file holds at most 65535 images");
  }
  // The refused request's line is written, but no image is appended.
  EXPECT_EQ(out_.str(), L"  copy image 0 x 65535\n");
  EXPECT_EQ(list_.count(), 1u);
  // Loading is held to the same limit; the list stays at one image.
  EXPECT_THROW(tavrenso::load_copies(out_, L"a.png<65535>", list_, room()), tavrenso::win_os_error);
  EXPECT_EQ(list_.count(), 1u);
  // 1 + 65534 = 65535 images, exactly the limit, is accepted.
  tavrenso::copy_images(out_, L"[0]<65534>", list_, room());
  EXPECT_EQ(list_.count(), 65535u);

  // /i alone can load more; a count of 0 still appends nothing and succeeds.
  tavrenso::_win::WICBitmap extra(&factory_);
  // Inserting into the list directly does not check the limit, so the list reaches 65536.
  list_.insert(list_.end(), extra);
  out_.str(L"");
  tavrenso::copy_images(out_, L"[0]<0>", list_, room());
  // With a count of 0 the missing file is not opened, so no error comes of it.
  tavrenso::load_copies(out_, L"missing.png<0>", list_, room());
  EXPECT_EQ(out_.str(), L"  copy image 0 x 0\n  load 0 copies of 'missing.png'\n");
  // Any nonzero count is refused once the list is over the limit.
  EXPECT_THROW(tavrenso::copy_images(out_, L"[0]<1>", list_, room()), tavrenso::win_os_error);
  EXPECT_EQ(list_.count(), 65536u);
}

TEST_F(ImageOperations, LoadCopies) {
  icon_test::scratch dir;
  const std::string gradient = std::string(TEST_DATA_DIR) + "/icon/gradient.png";
  const std::wstring file(gradient.begin(), gradient.end());
  // Two copies of the 64x48 gradient; the written line names only the file, not its directory.
  tavrenso::load_copies(out_, file + L"<2>", list_, room());
  // Without a <count> the value is not taken: no line, no images.
  tavrenso::load_copies(out_, file, list_, room());
  // A trailing space after the count also keeps the value from being taken.
  tavrenso::load_copies(out_, file + L"<2> ", list_, room());
  tavrenso::load_copies(out_, L"missing.png<0>", list_, room());
  EXPECT_EQ(out_.str(), L"  load 2 copies of 'gradient.png'\n  load 0 copies of 'missing.png'\n");
  EXPECT_EQ(sizes(), (size_list{{64, 48}, {64, 48}}));

  out_.str(L"");
  try {
    // The count is read from the last <n>, so the path "x<1>y.png" is tried for two copies; its
    // line is written with an empty name before loading fails.
    tavrenso::load_copies(out_, L"x<1>y.png<2>", list_, room());
    FAIL() << "an invalid path loaded";
  } catch (const tavrenso::hresult_error& e) {
    EXPECT_STREQ(e.what(), "an exception has occurred. HRESULT: 0x80070002");
  }
  EXPECT_EQ(out_.str(), L"  load 2 copies of ''\n");
}

TEST_F(ImageOperations, ListWithoutFactoryLoadsNothing) {
  // A list with no factory: the request's line is still written, but nothing is loaded and nothing
  // is thrown.
  image_list bare(nullptr);
  const std::string gradient = std::string(TEST_DATA_DIR) + "/icon/gradient.png";
  // The room_ member is passed as it stands, without rebuilding it from the fixture's list.
  tavrenso::load_copies(out_, std::wstring(gradient.begin(), gradient.end()) + L"<3>", bare, room_);
  EXPECT_EQ(out_.str(), L"  load 3 copies of 'gradient.png'\n");
  EXPECT_EQ(bare.count(), 0u);
}

}  // namespace
