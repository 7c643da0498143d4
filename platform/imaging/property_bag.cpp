// The encoder options bag: the named options a container format knows, each
// with its one VARIANT type.
#include <cmath>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>

#include "imaging/objects.h"

namespace platform::imaging {
namespace {

// The dwType given to every PROPBAG2 this file fills in, both in GetPropertyInfo answers and in
// the one-entry query that read_option sends.
constexpr DWORD PROPBAG2_TYPE_DATA = 1;

// One known option: the container it belongs to, its name (matched case-sensitively with wcscmp),
// and the one VARIANT type that Write accepts for it.
struct option_def {
  const GUID* container;
  const wchar_t* name;
  VARTYPE vt;
};

// Every option an encoder of this layer reads.
const option_def option_defs[] = {
    {&GUID_ContainerFormatBmp, L"EnableV5Header32bppBGRA", VT_BOOL},
    {&GUID_ContainerFormatJpeg, L"ImageQuality", VT_R4},
    {&GUID_ContainerFormatTiff, L"TiffCompressionMethod", VT_UI1},
    {&GUID_ContainerFormatPng, L"InterlaceOption", VT_BOOL},
    {&GUID_ContainerFormatPng, L"FilterOption", VT_UI1},
};

// Highest value of the enumerated byte options (compression methods,
// filters); values above it are refused rather than passed to the codec.
constexpr std::uint8_t max_tiff_compression = 7;
constexpr std::uint8_t max_png_filter = 6;

// Expects a value that already has its option's type. ImageQuality must be a finite float from 0
// to 1, so NaN fails. The two byte options must not exceed their maximum. The boolean options
// always pass.
bool in_range(const wchar_t* name, const VARIANT& v) {
  if (std::wcscmp(name, L"ImageQuality") == 0) return std::isfinite(v.fltVal) && v.fltVal >= 0 && v.fltVal <= 1;
  if (std::wcscmp(name, L"TiffCompressionMethod") == 0) return v.bVal <= max_tiff_compression;
  if (std::wcscmp(name, L"FilterOption") == 0) return v.bVal <= max_png_filter;
  return true;
}

// ImageQuality starts at the jpeg_quality of a default-built encode_options, so a new bag and
// read_encode_options begin from the same quality. Booleans start false and byte options start at
// 0.
VARIANT default_value(VARTYPE vt, const wchar_t* name) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  encode_options defaults;
  if (std::wcscmp(name, L"ImageQuality") == 0) v.fltVal = defaults.jpeg_quality;
  else if (vt == VT_BOOL) v.boolVal = VARIANT_FALSE;
  else v.bVal = 0;
  return v;
}

class option_bag final : public com::unknown_impl<IPropertyBag2> {
 public:
  // Keeps only this container's options, in table order. A container missing from the table gets
  // an empty bag that finds nothing.
  explicit option_bag(const GUID& container) {
    for (const option_def& s : option_defs)
      if (*s.container == container) entries_.push_back({&s, default_value(s.vt, s.name)});
  }

