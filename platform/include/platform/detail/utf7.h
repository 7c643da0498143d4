// UTF-7 helpers (RFC 2152) shared by both conversion directions.
#pragma once

namespace platform {
namespace utf7 {

// The base64 digits of shifted runs, in value order.
extern const char base64_digits[65];

// A byte's base64 value, or -1 for a byte that ends a shifted run.
int base64_value(unsigned char c);

// Characters the writer leaves as themselves, as the Windows encoder does:
// letters, digits, space, TAB, CR, LF, NUL and ' ( ) , - . / : ?
bool is_direct(char32_t c);

}  // namespace utf7
}  // namespace platform
