// The frame every export runs in: clear the last error, refuse bad arguments
// with their code, run one operation, and turn whatever it throws into a code.
// No exception ever leaves an export.
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "grenwick/bounded_strlen.h"
#include "sorvane/api/errors.h"
#include "sorvane/api/sorvane.h"

namespace sorvane {
namespace api {

// Which exceptions an export tells apart.
enum class clauses {
  loading,     // bad_alloc 1, logic_error (a parse failure) 13, else -1
  allocating,  // bad_alloc 1, else -1
  plain,       // everything -1
};

// Stores code and gives the export's failure result.
template <typename R>
R refuse(int code, R fail) noexcept {
  sorvane_set_last_error(code);
  return fail;
}

inline void store_exception_code(clauses set) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    sorvane_set_last_error(set == clauses::plain ? error_unknown : error_bad_alloc);
  } catch (const std::logic_error&) {
    sorvane_set_last_error(set == clauses::loading ? error_load : error_unknown);
  } catch (...) {
    sorvane_set_last_error(error_unknown);
  }
}

// For exports with a result: fail is what a refusal or an exception returns.
template <clauses Set, typename R, typename Op>
R run(R fail, Op&& op) noexcept {
  sorvane_set_last_error(error_none);
  try {
    return op();
  } catch (...) {
    store_exception_code(Set);
    return fail;
  }
}

// For exports without a result.
template <clauses Set, typename Op>
void run(Op&& op) noexcept {
  sorvane_set_last_error(error_none);
  try {
    op();
  } catch (...) {
    store_exception_code(Set);
  }
}

// 0 for an acceptable name, else the code that refuses it.
inline int name_check(const char* name) noexcept {
  if (!name) return error_bad_name;
  return bounded_strlen(name, max_c_text) > max_name_length ? error_name_too_long : error_none;
}

// Copies text into a new registered buffer with a NUL after it, stores the
// buffer through out and returns it. When sorvane_alloc fails it returns null
// and leaves the code that sorvane_alloc stored.
char* hand_out(const std::string& text, char** out) noexcept;

}  // namespace api
}  // namespace sorvane
