// Component information: pixel formats only (bits per pixel, channels).
#include "imaging/objects.h"
#include "imaging/pixels/pixel_formats.h"

namespace platform::imaging {
namespace {

class pixel_format_info_object final : public com::unknown_impl<IWICPixelFormatInfo> {
 public:
  explicit pixel_format_info_object(const pixel_format_info& info) : info_(info) {}

  HRESULT GetComponentType(WICComponentType* type) override {
    if (type == nullptr) return E_INVALIDARG;
    *type = WICPixelFormat;
    return S_OK;
  }
  HRESULT GetCLSID(CLSID* clsid) override {
    if (clsid == nullptr) return E_INVALIDARG;
    *clsid = *info_.guid;  // a pixel format is its own class identifier
    return S_OK;
  }
  HRESULT GetFormatGUID(GUID* format) override {
    if (format == nullptr) return E_INVALIDARG;
    *format = *info_.guid;
    return S_OK;
  }
  HRESULT GetBitsPerPixel(UINT* bits) override {
    if (bits == nullptr) return E_INVALIDARG;
    *bits = info_.bits_per_pixel;
    return S_OK;
  }
  HRESULT GetChannelCount(UINT* channels) override {
    if (channels == nullptr) return E_INVALIDARG;
    *channels = info_.channel_count;
    return S_OK;
  }

 protected:
  bool query_self(REFIID riid, void*& found) override {
    return unknown_impl::query_self(riid, found) || answer<IWICComponentInfo>(riid, found);
  }

 private:
  const pixel_format_info& info_;
};

}  // namespace

HRESULT create_component_info(const GUID& component, IWICComponentInfo** info) {
  if (info == nullptr) return E_INVALIDARG;
  *info = nullptr;
  const pixel_format_info* format = find_pixel_format(component);
  if (format == nullptr || format->guid == nullptr) return WINCODEC_ERR_COMPONENTNOTFOUND;
  return com::guarded([&]() -> HRESULT {
    *info = new pixel_format_info_object(*format);
    return S_OK;
  });
}

}  // namespace platform::imaging
