// Decoders: choosing a codec by content, frames, and the codes of failures.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "imaging_test_support.h"

namespace {

using namespace imaging_test;

// TEST_DATA_DIR is a string literal that is concatenated with the subdirectory at compile time.
const std::string data_dir = TEST_DATA_DIR "/platform_imaging/";

// A stream that claims a size and fails or counts reads, for the checks made
// before anything is allocated.
class fake_stream final : public platform::com::unknown_impl<IStream> {
 public:
  // size is what seeking to the end reports. read_result is returned by every Read.
  fake_stream(ULONGLONG size, HRESULT read_result) : size_(size), read_result_(read_result) {}
  // Counts each call and reports zero bytes transferred. With S_OK this looks like a stream that
  // has no data behind its claimed size.
  HRESULT Read(void*, ULONG, ULONG* read) override {
    ++reads;
    if (read) *read = 0;
    return read_result_;
  }
  HRESULT Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  // The base is the claimed size for STREAM_SEEK_END, the current position for STREAM_SEEK_CUR,
  // and 0 otherwise. A decoder can therefore learn a 3 GiB size by seeking, without any data
  // existing.
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* at) override {
    ULONGLONG base = origin == STREAM_SEEK_END ? size_ : origin == STREAM_SEEK_CUR ? position_ : 0;
    position_ = base + ULONGLONG(move.QuadPart);
    if (at) at->QuadPart = position_;
    return S_OK;
  }
  HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  // Public so a test can check that nothing was read.
  int reads = 0;

 private:
  ULONGLONG size_;
  ULONGLONG position_ = 0;
  HRESULT read_result_;
};

class WicDecoder : public ImagingTest {
 protected:
  // The decoder is picked by content alone, because no vendor GUID is passed.
  HRESULT decode_bytes(const std::string& bytes, ref<IWICBitmapDecoder>& decoder) {
    ref<IStream> s;
    EXPECT_EQ(CreateStreamOnMemory(bytes.data(), ULONG(bytes.size()), s.put()), S_OK);
    return factory->CreateDecoderFromStream(s.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put());
  }
  HRESULT decode_file(const std::string& path, ref<IWICBitmapDecoder>& decoder) {
    ref<IStream> s;
    HRESULT hr = SHCreateStreamOnFileEx(wide(path).c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, 0x80, FALSE,
                                        nullptr, s.put());
    // An open failure is returned as is, and the decoder is left unset.
    if (FAILED(hr)) return hr;
    return factory->CreateDecoderFromStream(s.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put());
  }
};

TEST_F(WicDecoder, UnknownContentFindsNoComponent) {
  // Empty input, plain text, 64 zero bytes and the start of a PNG signature cut short all have to
  // fail with the same code.
  const std::string cases[] = {"", "hello, this is text\n", std::string(64, '\0'), "\x89PN"};
  // Each case starts from a fresh, null decoder, so a leftover value from an earlier case cannot
  // pass EXPECT_FALSE.
  for (const std::string& bytes : cases) {
    ref<IWICBitmapDecoder> d;
    EXPECT_EQ(decode_bytes(bytes, d), make_hresult(0x88982F50u)) << bytes.size() << " bytes";
    EXPECT_FALSE(d);
  }
}

