// The shortest text of a finite double that reads back to it: the bytes
// std::to_chars(first, last, value) writes, made faster without it (the
// library's conversion was the larger part of saving a document of reals).
#pragma once

#include <cstddef>

namespace sorvane {
namespace _sorvane_intern {

// The longest such text: "-", 17 digits, ".", "e-308".
constexpr std::size_t max_real_text = 24;
// The room the writer needs: it may scribble behind the text, up to here.
constexpr std::size_t real_text_room = 32;

// Writes the text of a finite value at out (room for real_text_room bytes)
// and answers its end. The digits are the fewest that read back to the
// value, the nearest to it among those (ties to an even last digit); the form
// is fixed ("0.001", "1234567", "-0") unless scientific ("1e-04", "1.5e+300")
// is shorter. Integers written fixed are exact, not padded with zeros.
// digits_only is set when the text has neither '.' nor 'e' (an integer
// written fixed), so a caller need not search the text for them.
char* write_shortest_real(char* out, double value, bool& digits_only) noexcept;

}  // namespace _sorvane_intern
}  // namespace sorvane
