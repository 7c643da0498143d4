// The codes the C interface stores as its last error, and their texts.
#pragma once

#include "sorvane/api/sorvane.h"

namespace sorvane {
namespace api {

// The header's codes under the names the library's code uses.
enum error_code : int {
  error_none = SORVANE_ERROR_NONE,
  error_bad_alloc = SORVANE_ERROR_BAD_ALLOC,
  error_null_node = SORVANE_ERROR_NULL_NODE,
  error_no_such_root = SORVANE_ERROR_NO_SUCH_ROOT,
  error_bad_parameter = SORVANE_ERROR_BAD_PARAMETER,
  error_bad_name = SORVANE_ERROR_BAD_NAME,
  error_name_too_long = SORVANE_ERROR_NAME_TOO_LONG,
  error_no_such_buffer = SORVANE_ERROR_NO_SUCH_BUFFER,
  error_no_more_nodes = SORVANE_ERROR_NO_MORE_NODES,
  error_no_parent = SORVANE_ERROR_NO_PARENT,
  error_no_name = SORVANE_ERROR_NO_NAME,
  error_index_out_of_range = SORVANE_ERROR_INDEX_OUT_OF_RANGE,
  error_path = SORVANE_ERROR_PATH,
  error_load = SORVANE_ERROR_LOAD,
  error_unknown = SORVANE_ERROR_UNKNOWN,
};

// The longest name a node may get, in bytes.
constexpr unsigned max_name_length = 250;

// The text of code; codes without a row give the text of error_unknown.
const char* error_message(int code) noexcept;

}  // namespace api
}  // namespace sorvane
