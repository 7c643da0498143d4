// Setters, adders, value getters (plain and escaped strings) and the name
// functions.
#include "grenwick/ustring.h"
#include "sorvane/api/frame.h"
#include "sorvane/api/handles.h"

using namespace sorvane::api;
using sorvane::_sorvane_intern::flag_root;
using grenwick::u8string;

namespace {

// A typed null pointer, so every refusal in the sorvane_node* lambdas below returns the same type
// as the handle they return on success.
sorvane_node* const no_node = nullptr;

// A setter: the node handle checked, the model setter run, the node returned.
template <typename Set>
sorvane_node* set(sorvane_node* h, Set&& setter) {
  return run<clauses::plain>(no_node, [&] {
    if (!h) return refuse(error_null_node, no_node);
    setter(*to_node(h));
    return h;
  });
}

// A string setter: the value text is checked after the node.
template <typename Set>
sorvane_node* set_text(sorvane_node* h, const char* value, Set&& setter) {
  // With both h and value null, the node check comes first and the refusal carries
  // error_null_node, never error_bad_parameter.
  return run<clauses::plain>(no_node, [&] {
    if (!h) return refuse(error_null_node, no_node);
    if (!value) return refuse(error_bad_parameter, no_node);
    setter(*to_node(h), u8string(value));
    return h;
  });
}

// A string getter: the value (or the default) in a new registered buffer. A
// null default is refused rather than read.
template <typename Get>
char* get_text(const sorvane_node* h, char** text, const char* def, Get&& getter) {
  // The explicit char* return type is needed because the refusals pass a bare nullptr, which alone
  // would not agree with hand_out's char*.
  return run<clauses::plain>(static_cast<char*>(nullptr), [&]() -> char* {
    if (!h) return refuse(error_null_node, nullptr);
    // text receives the buffer and def is handed to the getter as its fallback, so both are
    // required even for a node that holds a string.
    if (!text || !def) return refuse(error_bad_parameter, nullptr);
    // hand_out refuses a text of 0xFFFFFFFF bytes or more with error_bad_alloc and takes its
    // buffer from sorvane_alloc, so the buffer is registered for sorvane_free; text is written
    // only on success.
    return hand_out(getter(*to_node(h), u8string(def)), text);
  });
}

// An adder: parent and name checked (then the adder's own checks), the
// model adder run, the child returned.
template <typename Add>
sorvane_node* add(sorvane_node* parent, const char* name, Add&& adder, const char* value = "") {
  // The checks run in the order parent, name, value, so a null parent with a null name reports
  // error_null_node.
  return run<clauses::allocating>(no_node, [&] {
    if (!parent) return refuse(error_null_node, no_node);
    // A nonzero answer from name_check is itself the code refused with, so its errors reach the
    // caller unchanged.
    if (const int code = name_check(name)) return refuse(code, no_node);
    // value defaults to a non-null empty text, so only the two string adders, which pass their own
    // value, can be refused here.
    if (!value) return refuse(error_bad_parameter, no_node);
    return to_handle(adder(*to_node(parent), u8string(name)));
  });
}

// Roots and array items carry no name.
bool nameless(const node& n) noexcept {
  const node* parent = n.parent();
  // A root is known by flag_root and an array item by its parent being an array; a node with no
  // parent and no root flag counts as named.
  return n.has_flag(flag_root) || (parent && parent->is_array());
}

}  // namespace

