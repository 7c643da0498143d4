/*
 * Defines the shared words and punctuation of the JSON dialect and the words for infinite and NaN
 * reals.
 */
#include "sorvane/formats/json_literals.h"

namespace sorvane {
namespace _sorvane_intern {

// Entries follow json_literal_index order; reordering one changes what every index names.
const char* const json_literals[11] = {"  ", "\"", ": ", ",", "null", "true", "false", "{}", "[]", "$", "\n"};

// Indexed by [is_nan][signbit].
const char* const json_special_reals[2][2] = {{"+INF", "-INF"}, {"+NAN", "-NAN"}};

}  // namespace _sorvane_intern
}  // namespace sorvane
