// Component information: pixel formats only (bits per pixel, channels).
#include "imaging/objects.h"
#include "imaging/pixels/pixel_formats.h"

namespace platform::imaging {
namespace {

// Hands one value out through a caller's pointer.
template <class T, class V>
HRESULT give(T* out, const V& value) {
  // A null pointer writes nothing and returns E_INVALIDARG.
  if (out == nullptr) return E_INVALIDARG;
  *out = value;
  return S_OK;
}

// Holds a reference to the table entry, not a copy, so the entry that find_pixel_format returned
// must outlive the object.
class pixel_format_info_object final : public com::unknown_impl<IWICPixelFormatInfo> {
 public:
  explicit pixel_format_info_object(const pixel_format_info& info) : info_(info) {}

  HRESULT GetComponentType(WICComponentType* type) override { return give(type, WICPixelFormat); }
  // A pixel format is its own class identifier.
  HRESULT GetCLSID(CLSID* clsid) override { return give(clsid, *info_.guid); }
  HRESULT GetFormatGUID(GUID* format) override { return give(format, *info_.guid); }
  HRESULT GetBitsPerPixel(UINT* bits) override { return give(bits, info_.bits_per_pixel); }
  HRESULT GetChannelCount(UINT* channels) override { return give(channels, info_.channel_count); }

 protected:
  bool query_self(REFIID riid, void*& found) override {
    // Also answers IWICComponentInfo, the interface that create_component_info hands out.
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
  // Entries without a guid are refused because GetCLSID and GetFormatGUID dereference it.
  if (format == nullptr || format->guid == nullptr) return WINCODEC_ERR_COMPONENTNOTFOUND;
  // *info was nulled above, so it stays null on any failure.
  return com::guarded([&]() -> HRESULT {
    *info = new pixel_format_info_object(*format);
    return S_OK;
  });
}

}  // namespace platform::imaging
