// Encoders: frames, options, format answers, state codes, write failures,
// and encode -> decode round trips judged by our decoder and by Pillow.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "imaging/codecs/codec.h"
#include "imaging_test_support.h"
#include "shell/streams.h"

namespace {

using namespace imaging_test;

// Helpers that encode a source into a stream and read it back, through this library's decoder or
// through Python's Pillow.
class WicEncoder : public ImagingTest {
 protected:
  // Encodes `source` as one frame into `stream` the way the icon program
  // saves a bitmap; `v5` (when given) is written as EnableV5Header32bppBGRA.
  HRESULT save(IWICBitmapSource* source, const GUID& container, IStream* stream, const VARIANT* option = nullptr,
               const wchar_t* option_name = nullptr) {
    ref<IWICBitmapEncoder> encoder;
    // Each step returns the first failing HRESULT at once, so callers can see exactly which stage
    // failed, such as a write error surfacing at a commit. The frame must be initialized with its
    // bag, sized and given a pixel format before WriteSource, then committed before the encoder.
    HRESULT hr = factory->CreateEncoder(container, nullptr, encoder.put());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = encoder->Initialize(stream, WICBitmapEncoderNoCache))) return hr;
    ref<IWICBitmapFrameEncode> frame;
    ref<IPropertyBag2> bag;
    if (FAILED(hr = encoder->CreateNewFrame(frame.put(), bag.put()))) return hr;
    // The option is written into the frame's property bag before frame Initialize reads the bag.
    if (option != nullptr) {
      PROPBAG2 prop{};
      prop.pstrName = const_cast<wchar_t*>(option_name);
      // A copy of the VARIANT, because Write takes a non-const pointer.
      VARIANT v = *option;
      if (FAILED(hr = bag->Write(1, &prop, &v))) return hr;
    }
    if (FAILED(hr = frame->Initialize(bag.get()))) return hr;
    if (FAILED(hr = frame->SetSize(width_of(source), height_of(source)))) return hr;
    GUID format = format_of(source);
    // SetPixelFormat may replace format with the format the encoder actually writes. WriteSource
    // is then expected to convert the source to it.
    if (FAILED(hr = frame->SetPixelFormat(&format))) return hr;
    WICRect r{0, 0, INT(width_of(source)), INT(height_of(source))};
    if (FAILED(hr = frame->WriteSource(source, &r))) return hr;
    if (FAILED(hr = frame->Commit())) return hr;
    return encoder->Commit();
  }

  // Encodes into an empty memory stream and decodes those bytes by content. It checks the
  // container and dimensions and returns tightly packed BGRA. It returns an empty vector when the
  // decoder or frame is missing, so callers' size comparisons fail instead of dereferencing null.
  bytes round_trip(IWICBitmapSource* source, const GUID& container, std::string* encoded = nullptr) {
    ref<IStream> s;
    EXPECT_EQ(CreateStreamOnMemory(nullptr, 0, s.put()), S_OK);
    EXPECT_EQ(save(source, container, s.get()), S_OK);
    const std::string file = stream_bytes(s.get());
    if (encoded) *encoded = file;
    ref<IStream> in;
    EXPECT_EQ(CreateStreamOnMemory(file.data(), ULONG(file.size()), in.put()), S_OK);
    ref<IWICBitmapDecoder> d;
    EXPECT_EQ(factory->CreateDecoderFromStream(in.get(), nullptr, WICDecodeMetadataCacheOnDemand, d.put()), S_OK);
    if (!d) return {};
    GUID container_back;
    EXPECT_EQ(d->GetContainerFormat(&container_back), S_OK);
    EXPECT_EQ(container_back, container);
    ref<IWICBitmapFrameDecode> frame;
    EXPECT_EQ(d->GetFrame(0, frame.put()), S_OK);
    if (!frame) return {};
    EXPECT_EQ(width_of(frame.get()), width_of(source));
    EXPECT_EQ(height_of(frame.get()), height_of(source));
    return as_bgra(factory.get(), frame.get());
  }

  // Pixels as Pillow reads the file: "r,g,b,a" per pixel, rows top-down.
  static std::string pillow_pixels(const std::string& path) {
    // The path is pasted into single quotes in the Python source, so it must not contain a quote.
    // print adds the trailing newline.
    return python("from PIL import Image\nim = Image.open('" + path +
                  "').convert('RGBA')\nprint(' '.join('%d,%d,%d,%d' % im.getpixel((x, y)) "
                  "for y in range(im.height) for x in range(im.width)))\n");
  }
  // Builds the text Pillow should print for pattern_bgra(w, h). R comes from bits 16-23, G from
  // bits 8-15, B from bits 0-7 and A from bits 24-31. Every pixel except (0, 0) is preceded by a
  // space, and the text ends with "\n". A 2x1 image, for example, gives "r,g,b,a r,g,b,a\n".
  static std::string pattern_text(UINT w, UINT h) {
    std::ostringstream out;
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        const std::uint32_t p = pattern_pixel(x, y);
        out << (x || y ? " " : "") << ((p >> 16) & 0xFF) << ',' << ((p >> 8) & 0xFF) << ',' << (p & 0xFF) << ','
            << (p >> 24);
      }
    out << '\n';
    return out.str();
  }
};

