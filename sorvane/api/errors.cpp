#include "sorvane/api/errors.h"

#include "sorvane/api/sorvane.h"

namespace sorvane {
namespace api {
namespace {

struct message_row {
  int code;
  const char* text;
};

// The last row also answers for every code the table does not list.
constexpr message_row error_messages[] = {
    {error_none, "the operation completed successfully"},
    {error_bad_alloc, "bad allocation"},
    {error_null_node, "node is null"},
    {error_no_such_root, "node not exists"},
    {error_bad_parameter, "the parameter is incorrect or null"},
    {error_bad_name, "the name is incorrect or null"},
    {error_name_too_long, "the name is too long"},
    {error_no_such_buffer, "memory/pointer not exists"},
    {error_no_more_nodes, "no more nodes"},
    {error_no_parent, "node has no parent"},
    {error_no_name, "node is root/array and has no name"},
    {error_index_out_of_range, "index is out of range"},
    {error_path, "can't open/create json path"},
    {error_load, "loading json file failed"},
    {error_unknown, "an unknown error occurred"},
};

// Plain and process-wide, as the interface promises: callers serialise.
int last_error_code = error_none;

}  // namespace

const char* error_message(int code) noexcept {
  for (const message_row& row : error_messages)
    if (row.code == code) return row.text;
  return error_messages[sizeof error_messages / sizeof error_messages[0] - 1].text;
}

}  // namespace api
}  // namespace sorvane

using namespace sorvane::api;

extern "C" {

int sorvane_last_error(void) { return last_error_code; }

int sorvane_set_last_error(int code) {
  const int previous = last_error_code;
  last_error_code = code;
  return previous;
}

const char* sorvane_get_error_message(int code) { return error_message(code); }

const char* sorvane_get_last_error_message(void) { return error_message(last_error_code); }

}  // extern "C"
