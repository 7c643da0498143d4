#include "sorvane/api/errors.h"

#include "sorvane/api/sorvane.h"

namespace sorvane {
namespace api {
namespace {

struct message_row {
  int code;
  const char* text;
};

// One row for each code of the header; the last row also answers for every
// code the table does not list.
constexpr message_row error_messages[] = {
    {SORVANE_ERROR_NONE, "the operation completed successfully"},
    {SORVANE_ERROR_BAD_ALLOC, "bad allocation"},
    {SORVANE_ERROR_NULL_NODE, "node is null"},
    {SORVANE_ERROR_NO_SUCH_ROOT, "node not exists"},
    {SORVANE_ERROR_BAD_PARAMETER, "the parameter is incorrect or null"},
    {SORVANE_ERROR_BAD_NAME, "the name is incorrect or null"},
    {SORVANE_ERROR_NAME_TOO_LONG, "the name is too long"},
    {SORVANE_ERROR_NO_SUCH_BUFFER, "memory/pointer not exists"},
    {SORVANE_ERROR_NO_MORE_NODES, "no more nodes"},
    {SORVANE_ERROR_NO_PARENT, "node has no parent"},
    {SORVANE_ERROR_NO_NAME, "node is root/array and has no name"},
    {SORVANE_ERROR_INDEX_OUT_OF_RANGE, "index is out of range"},
    {SORVANE_ERROR_PATH, "can't open/create json path"},
    {SORVANE_ERROR_LOAD, "loading json file failed"},
    {SORVANE_ERROR_UNKNOWN, "an unknown error occurred"},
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
