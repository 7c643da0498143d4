// The encoder options bag that comes with a new frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/unknown_impl.h"
#include "platform/imaging.h"

namespace {

using platform::com::ref;

// Each test gets an apartment-threaded COM setup, a WIC factory and an empty memory stream to
// encode into. A failed ASSERT in SetUp makes gtest skip the test body. TearDown drops the factory
// before CoUninitialize.
class EncoderPropertyBag : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                               reinterpret_cast<void**>(factory.put())),
              S_OK);
    ASSERT_EQ(CreateStreamOnMemory(nullptr, 0, stream.put()), S_OK);
  }
  void TearDown() override {
    factory.reset();
    CoUninitialize();
  }
  // The options bag of a new frame of a container format.
  ref<IPropertyBag2> bag_for(const GUID& container) {
    // bag_for makes an encoder for the container, initializes it without cache on the shared
    // fixture stream (used again by each later call in the same test) and returns the options bag
    // of a new frame. It returns an empty ref when the encoder cannot be created, which callers
    // catch with ASSERT_TRUE. The frame ref is released on return, yet the bag must stay usable.
    ref<IWICBitmapEncoder> encoder;
    EXPECT_EQ(factory->CreateEncoder(container, nullptr, encoder.put()), S_OK);
    if (!encoder) return {};
    EXPECT_EQ(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), S_OK);
    ref<IWICBitmapFrameEncode> frame;
    ref<IPropertyBag2> bag;
    EXPECT_EQ(encoder->CreateNewFrame(frame.put(), bag.put()), S_OK);
    return bag;
  }
  static HRESULT write(IPropertyBag2* bag, const wchar_t* name, VARIANT v) {
    // The zeroed PROPBAG2 carries only the name. The cast drops const because pstrName is a
    // non-const field.
    PROPBAG2 prop{};
    prop.pstrName = const_cast<wchar_t*>(name);
    return bag->Write(1, &prop, &v);
  }
  // Checks that the call's return value equals the per-property result. result starts as E_FAIL,
  // so a result that is never set does not pass as success.
  static HRESULT read(IPropertyBag2* bag, const wchar_t* name, VARIANT& v) {
    PROPBAG2 prop{};
    prop.pstrName = const_cast<wchar_t*>(name);
    HRESULT result = E_FAIL;
    HRESULT hr = bag->Read(1, &prop, nullptr, &v, &result);
    EXPECT_EQ(hr, result);
    return hr;
  }
  // Gives a VARIANT with only vt set, the value fields left as VariantInit made them.
  static VARIANT make(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
  }

  ref<IWICImagingFactory> factory;
  ref<IStream> stream;
};

TEST_F(EncoderPropertyBag, EachFormatKnowsItsOwnOptions) {
  struct known {
    const GUID* container;
    std::vector<std::wstring> names;
    std::vector<VARTYPE> types;
  };
  const known formats[] = {
      {&GUID_ContainerFormatBmp, {L"EnableV5Header32bppBGRA"}, {VT_BOOL}},
      {&GUID_ContainerFormatJpeg, {L"ImageQuality"}, {VT_R4}},
      {&GUID_ContainerFormatTiff, {L"TiffCompressionMethod"}, {VT_UI1}},
      {&GUID_ContainerFormatPng, {L"InterlaceOption", L"FilterOption"}, {VT_BOOL, VT_UI1}},
  };
  // Each format's bag must list exactly its own options, in order and with their types. The names
  // from GetPropertyInfo are task memory that the caller frees. Asking for info starting at index
  // count is out of range.
  for (const known& f : formats) {
    ref<IPropertyBag2> bag = bag_for(*f.container);
    ASSERT_TRUE(bag);
    ULONG count = 0;
    ASSERT_EQ(bag->CountProperties(&count), S_OK);
    ASSERT_EQ(count, f.names.size());
    std::vector<PROPBAG2> info(count);
    ULONG found = 0;
    ASSERT_EQ(bag->GetPropertyInfo(0, count, info.data(), &found), S_OK);
    ASSERT_EQ(found, count);
    for (ULONG i = 0; i < count; ++i) {
      EXPECT_EQ(info[i].pstrName, f.names[i]);
      EXPECT_EQ(info[i].vt, f.types[i]);
      CoTaskMemFree(info[i].pstrName);
    }
    EXPECT_EQ(bag->GetPropertyInfo(count, 1, info.data(), &found), WINCODEC_ERR_VALUEOUTOFRANGE);
    // Another format's option is not known here.
    VARIANT v = make(VT_R4);
    v.fltVal = 0.5f;
    // JPEG is skipped because ImageQuality is its own option.
    if (*f.container != GUID_ContainerFormatJpeg) {
      EXPECT_EQ(write(bag.get(), L"ImageQuality", v), WINCODEC_ERR_PROPERTYNOTFOUND);
    }
  }
}

