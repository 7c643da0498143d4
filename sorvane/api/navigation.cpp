// Navigation, lookup, removal and the kind and place tests. Each const twin
// runs the same function as its plain partner.
#include "grenwick/ustring.h"
#include "sorvane/api/frame.h"
#include "sorvane/api/handles.h"

using namespace sorvane::api;
using sorvane::_sorvane_intern::flag_hex;
using sorvane::_sorvane_intern::flag_root;
using sorvane::_sorvane_intern::node_type_t;
using sorvane::_sorvane_intern::type_boolean;
using sorvane::_sorvane_intern::type_integer;
using sorvane::_sorvane_intern::type_null;
using sorvane::_sorvane_intern::type_nodes;
using sorvane::_sorvane_intern::type_real;
using sorvane::_sorvane_intern::type_string;

namespace {

// A typed null, so that run and refuse take sorvane_node* as the result type instead of nullptr_t.
sorvane_node* const no_node = nullptr;

sorvane_node* first_child(const sorvane_node* h) {
  return run<clauses::plain>(no_node, [&] {
    if (!h) return refuse(error_null_node, no_node);
    // A node without children is refused with error_no_more_nodes before the model is asked for a
    // first child.
    if (to_node(h)->size() == 0) return refuse(error_no_more_nodes, no_node);
    return to_handle(to_node(h)->first_child());
  });
}

sorvane_node* first_sibling(const sorvane_node* h) {
  return run<clauses::plain>(no_node, [&] {
    if (!h) return refuse(error_null_node, no_node);
    // Whatever the model returns is handed back as is; no code is stored for a null result here.
    return to_handle(to_node(h)->first_sibling());
  });
}

sorvane_node* next_sibling(const sorvane_node* h) {
  return run<clauses::plain>(no_node, [&] {
    if (!h) return refuse(error_null_node, no_node);
    node* next = to_node(h)->next_sibling();
    // Past the last sibling the result is null and the code is error_no_more_nodes, which is how a
    // loop over siblings learns it has ended.
    return next ? to_handle(next) : refuse(error_no_more_nodes, no_node);
  });
}

sorvane_node* parent(const sorvane_node* h) {
  return run<clauses::plain>(no_node, [&] {
    if (!h) return refuse(error_null_node, no_node);
    node* up = to_node(h)->parent();
    // A node without a parent (such as a root) gives null with error_no_parent.
    return up ? to_handle(up) : refuse(error_no_parent, no_node);
  });
}

sorvane_node* root(const sorvane_node* h) {
  return run<clauses::plain>(no_node, [&] {
    if (!h) return refuse(error_null_node, no_node);
    return to_handle(to_node(h)->root());
  });
}

// The children check comes before the name is looked at.
sorvane_node* get_child(const sorvane_node* h, const char* name) {
  // Uses the allocating clauses because building the u8string from name may throw bad_alloc, which
  // then stores error_bad_alloc. For example, an empty node with a null name reports
  // error_no_more_nodes, not error_bad_name.
  return run<clauses::allocating>(no_node, [&] {
    if (!h) return refuse(error_null_node, no_node);
    if (to_node(h)->size() == 0) return refuse(error_no_more_nodes, no_node);
    if (const int code = name_check(name)) return refuse(code, no_node);
    node* child = to_node(h)->get_child(grenwick::u8string(name));
    return child ? to_handle(child) : refuse(error_no_more_nodes, no_node);
  });
}

sorvane_node* at(const sorvane_node* h, uint32_t index) {
  return run<clauses::plain>(no_node, [&] {
    if (!h) return refuse(error_null_node, no_node);
    // Valid indices run from 0 to size - 1. For example, with 3 children, index 3 is out of range.
    if (index >= to_node(h)->size()) return refuse(error_index_out_of_range, no_node);
    return to_handle(to_node(h)->at(index));
  });
}

// A test: 1 when the condition holds for the node, 0 otherwise or for null.
template <typename Condition>
int test(const sorvane_node* h, Condition&& condition) {
  // A null handle gives 0 with error_null_node, so 0 alone does not show whether the condition
  // failed; the last error tells the two cases apart.
  return run<clauses::plain>(0, [&] {
    if (!h) return refuse(error_null_node, 0);
    return condition(*to_node(h)) ? 1 : 0;
  });
}

bool is(const node& n, node_type_t type) noexcept { return n.type() == type; }

}  // namespace