TEST_F(WicEncoder, BmpAndPngRoundTripExactly) {
  ref<IWICBitmap> b = pattern_bgra(9, 7);
  // The reference includes alpha, so the lossless containers must keep alpha byte for byte.
  const bytes original = copy_all(b.get(), 32);
  for (const GUID* container : {&GUID_ContainerFormatBmp, &GUID_ContainerFormatPng})
    EXPECT_EQ(round_trip(b.get(), *container), original);
}

TEST_F(WicEncoder, TiffRoundTripsExactly) {
  ref<IWICBitmap> b = pattern_bgra(9, 7);
  EXPECT_EQ(round_trip(b.get(), GUID_ContainerFormatTiff), copy_all(b.get(), 32));
}

TEST_F(WicEncoder, JpegRoundTripsClosely) {
  // A smooth image: lossy coding stays within a few levels.
  bytes pixels(32 * 32 * 4);
  for (UINT y = 0; y < 32; ++y)
    for (UINT x = 0; x < 32; ++x) {
      BYTE* p = &pixels[(y * 32 + x) * 4];
      p[0] = BYTE(x * 8), p[1] = BYTE(y * 8), p[2] = 128, p[3] = 255;
    }
  ref<IWICBitmap> b = bitmap(32, 32, GUID_WICPixelFormat32bppBGRA, pixels, 128);
  const bytes back = round_trip(b.get(), GUID_ContainerFormatJpeg);
  ASSERT_EQ(back.size(), pixels.size());
  int worst = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) worst = std::max(worst, std::abs(int(back[i]) - int(pixels[i])));
  EXPECT_LE(worst, 24);
}

TEST_F(WicEncoder, FilesAreReadByPillow) {
  temp_dir dir;
  ref<IWICBitmap> b = pattern_bgra(5, 3);
  for (const char* name : {"out.bmp", "out.png"}) {
    const std::string path = dir.file(name);
    ref<IStream> s;
    ASSERT_EQ(SHCreateStreamOnFileEx(wide(path).c_str(), STGM_WRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0x80,
                                     TRUE, nullptr, s.put()),
              S_OK);
    // Index 5 of "out.bmp" is 'b'. For "out.png" it is 'p'.
    ASSERT_EQ(save(b.get(), name[5] == 'b' ? GUID_ContainerFormatBmp : GUID_ContainerFormatPng, s.get()), S_OK);
    // Releasing the stream closes the file before Python opens it.
    s.reset();  // closes the file
    EXPECT_EQ(pillow_pixels(path), pattern_text(5, 3)) << name;
  }
}

TEST_F(WicEncoder, BmpV5HeaderOptionDecidesTheInfoHeader) {
  ref<IWICBitmap> b = pattern_bgra(4, 2);
  for (const bool v5 : {false, true}) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = v5 ? VARIANT_TRUE : VARIANT_FALSE;
    ref<IStream> s;
    ASSERT_EQ(CreateStreamOnMemory(nullptr, 0, s.put()), S_OK);
    ASSERT_EQ(save(b.get(), GUID_ContainerFormatBmp, s.get(), &v, L"EnableV5Header32bppBGRA"), S_OK);
    const std::string file = stream_bytes(s.get());
    // The 14-byte file header, at least a 40-byte info header, and 4 * 2 pixels * 4 bytes = 32
    // pixel bytes, 86 bytes in all.
    ASSERT_GE(file.size(), 14u + 40 + 32);
    std::uint32_t header_size;
    std::int32_t height;
    std::uint16_t bits;
    // The info header size sits right after the file header at offset 14. Height is at 14 + 8 = 22
    // and the bit count at 14 + 14 = 28.
    std::memcpy(&header_size, &file[14], 4);
    std::memcpy(&height, &file[22], 4);
    std::memcpy(&bits, &file[28], 2);
    EXPECT_EQ(header_size, v5 ? 124u : 40u);
    EXPECT_EQ(height, 2);  // positive: rows bottom-up
    EXPECT_EQ(bits, 32);
    if (!v5) {
      // The first stored row is the image's bottom row.
      std::uint32_t first;
      // With the 40-byte header, pixel data starts at 54. A height of 2 stored bottom-up puts
      // image row 1 first.
      std::memcpy(&first, &file[14 + 40], 4);
      EXPECT_EQ(first, pattern_pixel(0, 1));
    }
  }
}