TEST_F(WicDecoder, PngFrameHoldsTheFilesPixels) {
  ref<IWICBitmapDecoder> d;
  ASSERT_EQ(decode_file(data_dir + "rgba_4x3.png", d), S_OK);
  GUID container;
  ASSERT_EQ(d->GetContainerFormat(&container), S_OK);
  EXPECT_EQ(container, GUID_ContainerFormatPng);
  UINT count = 0;
  ASSERT_EQ(d->GetFrameCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ref<IWICBitmapFrameDecode> frame;
  ASSERT_EQ(d->GetFrame(0, frame.put()), S_OK);
  EXPECT_EQ(width_of(frame.get()), 4u);
  EXPECT_EQ(height_of(frame.get()), 3u);
  // as_bgra gives tightly packed BGRA rows: 4 wide * 3 high * 4 bytes = 48.
  const bytes bgra = as_bgra(factory.get(), frame.get());
  ASSERT_EQ(bgra.size(), 4u * 3 * 4);
  for (UINT y = 0; y < 3; ++y)
    for (UINT x = 0; x < 4; ++x) {
      const BYTE* p = &bgra[(y * 4 + x) * 4];
      // The file holds R = 40x + 10, G = 60y + 20 and B = 7x + 11y. Pixel (3, 2), for example, is
      // R 130, G 140, B 43 and alpha 128. Every other pixel has alpha 255.
      EXPECT_EQ(p[2], 40 * x + 10);
      EXPECT_EQ(p[1], 60 * y + 20);
      EXPECT_EQ(p[0], 7 * x + 11 * y);
      EXPECT_EQ(p[3], x == 3 && y == 2 ? 128 : 255);
    }
  ref<IWICBitmapFrameDecode> none;
  // Index 1 is one past the single frame.
  EXPECT_EQ(d->GetFrame(1, none.put()), make_hresult(0x88982F62u));
  EXPECT_FALSE(none);
  ref<IWICBitmapSource> thumb;
  EXPECT_EQ(frame->GetThumbnail(thumb.put()), WINCODEC_ERR_CODECNOTHUMBNAIL);
}

TEST_F(WicDecoder, IconFramesInFileOrder) {
  ref<IWICBitmapDecoder> d;
  ASSERT_EQ(decode_file(data_dir + "two_sizes.ico", d), S_OK);
  GUID container;
  ASSERT_EQ(d->GetContainerFormat(&container), S_OK);
  EXPECT_EQ(container, GUID_ContainerFormatIco);
  UINT count = 0;
  ASSERT_EQ(d->GetFrameCount(&count), S_OK);
  ASSERT_EQ(count, 2u);
  const struct {
    UINT size;
    BYTE b, g, r;
  } expected[] = {{16, 0, 0, 255}, {32, 255, 0, 0}};
  for (UINT i = 0; i < 2; ++i) {
    ref<IWICBitmapFrameDecode> frame;
    ASSERT_EQ(d->GetFrame(i, frame.put()), S_OK);
    EXPECT_EQ(width_of(frame.get()), expected[i].size);
    EXPECT_EQ(height_of(frame.get()), expected[i].size);
    const bytes bgra = as_bgra(factory.get(), frame.get());
    ASSERT_FALSE(bgra.empty());
    EXPECT_EQ(bgra[0], expected[i].b);
    EXPECT_EQ(bgra[1], expected[i].g);
    EXPECT_EQ(bgra[2], expected[i].r);
    EXPECT_EQ(bgra[3], 255);
  }
  ref<IWICBitmapFrameDecode> none;
  // Index 2 is past the second frame.
  EXPECT_EQ(d->GetFrame(2, none.put()), WINCODEC_ERR_FRAMEMISSING);
}

// The bytes of a multi-frame file are kept between opens only while the
// file is unchanged: rewritten in place with the same length, it is read anew.
TEST_F(WicDecoder, FileRewrittenSinceTheLastOpenIsReadAgain) {
  temp_dir dir;
  const std::string icon = read_file(data_dir + "two_sizes.ico");
  // The ICO header is 6 bytes, followed by 16-byte directory entries at offsets 6 and 22. Swapping
  // those two entries makes the 32-pixel image frame 0 and keeps the file length the same.
  std::string swapped = icon;  // the two directory entries change places
  swapped.replace(6, 16, icon.substr(22, 16));
  swapped.replace(22, 16, icon.substr(6, 16));
  const std::string path = dir / "x.ico";
  // Opens a new decoder on each call and returns frame 0's width, or 0 if the frame could not be
  // read.
  const auto first_width = [&] {
    ref<IWICBitmapDecoder> d;
    EXPECT_EQ(decode_file(path, d), S_OK);
    ref<IWICBitmapFrameDecode> frame;
    EXPECT_EQ(d->GetFrame(0, frame.put()), S_OK);
    return frame ? width_of(frame.get()) : 0u;
  };
  test_support::write_file(path, icon);
  EXPECT_EQ(first_width(), 16u);
  // A second open of the unchanged file must still see the original order.
  EXPECT_EQ(first_width(), 16u);
  {
    // "r+b" overwrites from the start without truncating, so the inode and the length both stay
    // the same.
    std::FILE* f = std::fopen(path.c_str(), "r+b");  // in place: same inode, same length
    ASSERT_NE(f, nullptr);
    std::fwrite(swapped.data(), 1, swapped.size(), f);
    std::fclose(f);
  }
  // A later modification time, as a write in another clock tick would give.
  const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 10, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  // The swapped directory now puts the 32-pixel image first.
  EXPECT_EQ(first_width(), 32u);
}

TEST_F(WicDecoder, FramesAreIndependentOfTheDecoderAndFile) {
  ref<IWICBitmapFrameDecode> frame;
  {
    ref<IWICBitmapDecoder> d;
    ASSERT_EQ(decode_file(data_dir + "rgba_4x3.png", d), S_OK);
    // The decoder is released when this scope ends. Only the frame reference survives.
    ASSERT_EQ(d->GetFrame(0, frame.put()), S_OK);
  }
  ref<IWICBitmap> copy;
  ASSERT_EQ(factory->CreateBitmapFromSource(frame.get(), WICBitmapCacheOnLoad, copy.put()), S_OK);
  EXPECT_EQ(width_of(copy.get()), 4u);
}

TEST_F(WicDecoder, FromFilenameAndExplicitContainer) {
  ref<IWICBitmapDecoder> d;
  EXPECT_EQ(factory->CreateDecoderFromFilename(wide(data_dir + "missing.png").c_str(), nullptr, 0x80000000u,
                                               WICDecodeMetadataCacheOnDemand, d.put()),
            make_hresult(0x80070002u));
  // A missing file and an existing file are opened with the same flags, so only the path decides
  // the outcome.
  ASSERT_EQ(factory->CreateDecoderFromFilename(wide(data_dir + "rgba_4x3.png").c_str(), nullptr, 0x80000000u,
                                               WICDecodeMetadataCacheOnDemand, d.put()),
            S_OK);

  // IID_IWICBitmap is not a container GUID.
  EXPECT_EQ(factory->CreateDecoder(IID_IWICBitmap, nullptr, d.put()), WINCODEC_ERR_COMPONENTNOTFOUND);
  ASSERT_EQ(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, d.put()), S_OK);
  UINT count = 0;
  // A decoder made by container has no stream yet.
  EXPECT_EQ(d->GetFrameCount(&count), WINCODEC_ERR_NOTINITIALIZED);
  const std::string png = read_file(data_dir + "rgba_4x3.png");
  const std::string text = "not an image";
  ref<IStream> s;
  ASSERT_EQ(CreateStreamOnMemory(text.data(), ULONG(text.size()), s.put()), S_OK);
  // Seeded with 99, so the call must actually write 0 for text it cannot decode.
  DWORD capability = 99;
  ASSERT_EQ(d->QueryCapability(s.get(), &capability), S_OK);
  EXPECT_EQ(capability, 0u);
  EXPECT_TRUE(FAILED(d->Initialize(s.get(), WICDecodeMetadataCacheOnDemand)));
  ASSERT_EQ(CreateStreamOnMemory(png.data(), ULONG(png.size()), s.put()), S_OK);
  ASSERT_EQ(d->QueryCapability(s.get(), &capability), S_OK);
  // Tests only the CanDecodeAllImages bit, whatever other capability bits are set.
  EXPECT_NE(capability & WICBitmapDecoderCapabilityCanDecodeAllImages, 0u);
  ASSERT_EQ(d->Initialize(s.get(), WICDecodeMetadataCacheOnDemand), S_OK);
  // The decoder is already initialized, so even the same stream is refused.
  EXPECT_EQ(d->Initialize(s.get(), WICDecodeMetadataCacheOnDemand), WINCODEC_ERR_WRONGSTATE);
  ASSERT_EQ(d->GetFrameCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
}

TEST_F(WicDecoder, OversizedAndFailingStreams) {
  // Refused by its size, before any byte is read or allocated.
  auto* huge = new fake_stream(3ull << 30, S_OK);
  // holder manages the stream's lifetime, while the raw pointer huge is kept to read the reads
  // counter afterwards.
  ref<IStream> holder(huge);
  ref<IWICBitmapDecoder> d;
  EXPECT_EQ(factory->CreateDecoderFromStream(huge, nullptr, WICDecodeMetadataCacheOnDemand, d.put()),
            E_OUTOFMEMORY);
  // The 3 GiB size has to be refused from seeking alone, with Read never called.
  EXPECT_EQ(huge->reads, 0);

  ref<IStream> failing(new fake_stream(100, STG_E_ACCESSDENIED));
  // The stream's own read error must come back unchanged.
  EXPECT_EQ(factory->CreateDecoderFromStream(failing.get(), nullptr, WICDecodeMetadataCacheOnDemand, d.put()),
            STG_E_ACCESSDENIED);
  EXPECT_EQ(factory->CreateDecoderFromStream(nullptr, nullptr, WICDecodeMetadataCacheOnDemand, d.put()),
            E_INVALIDARG);
  // All three failures leave the decoder null.
  EXPECT_FALSE(d);
}

}  // namespace
