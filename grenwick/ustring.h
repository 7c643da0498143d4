// Strings tagged with the encoding of their units. The tag costs nothing at
// run time: a basic_ustring<N> is exactly its standard string.
#pragma once

#include <string>
#include <type_traits>

#include "grenwick/bounded_strlen.h"
#include "grenwick/encoding.h"

namespace grenwick {

// Empty second base of every encoded string; the conversions are free
// functions (grenwick/conversion.h).
class basic_converter {};

namespace _grenwick_intern {
// Ids 1 and 2 hold bytes; ids 3 to 5 hold 16-bit units, never wchar_t
// (32 bits here). Id 5 stores each unit with its two bytes exchanged.
template <encoding_t N>
struct unit_of {
  static_assert(N >= encoding_utf7 && N <= encoding_utf16be, "no string form for this encoding");
  using type = std::conditional_t<(N <= encoding_utf8), char, char16_t>;
};
}  // namespace _grenwick_intern

template <encoding_t N>
class basic_ustring : public std::basic_string<typename _grenwick_intern::unit_of<N>::type>,
                      public basic_converter {
 public:
  using unit_type = typename _grenwick_intern::unit_of<N>::type;
  using string_type = std::basic_string<unit_type>;
  static constexpr encoding_t encoding = N;

  using string_type::string_type;
  basic_ustring() = default;
  basic_ustring(const string_type& s) : string_type(s) {}
  basic_ustring(string_type&& s) noexcept : string_type(std::move(s)) {}

  // A C string is cut at max_c_text bytes, without notice.
  template <typename U = unit_type, typename = std::enable_if_t<std::is_same_v<U, char>>>
  basic_ustring(const char* text) : string_type(text, bounded_strlen(text, max_c_text)) {}
};

using u7string = basic_ustring<encoding_utf7>;
using u8string = basic_ustring<encoding_utf8>;
using u16string = basic_ustring<encoding_utf16>;

}  // namespace grenwick
