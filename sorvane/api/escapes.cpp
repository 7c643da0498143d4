// The two text conversions between plain and escaped text.
#include "grenwick/ustring.h"
#include "sorvane/api/frame.h"
#include "sorvane/model/escape.h"

using namespace sorvane::api;
using grenwick::u8string;

namespace {

// An empty result gives 0 and no buffer (unlike the getters' one-byte buffer).
template <typename Convert>
int convert_text(const char* in, char** text, Convert&& convert) {
  return run<clauses::allocating>(0, [&] {
    if (!in) return refuse(error_null_node, 0);
    if (!text) return refuse(error_bad_parameter, 0);
    const u8string result = convert(u8string(in));
    if (result.empty()) return 0;
    return hand_out(result, text) ? 1 : 0;
  });
}

}  // namespace

extern "C" {

int sorvane_escape_str(const char* plain, char** text) {
  return convert_text(plain, text, sorvane::_sorvane_intern::escape_utf8);
}

int sorvane_unescape_str(const char* escaped, char** text) {
  return convert_text(escaped, text, sorvane::_sorvane_intern::unescape_utf8);
}

}  // extern "C"
