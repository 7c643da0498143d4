/*
 * Tests platform::wregex, used through boost::regex_match and regex_search. It checks that
 * [[:alnum:]], [[:alpha:]], [[:punct:]] and \w know letters of any script, that the switch and
 * path patterns work on non-Latin text, and that compiling is unaffected by the global locale.
 */
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "platform/regex.h"

namespace {

// Group 1 is the switch name. Group 2 is a quoted value, inside which a doubled quote stands for
// one quote, and group 3 is an unquoted value of letters, digits and punctuation.
const wchar_t* const kSwitchPattern =
    LR"re([-\/]{1}([[:alnum:]]+)(?:[:]{1}(?:"((?:[^"]|["]{2}?)*)"|([[:alnum:][:punct:]]+)))?)re";
// The first branch matches a drive or a server root in group 1, followed by an optional rest in
// group 2. The second branch, group 3, matches a relative name free of control characters and : *
// ? " < > |.
const wchar_t* const kPathPattern =
    LR"re(^([[:alpha:]]:|[\\]{2}(?:[[:alnum:].?]+\\(?:[[:alpha:]][$:]|UNC\\[[:alnum:]]+\\[[:alpha:]][$:])))(\\[^\x01-\x1F:*?"<>|]*)?$|^([^\x01-\x1F:*?"<>|]+)$)re";

TEST(Wregex, ClassesKnowEveryScript) {
  const platform::wregex alnum(L"[[:alnum:]]+"), alpha(L"[[:alpha:]]+"),
      punct(L"[[:punct:]]+"), word(L"\\w+");
  for (const wchar_t* s : {L"Größe", L"Жук", L"图像", L"नमस्ते", L"ひらがな", L"שלום"}) {
    EXPECT_TRUE(boost::regex_match(std::wstring(s), alpha)) << s;
    EXPECT_TRUE(boost::regex_match(std::wstring(s), word)) << s;
  }
  EXPECT_TRUE(boost::regex_match(std::wstring(L"abc123\u0663"), alnum));
  EXPECT_FALSE(boost::regex_match(std::wstring(L"a b"), alnum));
  EXPECT_FALSE(boost::regex_match(std::wstring(L"a_b"), alnum));
  // Over printable ASCII, punct must match exactly the characters that are neither letters nor
  // digits.
  for (wchar_t c = 0x21; c < 0x7F; ++c) {
    const bool ascii_punct = !((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') ||
                               (c >= L'A' && c <= L'Z'));
    EXPECT_EQ(boost::regex_match(std::wstring(1, c), punct), ascii_punct) << char(c);
  }
  EXPECT_TRUE(boost::regex_match(std::wstring(L"\u00AB\u3001\u2014\u20AC"), punct));
  EXPECT_FALSE(boost::regex_match(std::wstring(L" "), punct));
  EXPECT_FALSE(boost::regex_match(std::wstring(L"\u00A0"), punct));
}

TEST(Wregex, SwitchPatternTakesValuesInAnyScript) {
  const platform::wregex pattern(kSwitchPattern);
  struct switch_case {
    std::wstring text, name, value;
  };
  // An unquoted value stops at the first character outside the class, such as a plain or no-break
  // space.
  const switch_case cases[] = {
      {L"/i:Größe.png", L"i", L"Größe.png"},
      {L"/i:C:\\Bilder\\файл.png", L"i", L"C:\\Bilder\\файл.png"},
      {L"-i:图像/नमस्ते.png", L"i", L"图像/नमस्ते.png"},
      {L"/größe:x", L"größe", L"x"},
      {L"/c:!#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\"", L"c", L"!#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\""},
      {L"/i:a\u00A0b", L"i", L"a"},  // a no-break space ends an unquoted value
      {L"/i:a b", L"i", L"a"},
  };
  for (const switch_case& c : cases) {
    platform::wsmatch m;
    ASSERT_TRUE(boost::regex_search(c.text, m, pattern)) << c.name;
    EXPECT_EQ(m[1].str(), c.name);
    EXPECT_EQ(m[3].str(), c.value) << c.name;
  }
  platform::wsmatch m;
  // The quoted value ends at the last single quote, keeps its doubled quotes as they are, and
  // stops before " /o:x".
  const std::wstring quoted = L"/i:\"Мои фото\\a \"\"b\"\".png\" /o:x";
  ASSERT_TRUE(boost::regex_search(quoted, m, pattern));
  EXPECT_EQ(m[2].str(), L"Мои фото\\a \"\"b\"\".png");
}

TEST(Wregex, PathPatternAcceptsNamesInAnyScript) {
  const platform::wregex pattern(kPathPattern);
  struct path_case {
    std::wstring text;
    bool valid;
    int root_group;  // 1 rooted, 3 relative
  };
  // "my-server" has a hyphen, which the server class lacks, so the string matches only as a
  // relative name in group 3. "C:foo" fails because ':' is barred from relative names and a drive
  // must be followed by a backslash. The lower-case "unc" fails both branches.
  const path_case cases[] = {
      {L"C:\\Bilder\\Größe.png", true, 1},
      {L"Ж:\\x", true, 1},
      {L"\\\\сервер\\C$\\x", true, 1},
      {L"\\\\?\\UNC\\服务器\\D$\\x", true, 1},
      {L"图像\\नमस्ते.png", true, 3},
      {L"\\\\my-server\\C$\\x", true, 3},
      {L"C:foo", false, 0},
      {L"a*b", false, 0},
      {L"a\tb", false, 0},
      {L"\\\\?\\unc\\srv\\D$\\x", false, 0},
  };
  for (const path_case& c : cases) {
    platform::wsmatch m;
    EXPECT_EQ(boost::regex_match(c.text, m, pattern), c.valid) << c.text.size();
    if (c.valid) {
      EXPECT_TRUE(m[c.root_group].matched);
    }
  }
}

// The locale is restored right after compiling, so the checks show that {1,3} kept its bounds
// under a global numpunct with a thousands separator.
TEST(Wregex, IgnoresTheGlobalLocale) {
  // A global locale with digit grouping must not change pattern numbers or classes.
  struct grouping : std::numpunct<wchar_t> {
    wchar_t do_thousands_sep() const override { return L','; }
    std::string do_grouping() const override { return "\3"; }
  };
  const std::locale old = std::locale::global(std::locale(std::locale::classic(), new grouping));
  const platform::wregex counted(L"a{1,3}[[:alpha:]]");
  std::locale::global(old);
  // "aaö" has two a's and a letter. "aaaaö" has four a's, one beyond the bound.
  EXPECT_TRUE(boost::regex_match(std::wstring(L"aaö"), counted));
  EXPECT_FALSE(boost::regex_match(std::wstring(L"aaaaö"), counted));
}

}  // namespace
