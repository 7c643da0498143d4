/*
 * Tests make_locale and prepare_console: the exact bytes the console probe prints, facets that do
 * not depend on the locale name, classification of wide characters, and the codecvt that escapes
 * raw bytes. The console check runs in a child process started through run_probe.
 */
#include <locale>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "kernel_test_support.h"
#include "platform/locale.h"

namespace {

// Each character is printed as UTF-8. 1234567 has no grouping, 2.5 uses a dot, and 0xDCFF goes out
// as the raw byte 0xFF.
TEST(Locale, ConsoleWritesUtf8WithPlainNumbers) {
  const auto r = kernel_test::run_probe("console", {});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "Gr\xc3\xb6\xc3\x9f" "e 1024\n"
            "1234567 2.5 \xd0\x96\xd1\x83\xd0\xba \xe4\xb8\xad \xf0\x9f\x98\x80\n"
            "raw:\xff\n");
}

// Any name, even a made-up one, yields the very same ctype facet object. Numbers use '.' and no
// grouping for both char and wchar_t, and a null name throws std::runtime_error.
TEST(Locale, AnyNameGivesTheSameFacets) {
  const std::locale de = platform::make_locale("de_DE");
  const std::locale other = platform::make_locale("xx_YY.whatever");
  EXPECT_TRUE(&std::use_facet<std::ctype<wchar_t>>(de) ==
              &std::use_facet<std::ctype<wchar_t>>(other));
  const auto& np = std::use_facet<std::numpunct<wchar_t>>(de);
  EXPECT_EQ(np.decimal_point(), L'.');
  EXPECT_EQ(np.grouping(), "");
  EXPECT_EQ(std::use_facet<std::numpunct<char>>(de).grouping(), "");
  std::wostringstream s;
  s.imbue(de);
  s << 1234567 << L' ' << 0.25;
  EXPECT_EQ(s.str(), L"1234567 0.25");
  EXPECT_THROW(platform::make_locale(nullptr), std::runtime_error);
}

// Letters of non-Latin scripts, the digit U+0663, and Unicode punctuation and spaces all classify
// as such. '_' counts as neither alnum nor a letter.
TEST(Locale, ClassifiesEveryScript) {
  const auto& ct = std::use_facet<std::ctype<wchar_t>>(platform::make_locale("de_DE"));
  for (wchar_t c : std::wstring(L"aZöß\u00C4\u0416\u0436\u4E2D\u3042\u05D0\u0627\u0915\u093F"))
    EXPECT_TRUE(ct.is(std::ctype_base::alpha, c)) << int(c);
  for (wchar_t c : std::wstring(L"09\u0663"))
    EXPECT_TRUE(ct.is(std::ctype_base::digit, c)) << int(c);
  for (wchar_t c : std::wstring(L"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\u00AB\u3001\u20AC"))
    EXPECT_TRUE(ct.is(std::ctype_base::punct, c)) << int(c);
  for (wchar_t c : std::wstring(L" \t\n\u00A0\u3000"))
    EXPECT_TRUE(ct.is(std::ctype_base::space, c)) << int(c);
  for (wchar_t c : std::wstring(L" \t1a.\u00A0"))
    EXPECT_FALSE(ct.is(std::ctype_base::upper, c)) << int(c);
  EXPECT_FALSE(ct.is(std::ctype_base::alnum, L' '));
  EXPECT_FALSE(ct.is(std::ctype_base::alnum, L'_'));
  EXPECT_FALSE(ct.is(std::ctype_base::punct, L'a'));
  EXPECT_TRUE(ct.is(std::ctype_base::upper, L'\u0416'));
  EXPECT_TRUE(ct.is(std::ctype_base::cntrl, L'\x01'));
  EXPECT_EQ(ct.toupper(L'\u0436'), L'\u0416');
  EXPECT_EQ(ct.tolower(L'\u00C4'), L'\u00E4');
  EXPECT_EQ(ct.toupper(L'\u00DF'), L'\u00DF');  // no single capital
  EXPECT_EQ(ct.widen('A'), L'A');
  EXPECT_EQ(ct.narrow(L'\u4E2D', '?'), '?');
  // narrow turns the escape 0xDCFF back into byte 0xFF; other wide characters take the default.
  EXPECT_EQ(ct.narrow(wchar_t(0xDCFF), '?'), '\xff');
}

// in decodes complete sequences and turns a stray byte into U+DCxx. It stops before a cut-off
// sequence and returns partial.
TEST(Locale, ConversionFacetEscapesRawBytes) {
  using cvt = std::codecvt<wchar_t, char, std::mbstate_t>;
  const auto& c = std::use_facet<cvt>(platform::make_locale("de_DE"));
  const std::string bytes = "\xc3\xb6\xff\xe4\xb8";  // ö, a raw byte, a cut-off sequence
  std::mbstate_t state{};
  wchar_t wide[8];
  const char* from_next;
  wchar_t* to_next;
  EXPECT_EQ(c.in(state, bytes.data(), bytes.data() + bytes.size(), from_next, wide, wide + 8,
                 to_next),
            cvt::partial);
  // ö becomes 0xF6 and the stray 0xFF becomes 0xDCFF.
  EXPECT_EQ(std::wstring(wide, to_next), (std::wstring{0xF6, 0xDCFF}));
  EXPECT_EQ(from_next, bytes.data() + 3);  // the cut-off bytes wait for more input

  const std::wstring text = {0xF6, 0xDCFF, 0x1F600};
  char out[16];
  const wchar_t* wnext;
  char* onext;
  // out reverses this: ö takes 2 bytes, 0xDCFF the single byte 0xFF and U+1F600 4 bytes, 7 in all.
  EXPECT_EQ(c.out(state, text.data(), text.data() + text.size(), wnext, out, out + 16, onext),
            cvt::ok);
  EXPECT_EQ(std::string(out, onext), "\xc3\xb6\xff\xf0\x9f\x98\x80");
  // Too little room: stops before a character, never inside one.
  EXPECT_EQ(c.out(state, text.data(), text.data() + text.size(), wnext, out, out + 5, onext),
            cvt::partial);
  // With 5 bytes of room, ö and the raw byte use 3, and the 2 that remain cannot hold the 4-byte
  // emoji.
  EXPECT_EQ(wnext, text.data() + 2);
  EXPECT_EQ(onext, out + 3);
}

}  // namespace