extern "C" {

sorvane_node* sorvane_node_set_null(sorvane_node* node) {
  return set(node, [](auto& n) { n.set_null(); });
}

sorvane_node* sorvane_node_set_integer(sorvane_node* node, int64_t value, int hex) {
  // Only a hex of exactly 1 marks the integer as hex; 2 or -1 store it as plain.
  return set(node, [&](auto& n) { n.set_integer(value, hex == 1); });
}

sorvane_node* sorvane_node_set_real(sorvane_node* node, double value) {
  return set(node, [&](auto& n) { n.set_real(value); });
}

sorvane_node* sorvane_node_set_boolean(sorvane_node* node, int value) {
  // Only 1 stores true; any other value, 2 or -1 included, stores false.
  return set(node, [&](auto& n) { n.set_boolean(value == 1); });
}

sorvane_node* sorvane_node_set_string(sorvane_node* node, const char* value) {
  return set_text(node, value, [](auto& n, const u8string& text) { n.set_string(text); });
}

sorvane_node* sorvane_node_set_node(sorvane_node* node) {
  return set(node, [](auto& n) { n.set_node(); });
}

sorvane_node* sorvane_node_set_array(sorvane_node* node) {
  return set(node, [](auto& n) { n.set_array(); });
}

sorvane_node* sorvane_node_set_estring(sorvane_node* node, const char* value) {
  return set_text(node, value, [](auto& n, const u8string& plain) { n.set_estring(plain); });
}

sorvane_node* sorvane_node_add_null(sorvane_node* parent, const char* name) {
  return add(parent, name, [](auto& p, const u8string& key) { return p.add_null(key); });
}

sorvane_node* sorvane_node_add_integer(sorvane_node* parent, const char* name, int64_t value, int hex) {
  return add(parent, name, [&](auto& p, const u8string& key) { return p.add_integer(key, value, hex == 1); });
}

sorvane_node* sorvane_node_add_real(sorvane_node* parent, const char* name, double value) {
  return add(parent, name, [&](auto& p, const u8string& key) { return p.add_real(key, value); });
}

sorvane_node* sorvane_node_add_boolean(sorvane_node* parent, const char* name, int value) {
  return add(parent, name, [&](auto& p, const u8string& key) { return p.add_boolean(key, value == 1); });
}

sorvane_node* sorvane_node_add_string(sorvane_node* parent, const char* name, const char* value) {
  // value is also passed to add, so a null value is refused before the lambda ever builds
  // u8string(value) from it.
  return add(
      parent, name, [&](auto& p, const u8string& key) { return p.add_string(key, u8string(value)); }, value);
}

sorvane_node* sorvane_node_add_node(sorvane_node* parent, const char* name) {
  return add(parent, name, [](auto& p, const u8string& key) { return p.add_node(key); });
}

sorvane_node* sorvane_node_add_array(sorvane_node* parent, const char* name) {
  return add(parent, name, [](auto& p, const u8string& key) { return p.add_array(key); });
}

sorvane_node* sorvane_node_add_estring(sorvane_node* parent, const char* name, const char* value) {
  return add(
      parent, name, [&](auto& p, const u8string& key) { return p.add_estring(key, u8string(value)); }, value);
}

int64_t sorvane_node_get_integer(const sorvane_node* node, int64_t def) {
  return run<clauses::plain>(def, [&] {
    if (!node) return refuse(error_null_node, def);
    return to_node(node)->get_integer(def);
  });
}

double sorvane_node_get_real(const sorvane_node* node, double def) {
  return run<clauses::plain>(def, [&] {
    if (!node) return refuse(error_null_node, def);
    return to_node(node)->get_real(def);
  });
}

int sorvane_node_get_boolean(const sorvane_node* node, int def) {
  return run<clauses::plain>(def, [&] {
    if (!node) return refuse(error_null_node, def);
    // def counts as true only when it is exactly 1, and the answer is folded to 1 or 0. A def of 5
    // on a non-boolean node therefore gives 0, while a null node returns 5 unchanged.
    return to_node(node)->get_boolean(def == 1) ? 1 : 0;
  });
}

char* sorvane_node_get_string(const sorvane_node* node, char** text, const char* def) {
  return get_text(node, text, def, [](const auto& n, const u8string& d) { return n.get_string(d); });
}

char* sorvane_node_get_estring(const sorvane_node* node, char** text, const char* def) {
  return get_text(node, text, def, [](const auto& n, const u8string& d) { return n.get_estring(d); });
}

const char* sorvane_node_get_name(const sorvane_node* node) {
  // The text points into the node's own name rather than into a buffer from hand_out, so it is
  // never passed to sorvane_free.
  return run<clauses::plain>(static_cast<const char*>(nullptr), [&]() -> const char* {
    if (!node) return refuse(error_null_node, nullptr);
    if (nameless(*to_node(node))) return refuse(error_no_name, nullptr);
    return to_node(node)->name().data();  // NUL-terminated
  });
}

void sorvane_node_set_name(sorvane_node* node, const char* name) {
  run<clauses::allocating>([&] {
    if (!node) return refuse(error_null_node, 0);
    // The name is checked before the node's kind, so a bad name on a root reports the name's code
    // rather than error_no_name.
    if (const int code = name_check(name)) return refuse(code, 0);
    if (nameless(*to_node(node))) return refuse(error_no_name, 0);
    to_node(node)->set_name(u8string(name));
    return 0;
  });
}

}  // extern "C"