extern "C" {

// Each pair shares one function taking a const handle. The plain variant returns the same pointer
// as a mutable handle.
const sorvane_node* sorvane_const_node_first_child(const sorvane_node* node) { return first_child(node); }
sorvane_node* sorvane_node_first_child(sorvane_node* node) { return first_child(node); }
const sorvane_node* sorvane_const_node_first_sibling(const sorvane_node* node) { return first_sibling(node); }
sorvane_node* sorvane_node_first_sibling(sorvane_node* node) { return first_sibling(node); }
const sorvane_node* sorvane_const_node_next_sibling(const sorvane_node* node) { return next_sibling(node); }
sorvane_node* sorvane_node_next_sibling(sorvane_node* node) { return next_sibling(node); }
const sorvane_node* sorvane_const_node_parent(const sorvane_node* node) { return parent(node); }
sorvane_node* sorvane_node_parent(sorvane_node* node) { return parent(node); }
const sorvane_node* sorvane_const_node_root(const sorvane_node* node) { return root(node); }
sorvane_node* sorvane_node_root(sorvane_node* node) { return root(node); }

const sorvane_node* sorvane_const_node_get_child(const sorvane_node* node, const char* name) {
  return get_child(node, name);
}
sorvane_node* sorvane_node_get_child(sorvane_node* node, const char* name) { return get_child(node, name); }

int sorvane_node_child_exists(const sorvane_node* node, const char* name) {
  // Returns 0 both for a missing child and for a refusal. Only a refusal stores a code, so
  // sorvane_last_error separates the two.
  return run<clauses::allocating>(0, [&] {
    if (!node) return refuse(error_null_node, 0);
    if (to_node(node)->size() == 0) return refuse(error_no_more_nodes, 0);
    if (const int code = name_check(name)) return refuse(code, 0);
    return to_node(node)->get_child(grenwick::u8string(name)) ? 1 : 0;
  });
}

void sorvane_node_erase_child(sorvane_node* node, sorvane_node* child) {
  run<clauses::plain>([&] {
    if (!node) return refuse(error_null_node, 0);
    // Only node is checked here; child goes to the model's erase_child as given.
    to_node(node)->erase_child(to_node(child));
    // The 0 only gives the lambda one return type with refuse; the void run discards it.
    return 0;
  });
}

void sorvane_node_erase(sorvane_node* node) {
  run<clauses::plain>([&] {
    if (!node) return refuse(error_null_node, 0);
    to_node(node)->erase();
    return 0;
  });
}

uint32_t sorvane_node_size(const sorvane_node* node) {
  // Returns 0 both for a node without children and for null. For null, error_null_node is stored.
  return run<clauses::plain>(0u, [&] {
    if (!node) return refuse(error_null_node, 0u);
    return to_node(node)->size();
  });
}

const sorvane_node* sorvane_const_node_at(const sorvane_node* node, uint32_t index) { return at(node, index); }
sorvane_node* sorvane_node_at(sorvane_node* node, uint32_t index) { return at(node, index); }

int sorvane_node_has_parent(const sorvane_node* node) {
  return test(node, [](const auto& n) { return n.parent() != nullptr; });
}
int sorvane_node_is_null(const sorvane_node* node) {
  return test(node, [](const auto& n) { return is(n, type_null); });
}
int sorvane_node_is_integer(const sorvane_node* node) {
  return test(node, [](const auto& n) { return is(n, type_integer); });
}
int sorvane_node_is_real(const sorvane_node* node) {
  return test(node, [](const auto& n) { return is(n, type_real); });
}
int sorvane_node_is_boolean(const sorvane_node* node) {
  return test(node, [](const auto& n) { return is(n, type_boolean); });
}
int sorvane_node_is_string(const sorvane_node* node) {
  return test(node, [](const auto& n) { return is(n, type_string); });
}
int sorvane_node_is_node(const sorvane_node* node) {
  return test(node, [](const auto& n) { return is(n, type_nodes); });
}
int sorvane_node_is_array(const sorvane_node* node) { return test(node, [](const auto& n) { return n.is_array(); }); }
int sorvane_node_is_array_item(const sorvane_node* node) {
  // A root has no parent, so it is never an array item.
  return test(node, [](const auto& n) { return n.parent() && n.parent()->is_array(); });
}
int sorvane_node_is_number(const sorvane_node* node) {
  return test(node, [](const auto& n) { return is(n, type_integer) || is(n, type_real); });
}
int sorvane_node_is_root(const sorvane_node* node) {
  // Rootness is read from the node's flag, not from whether it has a parent.
  return test(node, [](const auto& n) { return n.has_flag(flag_root); });
}
int sorvane_node_has_child(const sorvane_node* node) {
  return test(node, [](const auto& n) { return n.size() != 0; });
}
int sorvane_node_is_hex(const sorvane_node* node) {
  // The hex flag counts only on integer nodes; any other type gives 0.
  return test(node, [](const auto& n) { return is(n, type_integer) && n.has_flag(flag_hex); });
}

}  // extern "C"
