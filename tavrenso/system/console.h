// Console tokens (the separators every console line is made of) and the
// number parse used on switch values.
#pragma once

#include <cstdint>
#include <ostream>

namespace tavrenso {

struct separator_record_t {
  std::int32_t id;
  std::int32_t length;
  char narrow[4];
  wchar_t wide[4];
};

// newline, tab, indent, colon and the all-zero end record.
extern const separator_record_t separator_table[5];

struct separator_t {
  std::int32_t id;
};

inline constexpr separator_t newline{0};
inline constexpr separator_t tab{1};
inline constexpr separator_t indent{2};
inline constexpr separator_t colon{3};

// Points *text at the token's wide text and returns its length; 0 (text left
// alone) for a null text pointer or an id that names no token.
std::uint32_t separator_text(std::uint32_t id, const wchar_t** text);

// Writes a token with the stream's unformatted write, so width and fill of
// the stream play no part.
inline std::wostream& write_separator(std::wostream& out, const separator_t& token) {
  const wchar_t* text = nullptr;
  const std::uint32_t length = separator_text(static_cast<std::uint32_t>(token.id), &text);
  if (length != 0) out.write(text, static_cast<std::streamsize>(length));
  return out;
}

// Unsigned number at the start of a zero-terminated text (wcstoul rules,
// saturating at 4294967295); fallback when no character could be read.
// last is not used: the text must be zero-terminated.
std::uint32_t parse_unsigned(const wchar_t* first, const wchar_t* last, std::uint32_t fallback,
                             std::int32_t base);

}  // namespace tavrenso