TEST_F(EncoderPropertyBag, WriteChecksNameTypeAndRange) {
  ref<IPropertyBag2> bmp = bag_for(GUID_ContainerFormatBmp);
  ASSERT_TRUE(bmp);
  VARIANT v = make(VT_BOOL);
  v.boolVal = VARIANT_TRUE;
  EXPECT_EQ(write(bmp.get(), L"EnableV5Header32bppBGRA", v), S_OK);
  // back starts as VT_EMPTY, so a successful Read must fill in both the type and the value.
  VARIANT back = make(VT_EMPTY);
  ASSERT_EQ(read(bmp.get(), L"EnableV5Header32bppBGRA", back), S_OK);
  EXPECT_EQ(back.vt, VT_BOOL);
  EXPECT_EQ(back.boolVal, VARIANT_TRUE);

  EXPECT_EQ(write(bmp.get(), L"NoSuchOption", v), WINCODEC_ERR_PROPERTYNOTFOUND);
  EXPECT_EQ(write(bmp.get(), L"enablev5header32bppbgra", v), WINCODEC_ERR_PROPERTYNOTFOUND);
  VARIANT wrong = make(VT_I4);
  wrong.lVal = 1;
  EXPECT_EQ(write(bmp.get(), L"EnableV5Header32bppBGRA", wrong), WINCODEC_ERR_PROPERTYUNEXPECTEDTYPE);
  // Reading an unknown name fails with the same code as writing one.
  EXPECT_EQ(read(bmp.get(), L"NoSuchOption", back), WINCODEC_ERR_PROPERTYNOTFOUND);

  ref<IPropertyBag2> jpeg = bag_for(GUID_ContainerFormatJpeg);
  ASSERT_TRUE(jpeg);
  VARIANT q = make(VT_R4);
  for (float bad : {-0.1f, 1.5f}) {
    q.fltVal = bad;
    EXPECT_EQ(write(jpeg.get(), L"ImageQuality", q), WINCODEC_ERR_VALUEOUTOFRANGE) << bad;
  }
  q.fltVal = 0.25f;
  EXPECT_EQ(write(jpeg.get(), L"ImageQuality", q), S_OK);
  ASSERT_EQ(read(jpeg.get(), L"ImageQuality", back), S_OK);
  EXPECT_FLOAT_EQ(back.fltVal, 0.25f);

  ref<IPropertyBag2> png = bag_for(GUID_ContainerFormatPng);
  ASSERT_TRUE(png);
  VARIANT filter = make(VT_UI1);
  filter.bVal = 200;
  EXPECT_EQ(write(png.get(), L"FilterOption", filter), WINCODEC_ERR_VALUEOUTOFRANGE);
  filter.bVal = 1;
  EXPECT_EQ(write(png.get(), L"FilterOption", filter), S_OK);
}

// A bag that nothing has written to reads its default, so the BMP option comes back as VT_BOOL
// false.
TEST_F(EncoderPropertyBag, FreshBagHoldsDefaults) {
  ref<IPropertyBag2> bmp = bag_for(GUID_ContainerFormatBmp);
  ASSERT_TRUE(bmp);
  VARIANT v = make(VT_EMPTY);
  ASSERT_EQ(read(bmp.get(), L"EnableV5Header32bppBGRA", v), S_OK);
  EXPECT_EQ(v.vt, VT_BOOL);
  EXPECT_EQ(v.boolVal, VARIANT_FALSE);
}

}  // namespace
