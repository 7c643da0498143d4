// The characters and words of the JSON text format, shared by the parser and
// the writer so that both always speak the same dialect.
#pragma once

namespace sorvane {
namespace _sorvane_intern {

enum json_literal_index {
  literal_indent = 0,     // two blanks: one indentation step
  literal_quote = 1,      // opens and closes names and string values
  literal_separator = 2,  // ": " between name and value (compact: the colon alone)
  literal_comma = 3,      // between members and elements
  literal_null = 4,
  literal_true = 5,
  literal_false = 6,
  literal_object = 7,  // "{}": opening and closing brace
  literal_array = 8,   // "[]": opening and closing bracket
  literal_hex = 9,     // prefix of a hexadecimal integer
  literal_line_end = 10,
};

// Constants, so that the parser's and the writer's tests of them compile to
// immediate values.
inline constexpr const char* json_literals[11] = {"  ", "\"", ": ", ",", "null", "true", "false", "{}", "[]", "$", "\n"};

// Reals without a number form: written and read as these words, indexed by
// [is_nan][signbit].
inline constexpr const char* json_special_reals[2][2] = {{"+INF", "-INF"}, {"+NAN", "-NAN"}};

}  // namespace _sorvane_intern
}  // namespace sorvane
