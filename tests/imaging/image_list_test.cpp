// The list of bitmaps: images move in and around without copies.
#include <gtest/gtest.h>

#include <vector>

#include "imaging_fixture.h"
#include "tavrenso/imaging/image_list.h"

namespace {

using namespace imaging_test;
using tavrenso::image_list;
using tavrenso::_win::WICBitmap;
using tavrenso::_win::WICBitmapLock;

using ImageList = ImagingTest;

// References held on an image, seen by adding one and dropping it again.
ULONG refs(IWICBitmap* image) {
  // Adding one reference and dropping it again leaves the count as it was, and Release reports
  // that count.
  image->AddRef();
  return image->Release();
}

// The bitmap is one pixel high. Its width serves as a label that size().first reads back later.
WICBitmap made(tavrenso::_win::WICImagingFactory* f, std::uint32_t width) {
  WICBitmap b(f);
  b.create(width, 1, GUID_WICPixelFormat32bppBGRA);
  return b;
}

// insert takes b by reference and moves its interface in. b keeps its factory but no image, the
// image still has one reference, and the first insert gives capacity 9.
TEST_F(ImageList, AppendMovesTheImageIn) {
  image_list list(factory.get());
  EXPECT_EQ(list.factory(), factory.get());
  WICBitmap b = load("rgba_3x2.png");
  IWICBitmap* const image = b.image();
  list.insert(list.end(), b);
  EXPECT_EQ(list.count(), 1u);
  EXPECT_EQ(list.capacity(), 9u);
  EXPECT_EQ(b.image(), nullptr);
  EXPECT_EQ(b.imaging_factory(), factory.get());
  EXPECT_EQ(list[0].image(), image);
  EXPECT_EQ(refs(image), 1u);
}

// Ten appends grow the capacity from 9 to 12. The front insert then shifts all ten, and each keeps
// its width i+1 and a single reference, so nothing was AddRef'd along the way.
TEST_F(ImageList, GrowthAndInsertionMoveInterfacesWithoutCopies) {
  image_list list(factory.get());
  std::vector<IWICBitmap*> images;
  for (std::uint32_t i = 1; i <= 10; ++i) {
    WICBitmap b = made(factory.get(), i);
    images.push_back(b.image());
    list.insert(list.end(), b);
  }
  EXPECT_EQ(list.capacity(), 12u);
  WICBitmap front = made(factory.get(), 99);
  IWICBitmap* const front_image = front.image();
  list.insert(list.begin(), front);
  ASSERT_EQ(list.count(), 11u);
  EXPECT_EQ(list[0].image(), front_image);
  for (std::uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(list[i + 1].image(), images[i]);
    EXPECT_EQ(refs(images[i]), 1u);
    EXPECT_EQ(list[i + 1].size().first, i + 1);
  }
}

// With 2 existing images the 5 fit in 9 slots; with 8 existing, 11 are needed and the list grows
// to 12. Either way the range lands before old element 1.
TEST_F(ImageList, RangeInsertWithAndWithoutRoom) {
  for (std::uint32_t existing : {2u, 8u}) {
    SCOPED_TRACE(existing);
    image_list list(factory.get());
    for (std::uint32_t i = 0; i < existing; ++i) {
      WICBitmap b = made(factory.get(), 1 + i);
      list.insert(list.end(), b);
    }
    WICBitmap src[3] = {made(factory.get(), 101), made(factory.get(), 102), made(factory.get(), 103)};
    list.insert(&list[1], src, 3);
    std::vector<std::uint32_t> widths;
    for (auto it = list.begin(); it != list.end(); ++it) widths.push_back(it->size().first);
    std::vector<std::uint32_t> expected = {1, 101, 102, 103};
    for (std::uint32_t i = 2; i <= existing; ++i) expected.push_back(i);
    EXPECT_EQ(widths, expected);
    EXPECT_EQ(list.capacity(), existing == 2 ? 9u : 12u);
  }
}

// A bitmap without a factory is refused whether the list is empty or not, and the count does not
// change.
TEST_F(ImageList, BitmapWithoutFactoryIsRefused) {
  image_list list(factory.get());
  WICBitmap orphan(nullptr);
  EXPECT_EQ(error_text([&] { list.insert(list.end(), orphan); }), no_factory_text);
  EXPECT_EQ(list.count(), 0u);
  WICBitmap b = load("rgba_3x2.png");
  list.insert(list.end(), b);
  EXPECT_EQ(error_text([&] { list.insert(list.end(), orphan); }), no_factory_text);
  EXPECT_EQ(list.count(), 1u);
}

// While b holds a lock, the insert throws locked_text and the list stays empty.
TEST_F(ImageList, LockedBitmapIsRefused) {
  image_list list(factory.get());
  WICBitmap b = load("rgba_3x2.png");
  WICBitmapLock lock(&b, true, 2);
  EXPECT_EQ(error_text([&] { list.insert(list.end(), b); }), locked_text);
  EXPECT_EQ(list.count(), 0u);
}

// The list is built with a null factory yet still accepts bitmaps that carry their own. Each image
// gets an extra reference so it outlives the list.
TEST_F(ImageList, ErasingAndDestroyingReleaseTheImages) {
  std::vector<IWICBitmap*> images;
  {
    image_list list(nullptr);
    for (std::uint32_t i = 1; i <= 4; ++i) {
      WICBitmap b = made(factory.get(), i);
      images.push_back(b.image());
      images.back()->AddRef();  // keep it alive to watch its count
      list.insert(list.end(), b);
    }
    auto first = list.begin();
    ++first;
    auto last = first;
    ++last;
    // The range [first, last) covers index 1 only.
    list.erase(first, last);
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(refs(images[1]), 1u);  // only ours is left
    EXPECT_EQ(refs(images[0]), 2u);
    EXPECT_EQ(list[1].image(), images[2]);
  }
  // After the list is gone, our reference is the last one left on each image, so each Release
  // returns 0.
  for (IWICBitmap* image : images) EXPECT_EQ(image->Release(), 0u);
}

}  // namespace