TEST_F(WicEncoder, SetPixelFormatAnswersTheNearestWrittenFormat) {
  for (const auto* codec : {&platform::imaging::bmp_encoder, &platform::imaging::png_encoder}) {
    for (const GUID* asked : {&GUID_WICPixelFormat32bppBGRA, &GUID_WICPixelFormat24bppRGB,
                              &GUID_WICPixelFormat8bppGray, &GUID_WICPixelFormat32bppCMYK}) {
      ref<IStream> s;
      ASSERT_EQ(CreateStreamOnMemory(nullptr, 0, s.put()), S_OK);
      ref<IWICBitmapEncoder> encoder;
      ASSERT_EQ(factory->CreateEncoder(*codec->container, nullptr, encoder.put()), S_OK);
      ASSERT_EQ(encoder->Initialize(s.get(), WICBitmapEncoderNoCache), S_OK);
      ref<IWICBitmapFrameEncode> frame;
      ASSERT_EQ(encoder->CreateNewFrame(frame.put(), nullptr), S_OK);
      // A null property bag is accepted, so no options are set.
      ASSERT_EQ(frame->Initialize(nullptr), S_OK);
      GUID format = *asked;
      ASSERT_EQ(frame->SetPixelFormat(&format), S_OK);
      // The encoder has to rewrite the asked format in place to whatever its nearest_format table
      // gives.
      EXPECT_EQ(format, codec->nearest_format(*asked));
    }
  }
}

TEST_F(WicEncoder, WriteSourceConvertsToTheAnsweredFormat) {
  // 24bppRGB for the BMP encoder, which writes BGR.
  bytes pixels(3 * 2 * 3);
  // Byte values 20i + 5 are all different, so any swap of R and B shows.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = BYTE(20 * i + 5);
  ref<IWICBitmap> b = bitmap(3, 2, GUID_WICPixelFormat24bppRGB, pixels, 9);
  const bytes back = round_trip(b.get(), GUID_ContainerFormatBmp);
  ASSERT_EQ(back.size(), 3u * 2 * 4);
  for (UINT i = 0; i < 6; ++i) {
    // The source is R, G, B, and the decoded output is B, G, R, A. Output B must therefore equal
    // source byte 2, and output R source byte 0.
    EXPECT_EQ(back[i * 4 + 0], pixels[i * 3 + 2]);
    EXPECT_EQ(back[i * 4 + 1], pixels[i * 3 + 1]);
    EXPECT_EQ(back[i * 4 + 2], pixels[i * 3 + 0]);
  }
}

TEST_F(WicEncoder, WritePixelsInPieces) {
  ref<IStream> s;
  ASSERT_EQ(CreateStreamOnMemory(nullptr, 0, s.put()), S_OK);
  ref<IWICBitmapEncoder> encoder;
  ASSERT_EQ(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put()), S_OK);
  ASSERT_EQ(encoder->Initialize(s.get(), WICBitmapEncoderNoCache), S_OK);
  ref<IWICBitmapFrameEncode> frame;
  ASSERT_EQ(encoder->CreateNewFrame(frame.put(), nullptr), S_OK);
  ASSERT_EQ(frame->Initialize(nullptr), S_OK);
  ASSERT_EQ(frame->SetSize(2, 3), S_OK);
  GUID format = GUID_WICPixelFormat32bppBGRA;
  ASSERT_EQ(frame->SetPixelFormat(&format), S_OK);
  ASSERT_EQ(format, GUID_WICPixelFormat32bppBGRA);
  // 3 rows of 2 BGRA pixels, 8 bytes each. Each fourth byte is forced to 255, so every pixel is
  // opaque.
  bytes rows(3 * 8);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = BYTE(i * 9);
  for (std::size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
  // A stride of 7 is one byte short of 2 * 4.
  EXPECT_EQ(frame->WritePixels(1, 7, 8, rows.data()), WINCODEC_ERR_INSUFFICIENTBUFFER);
  ASSERT_EQ(frame->WritePixels(1, 8, 8, rows.data()), S_OK);
  // Only 1 of the 3 rows has been written.
  EXPECT_EQ(frame->Commit(), WINCODEC_ERR_WRONGSTATE);  // rows missing
  // One row already written plus 3 more gives 4, past the height of 3.
  EXPECT_EQ(frame->WritePixels(3, 8, 24, rows.data() + 8), E_INVALIDARG);  // one row too many
  ASSERT_EQ(frame->WritePixels(2, 8, 16, rows.data() + 8), S_OK);
  // The size cannot change once pixels have been written.
  EXPECT_EQ(frame->SetSize(4, 4), WINCODEC_ERR_WRONGSTATE);
  // The encoder cannot commit while its frame is still open.
  EXPECT_EQ(encoder->Commit(), WINCODEC_ERR_WRONGSTATE);  // frame not committed
  ASSERT_EQ(frame->Commit(), S_OK);
  EXPECT_EQ(frame->Commit(), WINCODEC_ERR_WRONGSTATE);
  ASSERT_EQ(encoder->Commit(), S_OK);
  EXPECT_EQ(encoder->Commit(), WINCODEC_ERR_WRONGSTATE);

  const std::string file = stream_bytes(s.get());
  ref<IStream> in;
  ASSERT_EQ(CreateStreamOnMemory(file.data(), ULONG(file.size()), in.put()), S_OK);
  ref<IWICBitmapDecoder> d;
  ASSERT_EQ(factory->CreateDecoderFromStream(in.get(), nullptr, WICDecodeMetadataCacheOnDemand, d.put()), S_OK);
  ref<IWICBitmapFrameDecode> decoded;
  ASSERT_EQ(d->GetFrame(0, decoded.put()), S_OK);
  // The two WritePixels calls must join into exactly the 24 bytes that were given.
  EXPECT_EQ(as_bgra(factory.get(), decoded.get()), rows);
}

