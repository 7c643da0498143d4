// Plain text in, escaped text in the node, plain text out: the escaped-value
// functions and the two text conversions.
#include "grenwick/ustring.h"
#include "sorvane/api/frame.h"
#include "sorvane/api/handles.h"
#include "sorvane/model/escape.h"

using namespace sorvane::api;
using grenwick::u8string;

namespace {

sorvane_node* const no_node = nullptr;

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

sorvane_node* sorvane_node_set_estring(sorvane_node* node, const char* value) {
  return run<clauses::plain>(no_node, [&] {
    if (!node) return refuse(error_null_node, no_node);
    if (!value) return refuse(error_bad_parameter, no_node);
    to_node(node)->set_estring(u8string(value));
    return node;
  });
}

sorvane_node* sorvane_node_add_estring(sorvane_node* parent, const char* name, const char* value) {
  return run<clauses::allocating>(no_node, [&] {
    if (!parent) return refuse(error_null_node, no_node);
    if (const int code = name_check(name)) return refuse(code, no_node);
    if (!value) return refuse(error_bad_parameter, no_node);
    return to_handle(to_node(parent)->add_estring(u8string(name), u8string(value)));
  });
}

char* sorvane_node_get_estring(const sorvane_node* node, char** text, const char* def) {
  return run<clauses::plain>(static_cast<char*>(nullptr), [&]() -> char* {
    if (!node) return refuse(error_null_node, nullptr);
    // A null default is refused rather than read.
    if (!text || !def) return refuse(error_bad_parameter, nullptr);
    return hand_out(to_node(node)->get_estring(u8string(def)), text);
  });
}

int sorvane_escape_str(const char* plain, char** text) {
  return convert_text(plain, text, sorvane::_sorvane_intern::escape_utf8);
}

int sorvane_unescape_str(const char* escaped, char** text) {
  return convert_text(escaped, text, sorvane::_sorvane_intern::unescape_utf8);
}

}  // extern "C"
