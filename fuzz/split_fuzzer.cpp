// The split, as the program makes it, over the imaging objects: the bytes
// open by content as an icon or image file, every frame is copied to a
// bitmap, converted to 32bppBGRA and written by the PNG encoder. libpng's own
// reader takes each PNG back, and it must hold the converted frame's pixels
// (tests/support/png_read_back.h). A frame that decodes but cannot be
// converted or written, or that reads back otherwise, stops the run.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "com/unknown_impl.h"
#include "fuzz_support.h"
#include "platform/imaging.h"
#include "support/png_read_back.h"

namespace {

using platform::com::ref;

// Larger frames are decoded but not split, so that a run covers many inputs.
constexpr std::uint64_t max_split_pixels = 1 << 22;

void require(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return;
  std::fprintf(stderr, "split: %s gave 0x%08X\n", what, static_cast<unsigned>(hr));
  std::abort();
}

IWICImagingFactory* factory() {
  static IWICImagingFactory* const made = [] {
    require(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), "CoInitializeEx");
    IWICImagingFactory* f = nullptr;
    require(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                             reinterpret_cast<void**>(&f)),
            "CoCreateInstance");
    return f;
  }();
  return made;
}

// Everything the stream holds, from its start.
std::vector<std::uint8_t> stream_bytes(IStream* stream) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER end{};
  require(stream->Seek(zero, STREAM_SEEK_END, &end), "Seek");
  require(stream->Seek(zero, STREAM_SEEK_SET, nullptr), "Seek");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end.QuadPart));
  ULONG got = 0;
  require(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got), "Read");
  fuzz::require(got == bytes.size());
  return bytes;
}

// One frame as the split writes it: the PNG and the BGRA pixels it was
// written from.
void split_frame(IWICImagingFactory* fac, IWICBitmapFrameDecode* frame) {
  UINT width = 0, height = 0;
  require(frame->GetSize(&width, &height), "GetSize");
  if (std::uint64_t{width} * height > max_split_pixels) return;
  ref<IWICBitmap> copy, bgra;
  require(fac->CreateBitmapFromSource(frame, WICBitmapCacheOnLoad, copy.put()), "CreateBitmapFromSource");
  ref<IWICFormatConverter> converter;
  require(fac->CreateFormatConverter(converter.put()), "CreateFormatConverter");
  require(converter->Initialize(copy.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeCustom),
          "converter Initialize");
  require(fac->CreateBitmapFromSource(converter.get(), WICBitmapCacheOnLoad, bgra.put()), "converted copy");

  ref<IStream> stream;
  require(CreateStreamOnMemory(nullptr, 0, stream.put()), "CreateStreamOnMemory");
  {
    ref<IWICBitmapEncoder> encoder;
    ref<IWICBitmapFrameEncode> written;
    ref<IPropertyBag2> bag;
    require(fac->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put()), "CreateEncoder");
    require(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), "encoder Initialize");
    require(encoder->CreateNewFrame(written.put(), bag.put()), "CreateNewFrame");
    require(written->Initialize(bag.get()), "frame Initialize");
    require(written->SetSize(width, height), "SetSize");
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    require(written->SetPixelFormat(&format), "SetPixelFormat");
    fuzz::require(format == GUID_WICPixelFormat32bppBGRA);
    WICRect all{0, 0, static_cast<INT>(width), static_cast<INT>(height)};
    require(written->WriteSource(bgra.get(), &all), "WriteSource");
    require(written->Commit(), "frame Commit");
    require(encoder->Commit(), "encoder Commit");
  }
  const std::vector<std::uint8_t> png = stream_bytes(stream.get());

  const std::size_t stride = std::size_t{width} * 4;
  std::vector<std::uint8_t> pixels(stride * height);
  require(bgra->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(pixels.size()), pixels.data()),
          "CopyPixels");
  const std::string why = png_read_back::differs(png.data(), png.size(), pixels.data(), width, height, stride);
  if (!why.empty()) {
    std::fprintf(stderr, "split: the PNG of a %ux%u frame does not read back: %s\n", width, height, why.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::max_input) return 0;
  IWICImagingFactory* fac = factory();
  ref<IStream> input;
  require(CreateStreamOnMemory(data, static_cast<ULONG>(size), input.put()), "CreateStreamOnMemory");
  ref<IWICBitmapDecoder> decoder;
  if (FAILED(fac->CreateDecoderFromStream(input.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put())))
    return 0;
  UINT count = 0;
  require(decoder->GetFrameCount(&count), "GetFrameCount");
  for (UINT i = 0; i < count && i < fuzz::max_frames; ++i) {
    ref<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(i, frame.put()))) continue;  // the split stops there
    split_frame(fac, frame.get());
  }
  return 0;
}
