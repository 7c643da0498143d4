// The bitmap wrapper over the imaging component.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "imaging_fixture.h"
#include "tavrenso/imaging/formats.h"
#include "tavrenso/system/error.h"

namespace {

using namespace imaging_test;
using tavrenso::wpath_t;
using tavrenso::_win::WICBitmap;
using tavrenso::_win::WICBitmapLock;

using Bitmap = ImagingTest;

TEST_F(Bitmap, LoadsPngFrame) {
  WICBitmap b = load("rgba_3x2.png");
  EXPECT_EQ(b.size(), tavrenso::_win::bitmap_size_t(3, 2));
  EXPECT_EQ(b.bits_per_pixel(), 32u);
  EXPECT_FALSE(b.is_locked());
  // The pixels read back as RGBA equal the fixture's known bytes.
  EXPECT_EQ(rgba_pixels(b), fixture_rgba());
}

TEST_F(Bitmap, FrameIndexPastTheLastTakesTheLast) {
  const struct {
    std::uint32_t frame;
    std::uint8_t r, g, b;
  } cases[] = {{0, 255, 0, 0}, {1, 0, 255, 0}, {2, 0, 0, 255}, {5, 0, 0, 255}, {0xFFFFFFFFu, 0, 0, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    const std::vector<std::uint8_t> px = rgba_pixels(load("frames_3.gif", c.frame));
    // A 4x4 frame at 4 bytes per pixel.
    ASSERT_EQ(px.size(), 4u * 4 * 4);
    EXPECT_EQ(px[0], c.r);
    EXPECT_EQ(px[1], c.g);
    EXPECT_EQ(px[2], c.b);
  }
}

TEST_F(Bitmap, MissingFileOrDirectoryFailsAndKeepsTheImage) {
  WICBitmap b = load("rgba_3x2.png");
  IWICBitmap* const before = b.image();
  scratch_dir dir;
  // A missing file, a directory and an empty path all throw the same HRESULT text and keep the
  // bitmap's image.
  for (const std::string& path : {dir.file("missing.png"), dir.path(), std::string()}) {
    SCOPED_TRACE(path);
    try {
      b._LoadFromFile(wpath_t(widen(path)), 0);
      ADD_FAILURE() << "no exception";
    } catch (const tavrenso::hresult_error& e) {
      EXPECT_EQ(e.what(), hresult_text(0x80070002u));
    }
    EXPECT_EQ(b.image(), before);
  }
}

TEST_F(Bitmap, UndecodableFileFailsWithTheDecodersCode) {
  WICBitmap b = load("rgba_3x2.png");
  IWICBitmap* const before = b.image();
  const std::string text = error_text([&] { b._LoadFromFile(wpath_t(widen(fixture("not_an_image.png"))), 0); });
  // rfind at position 0 checks only that the message starts with this prefix.
  EXPECT_EQ(text.rfind("an exception has occurred. HRESULT: 0x", 0), 0u) << text;
  EXPECT_NE(text, hresult_text(0x80070002u));
  EXPECT_EQ(b.image(), before);
}

TEST_F(Bitmap, WithoutFactoryEveryFactoryUseFails) {
  WICBitmap b(nullptr);
  EXPECT_EQ(error_text([&] { b._LoadFromFile(wpath_t(widen(fixture("rgba_3x2.png"))), 0); }), no_factory_text);
  EXPECT_EQ(error_text([&] { b.create(2, 2, GUID_WICPixelFormat32bppBGRA); }), no_factory_text);
  // A zero width leaves nothing to make, so the missing factory is never looked at.
  b.create(0, 2, GUID_WICPixelFormat32bppBGRA);  // nothing to make: no check
  EXPECT_EQ(b.image(), nullptr);
}

TEST_F(Bitmap, CreateSizeAndFormat) {
  const struct {
    const GUID* format;
    tavrenso::_win::pixel_format_t id;
    std::uint32_t bits;
  } cases[] = {
      {&GUID_WICPixelFormat32bppBGRA, 0x186, 32},
      {&GUID_WICPixelFormat32bppRGBA, 0x166, 32},
      {&GUID_WICPixelFormat24bppBGR, 0x85, 24},
      {&GUID_WICPixelFormat8bppGray, 0x43, 8},
      {&GUID_WICPixelFormat32bppPBGRA, -1, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    WICBitmap b(factory.get());
    b.create(5, 7, *c.format);
    EXPECT_EQ(b.size(), tavrenso::_win::bitmap_size_t(5, 7));
    EXPECT_EQ(b.pixel_format(), c.id);
    EXPECT_EQ(b.bits_per_pixel(), c.bits);
  }
  WICBitmap none(factory.get());
  none.create(0, 7, GUID_WICPixelFormat32bppBGRA);
  // A zero side on either axis creates no image.
  none.create(7, 0, GUID_WICPixelFormat32bppBGRA);
  EXPECT_EQ(none.image(), nullptr);
}

TEST_F(Bitmap, EmptyBitmapAnswersZeros) {
  WICBitmap b(nullptr);
  EXPECT_EQ(b.size(), tavrenso::_win::bitmap_size_t(0, 0));
  EXPECT_EQ(b.pixel_format(), 0);
  EXPECT_EQ(b.bits_per_pixel(), 0u);
  // Operations on an empty bitmap do nothing, even without a factory.
  b.scale(4, 4, 0);
  b.clip(0, 0, 1, 1);
  b._SetFormat(GUID_WICPixelFormat32bppRGBA, 0, 0);
  EXPECT_EQ(b.image(), nullptr);
}

TEST_F(Bitmap, BitsPerPixelOfTableFormats) {
  // The bit count is asked of the factory for formats given only by their GUID.
  EXPECT_EQ(tavrenso::_win::_GetBitsPerPixel(factory->get(), GUID_WICPixelFormat1bppIndexed), 1u);
  EXPECT_EQ(tavrenso::_win::_GetBitsPerPixel(factory->get(), GUID_WICPixelFormat8bppIndexed), 8u);
  EXPECT_EQ(tavrenso::_win::_GetBitsPerPixel(factory->get(), GUID_WICPixelFormat24bppRGB), 24u);
  EXPECT_EQ(tavrenso::_win::_GetBitsPerPixel(factory->get(), GUID_WICPixelFormat64bppBGRAFixedPoint), 64u);
}

TEST_F(Bitmap, SetFormatConvertsAndKeepsPixels) {
  WICBitmap b = load("rgba_3x2.png");
  // Converting to BGRA keeps the pixels, as rgba_pixels reads them back as RGBA.
  b._SetFormat(GUID_WICPixelFormat32bppBGRA, 0, 0);
  EXPECT_EQ(b.pixel_format(), 0x186);
  EXPECT_EQ(rgba_pixels(b), fixture_rgba());

  WICBitmap rgb = load("rgb_3x2.bmp");
  EXPECT_EQ(rgb.bits_per_pixel(), 24u);
  rgb._SetFormat(GUID_WICPixelFormat32bppRGBA, 0, 0);
  EXPECT_EQ(rgb.pixel_format(), 0x166);
  const std::vector<std::uint8_t> px = rgba_pixels(rgb);
  std::vector<std::uint8_t> expected = fixture_rgba();
  // The 24-bit source has no alpha, so every fourth byte, from index 3, is expected to be 255
  // after the conversion.
  for (std::size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
  EXPECT_EQ(px, expected);
}

TEST_F(Bitmap, SetFormatUnderLock) {
  WICBitmap b(factory.get());
  b.create(2, 2, GUID_WICPixelFormat32bppBGRA);
  WICBitmapLock lock(&b, true, 2);
  b._SetFormat(GUID_WICPixelFormat32bppBGRA, 0, 0);  // the same format: nothing
  // A real conversion is refused while the bitmap is locked.
  EXPECT_EQ(error_text([&] { b._SetFormat(GUID_WICPixelFormat32bppRGBA, 0, 0); }), locked_text);
}

TEST_F(Bitmap, ScaleToExactSize) {
  WICBitmap b = load("rgba_3x2.png");
  b.scale(7, 1, 0);
  EXPECT_EQ(b.size(), tavrenso::_win::bitmap_size_t(7, 1));
  b.scale(0, 5, 0);
  b.scale(5, 0, 0);
  // Zero-sided scales are skipped, so the size stays 7x1.
  EXPECT_EQ(b.size(), tavrenso::_win::bitmap_size_t(7, 1));
}

TEST_F(Bitmap, ScaleAndClipWithAZeroSideDoNothingEvenWhenLocked) {
  WICBitmap b = load("rgba_3x2.png");
  IWICBitmap* const before = b.image();
  WICBitmapLock lock(&b, true, 2);
  b.scale(0, 4, 0);
  b.clip(0, 0, 3, 0);
  EXPECT_EQ(b.image(), before);
  // A non-zero scale or clip under the same lock is refused.
  EXPECT_EQ(error_text([&] { b.scale(4, 4, 0); }), locked_text);
  EXPECT_EQ(error_text([&] { b.clip(0, 0, 1, 1); }), locked_text);
}

TEST_F(Bitmap, ClipKeepsTheRectangle) {
  WICBitmap b = load("rgba_3x2.png");
  // Keeps columns 1 and 2 of the 3x2 image, so from row 0 bytes 4 to 12, and from row 1 bytes 16
  // to 24.
  b.clip(1, 0, 2, 2);
  EXPECT_EQ(b.size(), tavrenso::_win::bitmap_size_t(2, 2));
  const std::vector<std::uint8_t> all = fixture_rgba();
  std::vector<std::uint8_t> expected(all.begin() + 4, all.begin() + 12);
  expected.insert(expected.end(), all.begin() + 16, all.end());
  EXPECT_EQ(rgba_pixels(b), expected);
}

TEST_F(Bitmap, ClipOutsideTheImageFailsWithTheImagingCode) {
  WICBitmap b = load("rgba_3x2.png");
  IWICBitmap* const before = b.image();
  // 0x80000000 and above become 2147483647, which lies outside any image.
  EXPECT_EQ(error_text([&] { b.clip(0x80000000u, 0, 1, 1); }), hresult_text(0x80070057u));
  EXPECT_EQ(error_text([&] { b.clip(0, 0xFFFFFFFFu, 1, 1); }), hresult_text(0x80070057u));
  // Starting at x = 2 with width 2 runs one column past the image's width of 3.
  EXPECT_EQ(error_text([&] { b.clip(2, 0, 2, 1); }), hresult_text(0x80070057u));
  EXPECT_EQ(b.image(), before);
}

TEST_F(Bitmap, DeepCopyIsIndependent) {
  WICBitmap source = load("rgba_3x2.png");
  WICBitmap copy(nullptr);
  // Assigning copies the pixels into a new image and takes over the source's factory.
  copy = source;
  EXPECT_NE(copy.image(), nullptr);
  EXPECT_NE(copy.image(), source.image());
  EXPECT_EQ(copy.imaging_factory(), factory.get());
  // Scaling the copy leaves the source's size and pixels as they were.
  copy.scale(1, 1, 0);
  EXPECT_EQ(source.size(), tavrenso::_win::bitmap_size_t(3, 2));
  EXPECT_EQ(rgba_pixels(source), fixture_rgba());

  const WICBitmap constructed(source);
  EXPECT_NE(constructed.image(), source.image());
  EXPECT_EQ(rgba_pixels(constructed), fixture_rgba());

  IWICBitmap* const kept = source.image();
  WICBitmap& same = source;
  // Self-assignment keeps the same image object.
  source = same;
  EXPECT_EQ(source.image(), kept);
}

TEST_F(Bitmap, CopyOfAnEmptyBitmapIsEmptyOnItsFactory) {
  WICBitmap empty(factory.get());
  WICBitmap target = load("rgba_3x2.png");
  tavrenso::_win::WICImagingFactory other_factory;
  WICBitmap on_other(&other_factory);
  // Copying an empty bitmap still takes over the source's factory.
  on_other = empty;
  EXPECT_EQ(on_other.imaging_factory(), factory.get());
  target = empty;
  // Assigning an empty bitmap leaves the target with no image.
  EXPECT_EQ(target.image(), nullptr);
  // An empty source without a factory is refused with the no-factory message.
  EXPECT_EQ(error_text([&] { WICBitmap x(nullptr); target = x; }), no_factory_text);
}

TEST_F(Bitmap, CopyFromOrOntoALockedBitmapFails) {
  WICBitmap source = load("rgba_3x2.png");
  WICBitmap target(factory.get());
  {
    WICBitmapLock lock(&source, true, 2);
    // A locked source cannot be copied from.
    EXPECT_EQ(error_text([&] { target = source; }), locked_text);
  }
  // The target has no image, so this lock stays empty and the flag stays clear, letting the next
  // assignment go ahead.
  WICBitmapLock lock(&target, true, 2);  // an empty bitmap cannot be locked
  EXPECT_FALSE(target.is_locked());
  target = source;
  WICBitmapLock target_lock(&target, true, 2);
  // Once the target itself is locked, assigning onto it is refused.
  EXPECT_EQ(error_text([&] { target = source; }), locked_text);
}

TEST_F(Bitmap, MoveHandsTheImageOver) {
  WICBitmap source = load("rgba_3x2.png");
  IWICBitmap* const image = source.image();
  WICBitmap target(nullptr);
  target = std::move(source);
  EXPECT_EQ(target.image(), image);
  EXPECT_EQ(source.image(), nullptr);
  // Both bitmaps keep the factory after the move; only the image changes hands.
  EXPECT_EQ(source.imaging_factory(), factory.get());
  EXPECT_EQ(target.imaging_factory(), factory.get());
  // The reference moved: adding one and dropping it leaves one owner.
  image->AddRef();
  // Release returning 1 after one AddRef means exactly one reference was left, the target's.
  EXPECT_EQ(image->Release(), 1u);
}

// Saving: which files appear, in which container, as an independent
// reader sees them.
class BitmapSave : public ImagingTest {
 protected:
  scratch_dir dir;
  // A path inside the test's scratch directory.
  wpath_t out(const std::string& name) { return wpath_t(widen(dir.file(name))); }
};

TEST_F(BitmapSave, ImageTypesChooseTheEncoder) {
  const struct {
    tavrenso::_win::image_type_t type;
    const char* format;
  } cases[] = {{0, "BMP"}, {2, "BMP"}, {3, "JPEG"}, {4, "JPEG"}, {5, "PNG"}, {6, "TIFF"}, {0xF001, "PNG"}};
  WICBitmap b = load("rgb_3x2.bmp");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The file names carry no extension, so the container can only come from the image type.
    const std::string name = "out" + std::to_string(c.type);
    b._SaveToFile(out(name), c.type, nullptr, nullptr);
    const pillow_image seen = pillow_read(dir.file(name));
    ASSERT_TRUE(seen.ok) << seen.error;
    EXPECT_EQ(seen.format, c.format);
    EXPECT_EQ(seen.width, 3u);
    EXPECT_EQ(seen.height, 2u);
  }
}

TEST_F(BitmapSave, NothingIsWrittenForAnEmptyBitmapOrAnUnknownOwnType) {
  WICBitmap empty(factory.get());
  // Nothing is written for an empty bitmap, whatever the type.
  empty._SaveToFile(out("empty.bmp"), 2, nullptr, nullptr);
  empty._SaveToFile(out("empty.png"), 0xF001, nullptr, nullptr);
  EXPECT_FALSE(exists(dir.file("empty.bmp")));
  EXPECT_FALSE(exists(dir.file("empty.png")));
  WICBitmap b = load("rgba_3x2.png");
  b._SaveToFile(out("f002.png"), 0xF002, nullptr, nullptr);
  // Unknown types write no file and throw nothing.
  b._SaveToFile(out("ffff.png"), 0x7FFFFFFF, nullptr, nullptr);
  EXPECT_FALSE(exists(dir.file("f002.png")));
  EXPECT_FALSE(exists(dir.file("ffff.png")));
}

TEST_F(BitmapSave, OwnPngOfRgbaLocksAndUnlocksTheBitmapItself) {
  WICBitmap b = load("rgba_3x2.png");
  b._SetFormat(GUID_WICPixelFormat32bppRGBA, 0, 0);
  IWICBitmap* const image = b.image();
  // For an RGBA bitmap the own PNG writer locks the bitmap itself; the flag is clear afterwards
  // and the image object is unchanged.
  b._SaveToFile(out("own.png"), 0xF001, nullptr, nullptr);
  EXPECT_FALSE(b.is_locked());
  EXPECT_EQ(b.image(), image);
  const pillow_image seen = pillow_read(dir.file("own.png"));
  ASSERT_TRUE(seen.ok) << seen.error;
  EXPECT_EQ(seen.mode, "RGBA");
  EXPECT_EQ(seen.rgba, fixture_rgba());
}

TEST_F(BitmapSave, OwnPngOfOtherFormatsWorksOnACopy) {
  WICBitmap b = load("rgba_3x2.png");
  b._SetFormat(GUID_WICPixelFormat32bppBGRA, 0, 0);
  IWICBitmap* const image = b.image();
  // For BGRA the save works on a copy, so the bitmap's own image and format stay as they were.
  b._SaveToFile(out("own.png"), 0xF001, nullptr, nullptr);
  EXPECT_FALSE(b.is_locked());
  EXPECT_EQ(b.image(), image);
  EXPECT_EQ(b.pixel_format(), 0x186);
  const pillow_image seen = pillow_read(dir.file("own.png"));
  ASSERT_TRUE(seen.ok) << seen.error;
  EXPECT_EQ(seen.rgba, fixture_rgba());
}

TEST_F(BitmapSave, OwnPngIntoAMissingFolderFails) {
  WICBitmap b = load("rgba_3x2.png");
  // The own PNG path fails on its file check, and the lock it took is released even so.
  EXPECT_EQ(error_text([&] { b._SaveToFile(out("no/such.png"), 0xF001, nullptr, nullptr); }),
            "'png_image::_SavePNG' failed [file != 0]");
  EXPECT_FALSE(b.is_locked());
  // The imaging encoder reports the same missing folder as an HRESULT instead.
  const std::string text = error_text([&] { b._SaveToFile(out("no/such.bmp"), 2, nullptr, nullptr); });
  EXPECT_EQ(text.rfind("an exception has occurred. HRESULT: 0x", 0), 0u) << text;
}

TEST_F(BitmapSave, LockedBitmapIsNotSaved) {
  WICBitmap b = load("rgba_3x2.png");
  WICBitmapLock lock(&b, true, 2);
  EXPECT_EQ(error_text([&] { b._SaveToFile(out("x.bmp"), 2, nullptr, nullptr); }), locked_text);
  EXPECT_EQ(error_text([&] { b._SaveToFile(out("x.png"), 0xF001, nullptr, nullptr); }), locked_text);
  // The refused save leaves no file behind.
  EXPECT_FALSE(exists(dir.file("x.bmp")));
}

// Fails every call with the same imaging code, to show that a failing callback stops the save.
HRESULT failing_options(IPropertyBag2*, const char*) { return WINCODEC_ERR_PROPERTYNOTFOUND; }

TEST_F(BitmapSave, OptionCallbackSetsTheBmpHeaderOrStopsTheSave) {
  WICBitmap b = load("rgba_3x2.png");
  b._SetFormat(GUID_WICPixelFormat32bppBGRA, 0, 0);
  // The option callback receives a pointer to one byte: 0 leaves the header at its default, 1 asks
  // for the V5 header.
  const char off = 0, on = 1;
  b._SaveToFile(out("v3.bmp"), 2, tavrenso::_win::enable_v5_header_option, &off);
  b._SaveToFile(out("v5.bmp"), 2, tavrenso::_win::enable_v5_header_option, &on);
  const std::vector<std::uint8_t> v3 = read_file(dir.file("v3.bmp"));
  const std::vector<std::uint8_t> v5 = read_file(dir.file("v5.bmp"));
  ASSERT_GT(v3.size(), 18u);
  ASSERT_GT(v5.size(), 18u);
  // After the 14-byte file header comes the info header, whose first field is its own size.
  EXPECT_EQ(v3[14], 40);   // BITMAPINFOHEADER
  EXPECT_EQ(v5[14], 124);  // BITMAPV5HEADER
  const pillow_image seen = pillow_read(dir.file("v3.bmp"));
  ASSERT_TRUE(seen.ok) << seen.error;
  EXPECT_EQ(seen.width, 3u);

  // A null option pointer makes the save fail with this HRESULT.
  EXPECT_EQ(error_text([&] { b._SaveToFile(out("null.bmp"), 2, tavrenso::_win::enable_v5_header_option, nullptr); }),
            hresult_text(0x80004005u));
  // The callback's own failure code comes back as the save's error.
  EXPECT_EQ(error_text([&] { b._SaveToFile(out("fail.bmp"), 2, failing_options, &on); }),
            hresult_text(0x88982F40u));
  // An own-PNG save never calls the callback.
  b._SaveToFile(out("own.png"), 0xF001, failing_options, nullptr);
  EXPECT_TRUE(exists(dir.file("own.png")));
}

TEST(ImagingFactory, DestructionReleasesTheFactoryOnceThenLeavesTheApartment) {
  // Runs on its own thread so the COM apartment it enters and leaves touches no other test.
  std::thread t([] {
    using counter = tavrenso::_detail::com<tavrenso::_win::WinCodec>;
    IWICImagingFactory* raw = nullptr;
    {
      tavrenso::_win::WICImagingFactory f;
      // A live factory holds one count on the shared COM counter.
      EXPECT_EQ(counter::ref_count, 1u);
      raw = f.get();
      ASSERT_NE(raw, nullptr);
      // An extra reference keeps the raw object alive past the wrapper's destruction.
      raw->AddRef();
    }
    EXPECT_EQ(counter::ref_count, 0u);
    // Releasing the extra reference gives 0, so the wrapper released the factory exactly once.
    EXPECT_EQ(raw->Release(), 0u);
    void* object = nullptr;
    // COM now reports the thread as uninitialised, showing the wrapper left the apartment.
    EXPECT_EQ(CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                               &object),
              CO_E_NOTINITIALIZED);
  });
  t.join();
}

TEST(ImagingFactory, RefusedApartmentMakesNoFactory) {
  std::thread t([] {
    // The thread first joins the multithreaded apartment itself.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // The factory then cannot enter its own concurrency model, and its constructor throws with
    // COM's message.
    EXPECT_EQ(error_text([] { tavrenso::_win::WICImagingFactory f; }),
              "a previous call to CoInitializeEx specified a different concurrency model for the calling thread");
    // The failed construction leaves the counter at zero.
    EXPECT_EQ((tavrenso::_detail::com<tavrenso::_win::WinCodec>::ref_count), 0u);
    // Balances the test's own CoInitializeEx.
    CoUninitialize();
  });
  t.join();
}

}  // namespace
