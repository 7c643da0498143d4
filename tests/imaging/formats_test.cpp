// Pixel-format and image-type tables, palette and container choices, the
// encoder option setter.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <locale>
#include <string>

#include "platform/imaging.h"
#include "tavrenso/imaging/formats.h"
#include "tavrenso/imaging/mismatch_no_case.h"
#include "tavrenso/system/error.h"
#include "tavrenso/system/path.h"

namespace {

using namespace tavrenso::_win;

// Compares the two GUIDs byte by byte, so GUIDs stored in separate objects count as equal whenever
// their contents match.
bool same_guid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// Each row is checked both ways: the number must give the GUID, and the GUID must give the number
// back, so these fourteen pairs map one to one.
TEST(PixelFormatTable, NumbersAndGuidsMapBothWays) {
  const struct {
    pixel_format_t id;
    const GUID* guid;
  } table[] = {
      {0x20, &GUID_WICPixelFormat1bppIndexed},    {0x22, &GUID_WICPixelFormat4bppIndexed},
      {0x23, &GUID_WICPixelFormat8bppIndexed},    {0x584, &GUID_WICPixelFormat16bppBGR555},
      {0x684, &GUID_WICPixelFormat16bppBGR565},   {0x85, &GUID_WICPixelFormat24bppBGR},
      {0x86, &GUID_WICPixelFormat32bppBGR},       {0x186, &GUID_WICPixelFormat32bppBGRA},
      {0x218A, &GUID_WICPixelFormat64bppBGRAFixedPoint}, {0x43, &GUID_WICPixelFormat8bppGray},
      {0xA6, &GUID_WICPixelFormat32bppCMYK},      {0x65, &GUID_WICPixelFormat24bppRGB},
      {0x166, &GUID_WICPixelFormat32bppRGBA},     {0x66, &GUID_WICPixelFormat32bppRGB},
  };
  for (const auto& row : table) {
    // Tags any failure inside the loop with the row's number, so the failing row can be told
    // apart.
    SCOPED_TRACE(row.id);
    EXPECT_TRUE(same_guid(_GetPixelFormatGUID(row.id), *row.guid));
    EXPECT_EQ(_GetPixelFormatId(*row.guid), row.id);
  }
}

// None of these numbers is in the table above, including zero and -1, so each call must throw
// win_os_error with the fixed text.
TEST(PixelFormatTable, UnknownNumberThrows) {
  for (pixel_format_t id : {0, -1, 0x88, 0x21}) {
    SCOPED_TRACE(id);
    try {
      _GetPixelFormatGUID(id);
      // This line is reached only if the lookup returned instead of throwing.
      ADD_FAILURE() << "no exception";
    } catch (const tavrenso::win_os_error& e) {
      EXPECT_STREQ(e.what(), "pixel format not supported");
    }
  }
}

// The reverse lookup answers -1 instead of throwing; PBGRA and 2bppIndexed are both absent from
// the table above.
TEST(PixelFormatTable, UnknownGuidGivesMinusOne) {
  EXPECT_EQ(_GetPixelFormatId(GUID_WICPixelFormat32bppPBGRA), -1);
  // The end record's DontCare is not searched.
  EXPECT_EQ(_GetPixelFormatId(GUID_WICPixelFormatDontCare), -1);
  EXPECT_EQ(_GetPixelFormatId(GUID_WICPixelFormat2bppIndexed), -1);
}

// Fixed palettes come only from 1, 2, 4 or 8 bits with palette choice 0. Any nonzero choice at 8
// bits, deeper formats, and depths such as 0 or 3 all give Custom.
TEST(PaletteType, ByBitsAndPaletteChoice) {
  const struct {
    std::uint32_t bits, palette;
    WICBitmapPaletteType expected;
  } table[] = {
      {1, 0, WICBitmapPaletteTypeFixedBW},      {2, 0, WICBitmapPaletteTypeFixedGray4},
      {4, 0, WICBitmapPaletteTypeFixedGray16},  {8, 0, WICBitmapPaletteTypeFixedHalftone256},
      {8, 1, WICBitmapPaletteTypeCustom},       {8, 7, WICBitmapPaletteTypeCustom},
      {24, 0, WICBitmapPaletteTypeCustom},      {32, 0, WICBitmapPaletteTypeCustom},
      {0, 0, WICBitmapPaletteTypeCustom},       {3, 0, WICBitmapPaletteTypeCustom},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(::testing::Message() << row.bits << "/" << row.palette);
    EXPECT_EQ(_GetPaletteType(row.bits, row.palette), row.expected);
  }
}

// The mode argument has no effect: every value, including the largest, gives HighQualityCubic.
TEST(InterpolationMode, AlwaysHighQualityCubic) {
  for (std::uint32_t mode : {0u, 1u, 3u, 0xFFFFFFFFu})
    EXPECT_EQ(_GetInterpolationMode(mode), WICBitmapInterpolationModeHighQualityCubic);
}

// Types 3 and 4 give JPEG, 5 gives PNG and 6 gives TIFF. Types 0 to 2, 7 and out-of-range values
// such as 0xF001 or -5 fall back to BMP.
TEST(ContainerFormat, ByImageType) {
  const struct {
    image_type_t type;
    const GUID* expected;
  } table[] = {
      {0, &GUID_ContainerFormatBmp},     {1, &GUID_ContainerFormatBmp},  {2, &GUID_ContainerFormatBmp},
      {3, &GUID_ContainerFormatJpeg},    {4, &GUID_ContainerFormatJpeg}, {5, &GUID_ContainerFormatPng},
      {6, &GUID_ContainerFormatTiff},    {7, &GUID_ContainerFormatBmp},  {0xF001, &GUID_ContainerFormatBmp},
      {-5, &GUID_ContainerFormatBmp},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.type);
    EXPECT_TRUE(same_guid(_GetContainerFormat(row.type), *row.expected));
  }
}