  // The type in bag[i] is not consulted. A name that is not found gives an empty VARIANT and
  // PROPERTYNOTFOUND in results[i], and the loop goes on. The call returns the first failure it
  // saw. With count 0 no pointer is checked.
  HRESULT Read(ULONG count, PROPBAG2* bag, void*, VARIANT* values, HRESULT* results) override {
    if (count == 0) return S_OK;
    if (bag == nullptr || values == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    HRESULT first = S_OK;
    for (ULONG i = 0; i < count; ++i) {
      HRESULT hr = WINCODEC_ERR_PROPERTYNOTFOUND;
      VariantInit(&values[i]);
      if (entry* e = find(bag[i].pstrName)) {
        values[i] = e->value;
        hr = S_OK;
      }
      if (results) results[i] = hr;
      if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    }
    return first;
  }

  // The first unknown name, wrong type or out-of-range value ends the call, and values written
  // before it stay written. Types must match exactly: a VT_R8 quality is refused, not converted.
  HRESULT Write(ULONG count, PROPBAG2* bag, VARIANT* values) override {
    if (count == 0) return S_OK;
    if (bag == nullptr || values == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    for (ULONG i = 0; i < count; ++i) {
      entry* e = find(bag[i].pstrName);
      if (e == nullptr) return WINCODEC_ERR_PROPERTYNOTFOUND;
      if (values[i].vt != e->def->vt) return WINCODEC_ERR_PROPERTYUNEXPECTEDTYPE;
      if (!in_range(e->def->name, values[i])) return WINCODEC_ERR_VALUEOUTOFRANGE;
      e->value = values[i];
    }
    return S_OK;
  }

  HRESULT CountProperties(ULONG* count) override {
    if (count == nullptr) return E_INVALIDARG;
    *count = static_cast<ULONG>(entries_.size());
    return S_OK;
  }

  HRESULT GetPropertyInfo(ULONG first, ULONG count, PROPBAG2* bag, ULONG* found) override {
    if (bag == nullptr || found == nullptr) return E_INVALIDARG;
    *found = 0;
    // The subtraction form keeps first + count from overflowing. For example, a two-entry bag
    // accepts first 1 with count 1 but refuses first 1 with count 2.
    if (first >= entries_.size() || count > entries_.size() - first) return WINCODEC_ERR_VALUEOUTOFRANGE;
    for (ULONG i = 0; i < count; ++i) {
      const option_def& s = *entries_[first + i].def;
      const std::size_t bytes = (std::wcslen(s.name) + 1) * sizeof(wchar_t);
      auto* name = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
      // Frees the names already handed out, so on failure the caller owns nothing and found stays
      // 0.
      if (name == nullptr) {
        for (ULONG j = 0; j < i; ++j) CoTaskMemFree(bag[j].pstrName);
        return E_OUTOFMEMORY;
      }
      std::memcpy(name, s.name, bytes);
      bag[i] = PROPBAG2{};
      bag[i].dwType = PROPBAG2_TYPE_DATA;
      bag[i].vt = s.vt;
      bag[i].pstrName = name;  // the caller frees it with CoTaskMemFree
    }
    *found = count;
    return S_OK;
  }

 private:
  struct entry {
    const option_def* def;
    VARIANT value;
  };
  entry* find(const wchar_t* name) {
    // A null name matches nothing, so Read reports it as not found and Write refuses it.
    if (name == nullptr) return nullptr;
    for (entry& e : entries_)
      if (std::wcscmp(e.def->name, name) == 0) return &e;
    return nullptr;
  }

  std::mutex mutex_;
  std::vector<entry> entries_;
};

// Reads one named option from any bag; false when the bag lacks it.
bool read_option(IPropertyBag2* bag, const wchar_t* name, VARTYPE vt, VARIANT& out) {
  PROPBAG2 prop{};
  prop.dwType = PROPBAG2_TYPE_DATA;
  prop.vt = vt;
  prop.pstrName = const_cast<wchar_t*>(name);
  HRESULT result = S_OK;
  VariantInit(&out);
  // The call's result and the entry's result must both succeed. A bag that answers with a
  // different type from the one asked is treated as lacking the option, and its value is cleared.
  if (FAILED(bag->Read(1, &prop, nullptr, &out, &result)) || FAILED(result)) return false;
  if (out.vt != vt) {
    VariantClear(&out);
    return false;
  }
  return true;
}

}  // namespace

HRESULT create_encoder_options(const GUID& container, IPropertyBag2** bag) {
  *bag = nullptr;
  return com::guarded([&]() -> HRESULT {
    *bag = new option_bag(container);
    return S_OK;
  });
}

HRESULT read_encode_options(IPropertyBag2* bag, const GUID& container, encode_options& options) {
  // Options the bag lacks, and every option when the bag is null, keep their defaults. A value out
  // of range fails the whole call rather than being clamped.
  options = encode_options{};
  if (bag == nullptr) return S_OK;
  for (const option_def& s : option_defs) {
    if (*s.container != container) continue;
    VARIANT v;
    if (!read_option(bag, s.name, s.vt, v)) continue;
    if (!in_range(s.name, v)) return WINCODEC_ERR_VALUEOUTOFRANGE;
    if (std::wcscmp(s.name, L"EnableV5Header32bppBGRA") == 0) options.bmp_v5_header = v.boolVal != VARIANT_FALSE;
    else if (std::wcscmp(s.name, L"ImageQuality") == 0) options.jpeg_quality = v.fltVal;
    else if (std::wcscmp(s.name, L"TiffCompressionMethod") == 0) options.tiff_compression = v.bVal;
    else if (std::wcscmp(s.name, L"InterlaceOption") == 0) options.png_interlace = v.boolVal != VARIANT_FALSE;
    else if (std::wcscmp(s.name, L"FilterOption") == 0) options.png_filter = v.bVal;
  }
  return S_OK;
}

}  // namespace platform::imaging
