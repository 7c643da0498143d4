/*
 * Checks crt::wcstoul against a table giving, for each text and base, the expected value and how
 * far the end pointer must move. A second test checks errno for overflow and for a bad base. The
 * expected values keep unsigned long results within 32 bits.
 */
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "platform/crt.h"

namespace {

struct number_case {
  std::wstring text;
  int base;
  unsigned long value;
  std::size_t consumed;
};

// Overflow saturates at 4294967295 but still consumes every digit. A leading minus negates modulo
// 2^32, so "-1" gives 4294967295 and "-4294967295" gives 1. Input with no digits leaves the end at
// the start.
TEST(Wcstoul, GivesThe32BitResults) {
  const number_case cases[] = {
      {L"42", 10, 42, 2},
      {L"007", 10, 7, 3},
      {L"4294967295", 10, 4294967295ul, 10},
      {L"4294967296", 10, 4294967295ul, 10},
      {L"99999999999999999999999", 10, 4294967295ul, 23},
      {L"", 10, 0, 0},
      {L"x1", 10, 0, 0},
      {L"12x", 10, 12, 2},
      {L"-1", 10, 4294967295ul, 2},
      {L"-4294967295", 10, 1, 11},
      {L"-4294967296", 10, 4294967295ul, 11},
      {L"  \t+17 ", 10, 17, 6},
      {L"   ", 10, 0, 0},
      {L"-", 10, 0, 0},
      {L"\u0663", 10, 0, 0},  // Arabic-Indic three: not a digit here
      {L"ff", 16, 255, 2},
      {L"0x1A", 16, 26, 4},
      {L"0x1A", 0, 26, 4},
      {L"017", 0, 15, 3},
      {L"0xg", 16, 0, 1},
      {L"z", 36, 35, 1},
  };
  for (const number_case& c : cases) {
    wchar_t* end = nullptr;
    EXPECT_EQ(crt::wcstoul(c.text.c_str(), &end, c.base), c.value) << c.text.size();
    // For "0xg" in base 16 only the "0" is parsed, so the end sits one character in.
    EXPECT_EQ(static_cast<std::size_t>(end - c.text.c_str()), c.consumed);
  }
}

// errno is cleared before each call because the largest in-range value must leave it at zero. A
// null end pointer is accepted. Base 1 returns 0, leaves the end at the text and sets EINVAL.
TEST(Wcstoul, ReportsRangeAndBadBase) {
  errno = 0;
  EXPECT_EQ(crt::wcstoul(L"4294967296", nullptr, 10), 4294967295ul);
  EXPECT_EQ(errno, ERANGE);
  errno = 0;
  EXPECT_EQ(crt::wcstoul(L"4294967295", nullptr, 10), 4294967295ul);
  EXPECT_EQ(errno, 0);
  wchar_t* end = nullptr;
  const wchar_t* text = L"12";
  EXPECT_EQ(crt::wcstoul(text, &end, 1), 0ul);
  EXPECT_EQ(end, text);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