// The extension must match a known one whole, in any case. A directory named .png, .pngx, .pn,
// .tif, an empty path, a trailing dot and a name with a second dot (x.tar.png) all give 0.
TEST(ImageType, ByExtensionIgnoringCase) {
  const struct {
    const wchar_t* path;
    image_type_t expected;
  } table[] = {
      {L"C:\\icons\\A.PNG", 5}, {L"x.Jpeg", 3},      {L"x.jpg", 4},         {L"x.BMP", 2},
      {L"x.tiff", 6},           {L"x.tif", 0},       {L"C:\\dir.png\\name", 0}, {L"x.tar.png", 0},
      {L"x.pngx", 0},           {L"x.pn", 0},        {L"", 0},              {L"x.", 0},
  };
  for (const auto& row : table) {
    // Each wchar_t is narrowed to a char only for the trace message; the test paths are plain
    // ASCII.
    SCOPED_TRACE(::testing::Message() << std::string(row.path, row.path + std::wcslen(row.path)));
    EXPECT_EQ(_GetImageType(tavrenso::wpath_t(row.path)), row.expected);
  }
}

// The expectations assume that row 3 of image_type_table holds the PNG extension and row 1 holds
// .jpeg.
TEST(SearchFileExt, ComparesWholeExtensionWithoutCase) {
  const search_file_ext_t<wchar_t> png(L".PnG");
  EXPECT_TRUE(png(image_type_table[3]));
  EXPECT_FALSE(png(image_type_table[0]));
  const search_file_ext_t<wchar_t> jpe(L".jpe");
  EXPECT_FALSE(jpe(image_type_table[1]));  // a prefix of .jpeg is no match
}

// Uses the classic "C" locale's wide ctype facet for case folding. ".Png" against ".pNG" runs to
// both ends, while ".pXg" stops at index 2, where 'n' meets 'X'.
TEST(MismatchNoCase, StopsAtFirstDifferentLetter) {
  const std::locale c("C");
  const auto& facet = std::use_facet<std::ctype<wchar_t>>(c);
  const std::wstring a = L".Png", b = L".pNG";
  auto r = mismatch_no_case(a.begin(), a.end(), b.begin(), facet);
  EXPECT_EQ(r.first, a.end());
  EXPECT_EQ(r.second, b.end());
  const std::wstring d = L".pXg";
  r = mismatch_no_case(a.begin(), a.end(), d.begin(), facet);
  EXPECT_EQ(r.first - a.begin(), 2);
  EXPECT_EQ(r.second - d.begin(), 2);
}

