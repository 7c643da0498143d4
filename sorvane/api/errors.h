// The codes the C interface stores as its last error, and their texts.
#pragma once

namespace sorvane {
namespace api {

enum error_code : int {
  error_none = 0,
  error_bad_alloc = 1,
  error_null_node = 2,
  error_no_such_root = 3,
  error_bad_parameter = 4,
  error_bad_name = 5,
  error_name_too_long = 6,
  error_no_such_buffer = 7,
  error_no_more_nodes = 8,
  error_no_parent = 9,
  error_no_name = 10,
  error_index_out_of_range = 11,
  error_path = 12,
  error_load = 13,
  error_unknown = -1,
};

// The longest name a node may get, in bytes.
constexpr unsigned max_name_length = 250;

// The text of code; codes without a row give the text of error_unknown.
const char* error_message(int code) noexcept;

}  // namespace api
}  // namespace sorvane