TEST_F(WicEncoder, StateCodes) {
  ref<IWICBitmapEncoder> encoder;
  // Neither ICO nor GIF has an encoder here.
  EXPECT_EQ(factory->CreateEncoder(GUID_ContainerFormatIco, nullptr, encoder.put()), WINCODEC_ERR_COMPONENTNOTFOUND);
  EXPECT_EQ(factory->CreateEncoder(GUID_ContainerFormatGif, nullptr, encoder.put()), WINCODEC_ERR_COMPONENTNOTFOUND);
  ASSERT_EQ(factory->CreateEncoder(GUID_ContainerFormatBmp, nullptr, encoder.put()), S_OK);
  GUID container;
  ASSERT_EQ(encoder->GetContainerFormat(&container), S_OK);
  EXPECT_EQ(container, GUID_ContainerFormatBmp);
  ref<IWICBitmapFrameEncode> frame;
  EXPECT_EQ(encoder->CreateNewFrame(frame.put(), nullptr), WINCODEC_ERR_NOTINITIALIZED);
  EXPECT_EQ(encoder->Commit(), WINCODEC_ERR_NOTINITIALIZED);
  ref<IStream> s;
  ASSERT_EQ(CreateStreamOnMemory(nullptr, 0, s.put()), S_OK);
  ASSERT_EQ(encoder->Initialize(s.get(), WICBitmapEncoderNoCache), S_OK);
  EXPECT_EQ(encoder->Initialize(s.get(), WICBitmapEncoderNoCache), WINCODEC_ERR_WRONGSTATE);
  // The encoder is initialized but holds no frame yet.
  EXPECT_EQ(encoder->Commit(), WINCODEC_ERR_FRAMEMISSING);
  ASSERT_EQ(encoder->CreateNewFrame(frame.put(), nullptr), S_OK);
  ref<IWICBitmapFrameEncode> second;
  // Only one frame can be open at a time.
  EXPECT_EQ(encoder->CreateNewFrame(second.put(), nullptr), WINCODEC_ERR_WRONGSTATE);
  EXPECT_EQ(frame->SetSize(2, 2), WINCODEC_ERR_NOTINITIALIZED);
  ASSERT_EQ(frame->Initialize(nullptr), S_OK);
  EXPECT_EQ(frame->Initialize(nullptr), WINCODEC_ERR_WRONGSTATE);
  EXPECT_EQ(frame->SetSize(0, 2), E_INVALIDARG);
  ref<IWICBitmap> b = pattern_bgra(3, 3);
  WICRect outside{1, 1, 3, 3};
  // x = 1 plus width 3 reaches 4, past the 3-pixel source.
  EXPECT_EQ(frame->WriteSource(b.get(), &outside), E_INVALIDARG);
  // No size or pixels have been set, so the frame cannot commit.
  EXPECT_EQ(frame->Commit(), WINCODEC_ERR_WRONGSTATE);
}

TEST_F(WicEncoder, WriteFailureIsReportedByFrameCommit) {
  // Every write to /dev/full fails for lack of space, so whatever the encoder writes cannot
  // succeed.
  int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ref<IStream> full;
  ASSERT_EQ(platform::shell::create_stream_on_descriptor(fd, false, true, full.put()), S_OK);
  ref<IWICBitmap> b = pattern_bgra(8, 8);
  // The disk-full condition must surface from save as STG_E_MEDIUMFULL for both PNG and BMP. The
  // same stream serves both encoders.
  EXPECT_EQ(save(b.get(), GUID_ContainerFormatPng, full.get()), STG_E_MEDIUMFULL);
  EXPECT_EQ(save(b.get(), GUID_ContainerFormatBmp, full.get()), STG_E_MEDIUMFULL);
}

}  // namespace
