/*
 * Looks up separator tokens by id in a table and parses unsigned numbers with wcstoul.
 */
#include "tavrenso/system/console.h"

#include "platform/crt.h"

namespace tavrenso {

const separator_record_t separator_table[5] = {
    {0, 1, {'\n', 0, 0, 0}, {L'\n', 0, 0, 0}},
    {1, 1, {'\t', 0, 0, 0}, {L'\t', 0, 0, 0}},
    {2, 2, {' ', ' ', 0, 0}, {L' ', L' ', 0, 0}},
    {3, 1, {':', 0, 0, 0}, {L':', 0, 0, 0}},
    {4, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
};

std::uint32_t separator_text(std::uint32_t id, const wchar_t** text) {
  if (text == nullptr) return 0;
  // Ids 4 and above read the end record, whose length of 0 gives a result of 0. For example, id 2
  // gives two spaces and length 2.
  const separator_record_t& record = separator_table[id < 4 ? id : 4];
  if (record.length == 0) return 0;
  *text = record.wide;
  return static_cast<std::uint32_t>(record.length);
}

std::uint32_t parse_unsigned(const wchar_t* first, const wchar_t* /*last*/, std::uint32_t fallback,
                             std::int32_t base) {
  if (first == nullptr) return fallback;
  wchar_t* end = nullptr;
  const unsigned long value = crt::wcstoul(first, &end, base);
  // end == first means no digits were read; for example, "x12" gives the fallback.
  if (end == first) return fallback;
  return static_cast<std::uint32_t>(value);
}

}  // namespace tavrenso