// Records what Write was given.
struct recording_bag : IPropertyBag2 {
  // These fields keep the last Write call: how often Write ran, its count, the PROPBAG2 record,
  // the name copied into a wstring and the VARIANT. answer is what Write returns.
  int writes = 0;
  ULONG count = 0;
  std::wstring name;
  PROPBAG2 record = {};
  VARIANT value = {};
  HRESULT answer = S_OK;
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Reference counting is a constant 1 and nothing is ever deleted, because each bag lives on a
  // test's stack.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // Only Write is expected to be called; every other member answers E_NOTIMPL.
  HRESULT Read(ULONG, PROPBAG2*, void*, VARIANT*, HRESULT*) override { return E_NOTIMPL; }
  HRESULT Write(ULONG n, PROPBAG2* bag, VARIANT* values) override {
    ++writes;
    count = n;
    record = *bag;
    // A null name is recorded as an empty string, so the comparison below stays well defined.
    name = bag->pstrName ? bag->pstrName : L"";
    value = *values;
    return answer;
  }
  HRESULT CountProperties(ULONG*) override { return E_NOTIMPL; }
  HRESULT GetPropertyInfo(ULONG, ULONG, PROPBAG2*, ULONG*) override { return E_NOTIMPL; }
};

// Any nonzero byte, including 0x80, must give VARIANT_TRUE, and zero gives VARIANT_FALSE. Every
// call writes one property with its type, vt and hint left at zero.
TEST(EnableV5HeaderOption, WritesOneBooleanFromTheCookieByte) {
  for (char byte : {char(1), char(0), char(0x80)}) {
    SCOPED_TRACE(int(byte));
    recording_bag bag;
    EXPECT_EQ(enable_v5_header_option(&bag, &byte), S_OK);
    EXPECT_EQ(bag.writes, 1);
    EXPECT_EQ(bag.count, 1u);
    EXPECT_EQ(bag.name, L"EnableV5Header32bppBGRA");
    EXPECT_EQ(bag.record.dwType, 0u);
    EXPECT_EQ(bag.record.vt, 0);
    EXPECT_EQ(bag.record.dwHint, 0u);
    EXPECT_EQ(bag.value.vt, VT_BOOL);
    EXPECT_EQ(bag.value.boolVal, byte != 0 ? VARIANT_TRUE : VARIANT_FALSE);
  }
}

// Either null argument returns E_FAIL before Write is reached, so writes stays 0.
TEST(EnableV5HeaderOption, MissingBagOrCookieFailsWithoutWriting) {
  recording_bag bag;
  const char byte = 1;
  EXPECT_EQ(enable_v5_header_option(&bag, nullptr), E_FAIL);
  EXPECT_EQ(enable_v5_header_option(nullptr, &byte), E_FAIL);
  EXPECT_EQ(bag.writes, 0);
}

// A failing HRESULT from Write is returned unchanged.
TEST(EnableV5HeaderOption, PassesTheBagsAnswerOn) {
  recording_bag bag;
  bag.answer = WINCODEC_ERR_PROPERTYNOTFOUND;
  const char byte = 0;
  EXPECT_EQ(enable_v5_header_option(&bag, &byte), WINCODEC_ERR_PROPERTYNOTFOUND);
}

// The null factory is caught by the check itself, which throws with its text instead of returning
// an error code.
TEST(ComponentInfo, NullFactoryFailsWithItsText) {
  try {
    _GetWICComponentInfo<IWICPixelFormatInfo>(nullptr, GUID_WICPixelFormat32bppBGRA, WICPixelFormat);
    ADD_FAILURE() << "no exception";
  } catch (const tavrenso::win_os_error& e) {
    EXPECT_STREQ(e.what(), "'_GetWICComponentInfo<_Interface>' failed while: (fac != 0) == false");
  }
}

}  // namespace
