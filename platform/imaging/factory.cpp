// IWICImagingFactory: the entry to every imaging object. The factory keeps
// no state; each object it makes stands on its own.
#include "imaging/objects.h"
#include "platform/kernel.h"

namespace platform::imaging {
namespace {

class factory final : public com::unknown_impl<IWICImagingFactory> {
 public:
  HRESULT CreateDecoderFromFilename(LPCWSTR file, const GUID*, DWORD access, WICDecodeOptions,
                                    IWICBitmapDecoder** decoder) override {
    if (decoder == nullptr) return E_INVALIDARG;
    *decoder = nullptr;
    if (file == nullptr || (access & GENERIC_WRITE) != 0 || (access & GENERIC_READ) == 0) return E_INVALIDARG;
    ref<IStream> stream;
    HRESULT hr = SHCreateStreamOnFileEx(file, STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL, FALSE,
                                        nullptr, stream.put());
    if (FAILED(hr)) return hr;
    return create_decoder_from_stream(stream.get(), decoder);
  }
  HRESULT CreateDecoderFromStream(IStream* stream, const GUID*, WICDecodeOptions,
                                  IWICBitmapDecoder** decoder) override {
    return create_decoder_from_stream(stream, decoder);
  }
  HRESULT CreateDecoder(REFGUID container, const GUID*, IWICBitmapDecoder** decoder) override {
    return create_decoder(container, decoder);
  }
  HRESULT CreateEncoder(REFGUID container, const GUID*, IWICBitmapEncoder** encoder) override {
    return create_encoder(container, encoder);
  }
  HRESULT CreateComponentInfo(REFCLSID component, IWICComponentInfo** info) override {
    return create_component_info(component, info);
  }
  HRESULT CreatePalette(IWICPalette** palette) override { return create_palette(palette); }
  HRESULT CreateFormatConverter(IWICFormatConverter** converter) override {
    return create_format_converter(converter);
  }
  HRESULT CreateBitmapScaler(IWICBitmapScaler** scaler) override { return create_scaler(scaler); }
  HRESULT CreateBitmapClipper(IWICBitmapClipper** clipper) override { return create_clipper(clipper); }
  HRESULT CreateBitmap(UINT width, UINT height, REFWICPixelFormatGUID format, WICBitmapCreateCacheOption,
                       IWICBitmap** bitmap) override {
    return create_bitmap(width, height, format, bitmap);
  }
  HRESULT CreateBitmapFromSource(IWICBitmapSource* source, WICBitmapCreateCacheOption,
                                 IWICBitmap** bitmap) override {
    // Every option gives an independent in-memory copy.
    return create_bitmap_from_source(source, bitmap);
  }
  HRESULT CreateBitmapFromMemory(UINT width, UINT height, REFWICPixelFormatGUID format, UINT stride,
                                 UINT buffer_size, BYTE* buffer, IWICBitmap** bitmap) override {
    return create_bitmap_from_memory(width, height, format, stride, buffer_size, buffer, bitmap);
  }
};

}  // namespace

HRESULT create_factory(IWICImagingFactory** out) { return make_object<factory>(out); }

}  // namespace platform::imaging

// The factory class. Both names carry the same value: this layer has one
// factory class, and callers know it under either name. Copied from a
// constant, both are still initialised before any code runs.
namespace {
constexpr CLSID factory_class = {0xCACAF262, 0x9370, 0x4615, {0xA1, 0x3B, 0x9F, 0x55, 0x39, 0xDA, 0x4C, 0x0A}};
}  // namespace
const CLSID CLSID_WICImagingFactory = factory_class;
const CLSID CLSID_WICImagingFactory1 = factory_class;

namespace platform::imaging {

namespace {

HRESULT make_factory(REFIID riid, void** object) {
  IWICImagingFactory* made = nullptr;
  HRESULT hr = create_factory(&made);
  if (FAILED(hr)) return hr;
  hr = made->QueryInterface(riid, object);
  made->Release();
  return hr;
}

// Registered for CoCreateInstance by any program that links this file, and
// every program asking for the factory does: it names the class identifier
// defined above. Libraries that never ask (the dialogs) thus stay free of
// the codecs.
const struct registrar {
  registrar() {
    com::register_class(CLSID_WICImagingFactory, make_factory);
    com::register_class(CLSID_WICImagingFactory1, make_factory);
  }
} registered;

}  // namespace
}  // namespace platform::imaging

