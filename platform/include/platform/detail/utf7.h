// UTF-7 helpers (RFC 2152) shared by both conversion directions.
#pragma once

#include <array>

namespace platform {
namespace utf7 {

// The base64 digits of shifted runs, in value order.
inline constexpr char base64_digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Tables of the two functions below, by byte.
extern const std::array<signed char, 256> base64_values;
extern const std::array<bool, 128> direct_characters;

// A byte's base64 value, or -1 for a byte that ends a shifted run.
inline int base64_value(unsigned char c) { return base64_values[c]; }

// Characters the writer leaves as themselves, as the Windows encoder does:
// letters, digits, space, TAB, CR, LF, NUL and ' ( ) , - . / : ?
inline bool is_direct(char32_t c) { return c < direct_characters.size() && direct_characters[c]; }

}  // namespace utf7
}  // namespace platform
