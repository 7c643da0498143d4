/*
 * A second JSON parser, built from Boost Spirit Classic rules whose semantic actions grow a node
 * tree through one shared pair of cursors, and the checks that hold the hand-written parser
 * against it. reference_parse picks a stack, and parse_on_this_stack runs the grammar and keeps
 * the tree only when the whole text is consumed. exact_tree_text flattens a tree to bytes for
 * comparison, and check_text_parse compares verdicts, error texts, trees and written round trips.
 */
#include "json_reference_grammar.h"

#include <boost/spirit/include/classic.hpp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sorvane/formats/json_literals.h"
#include "sorvane/formats/json_numbers.h"
#include "sorvane/formats/json_reader.h"
#include "sorvane/formats/json_writer.h"
#include "sorvane/formats/nesting.h"
#include "small_stack.h"

namespace test_support {
namespace {

namespace sp = boost::spirit::classic;
using namespace sorvane::_sorvane_intern;
using iterator_t = const char*;
using scanner_t = sp::scanner<iterator_t, sp::scanner_policies<sp::skipper_iteration_policy<>>>;

// container is the node that names and elements are added to, and current is the node the next
// value action fills; both start at the root.
struct cursors {
  node* container;
  node* current;
};

struct basic_action {
  cursors* c;
};

struct add_object_action : basic_action {
  void operator()(iterator_t first, iterator_t last) const {
    // Each member or element first becomes a null child of the container and is made current, so
    // the value rule that follows can set it; a member is named by the matched text between the
    // quotes, and an element gets the empty range that eps_p matched.
    c->current = c->container->add_null(grenwick::u8string(first, last));
  }
};

struct navigate_action : basic_action {
  void operator()(char ch) const {
    // An opening bracket turns current into an object or array and descends into it. Any other
    // character is a closing bracket, which moves both cursors back to the container's parent, or
    // leaves them where they are at the root, which has none.
    if (ch == json_literals[literal_object][0]) {
      c->current->set_node();
      c->container = c->current;
    } else if (ch == json_literals[literal_array][0]) {
      c->current->set_array();
      c->container = c->current;
    } else if (node* up = c->container->parent()) {
      c->container = c->current = up;
    }
  }
};

struct set_integer_action : basic_action {
  bool hex;
  void operator()(std::int64_t v) const { c->current->set_integer(v, hex); }
};

// Unsigned hexadecimal above the signed range: two's complement.
struct set_unsigned_hex_action : basic_action {
  // For example, a run of sixteen F digits overflows the signed parser, reaches this one as
  // 18446744073709551615 and is stored as -1.
  void operator()(std::uint64_t v) const { c->current->set_integer(static_cast<std::int64_t>(v), true); }
};

// The real's value comes from its text as glibc's strtod reads it: correctly
// rounded, +-infinity beyond the double range and +-0 below it.
struct set_real_action : basic_action {
  void operator()(iterator_t first, iterator_t last) const {
    c->current->set_real(std::strtod(std::string(first, last).c_str(), nullptr));
  }
};

struct set_special_real_action : basic_action {
  void operator()(iterator_t first, iterator_t last) const {
    // Only the real value of what scan_number finds in the matched special text is used.
    const number_match m = scan_number(first, last);
    c->current->set_real(m.real);
  }
};

struct set_boolean_action : basic_action {
  std::string text;
  void operator()(iterator_t first, iterator_t last) const {
    // Only a match equal to the literal_true text sets true; boolean_rule admits nothing but the
    // true and false literals, so every other match here is false.
    c->current->set_boolean(static_cast<std::size_t>(last - first) == text.size() &&
                            std::equal(first, last, text.begin()));
  }
};

struct set_string_action : basic_action {
  void operator()(iterator_t first, iterator_t last) const {
    c->current->set_string(grenwick::u8string(first, last));
  }
};

// An opening bracket matches only while the new container stays within the
// nesting limit.
struct depth_allows_open {
  cursors* c;
  bool operator()() const {
    unsigned depth = 1;
    // depth counts current and each of its ancestors. With current at the root, the object being
    // opened is at depth 1, and a member of it that opens a container is at depth 2. Past
    // max_nesting_depth the eps_p check fails, and so does that alternative.
    for (const node* n = c->current; n->parent(); n = n->parent()) ++depth;
    return depth <= max_nesting_depth;
  }
};

struct reference_grammar : sp::grammar<reference_grammar> {
  explicit reference_grammar(node* root) : c{root, root} {}
  // Spirit hands the grammar to definition as const, while the actions must still move the
  // cursors.
  mutable cursors c;

  template <typename ScannerT>
  struct definition {
    sp::rule<ScannerT> object_rule, member_rule, array_rule, empty_array_rule, name_rule, value_rule, element_rule,
        open_object_rule, close_object_rule, open_array_rule, close_array_rule, number_rule, hex_rule, boolean_rule,
        string_rule, null_rule;

    explicit definition(const reference_grammar& self) {
      cursors* c = &self.c;
      const char* const* l = json_literals;
      const char quote = l[literal_quote][0], comma = l[literal_comma][0], colon = l[literal_separator][0];
      add_object_action add_object{{c}};
      navigate_action navigate{{c}};
      set_boolean_action set_boolean{{c}, l[literal_true]};
      set_string_action set_string{{c}};
      depth_allows_open may_open{c};

      object_rule = open_object_rule >> !member_rule >> *(sp::ch_p(comma) >> member_rule) >> close_object_rule;
      member_rule = name_rule >> sp::ch_p(colon) >> value_rule;
      array_rule = open_array_rule >> !element_rule >> *(sp::ch_p(comma) >> element_rule) >> close_array_rule;
      // This rule is tried before array_rule because element_rule adds its null child before
      // value_rule runs, so [] through array_rule would leave that child behind when value_rule
      // fails on the closing bracket.
      empty_array_rule = open_array_rule >> close_array_rule;
      // lexeme_d turns the whitespace skipper off inside the quotes, so spaces there belong to the
      // name; string_rule and hex_rule do the same.
      name_rule = sp::lexeme_d[sp::ch_p(quote) >> (*(sp::c_escape_ch_p - sp::ch_p(quote)))[add_object] >>
                               sp::ch_p(quote)];
      value_rule = number_rule | boolean_rule[set_boolean] | string_rule | empty_array_rule | array_rule |
                   object_rule | null_rule;
      element_rule = sp::eps_p[add_object] >> value_rule;
      open_object_rule = sp::eps_p(may_open) >> sp::ch_p(l[literal_object][0])[navigate];
      close_object_rule = sp::ch_p(l[literal_object][1])[navigate];
      open_array_rule = sp::eps_p(may_open) >> sp::ch_p(l[literal_array][0])[navigate];
      close_array_rule = sp::ch_p(l[literal_array][1])[navigate];
      // The real is tried before int_parser, which would otherwise take the 1 of 1.5 and leave .5
      // unparsed; strict_real_p does not match a plain integer, so those fall through to
      // int_parser.
      number_rule = hex_rule | (sp::strict_real_p >> sp::eps_p)[set_real_action{{c}}] |
                    sp::int_parser<std::int64_t, 10>()[set_integer_action{{c}, false}] |
                    (sp::str_p(json_special_reals[0][0]) | sp::str_p(json_special_reals[0][1]) |
                     sp::str_p(json_special_reals[1][0]) | sp::str_p(json_special_reals[1][1]))[set_special_real_action{{c}}];
      hex_rule = sp::lexeme_d[sp::ch_p(l[literal_hex][0]) >>
                              (sp::int_parser<std::int64_t, 16>()[set_integer_action{{c}, true}] |
                               sp::uint_parser<std::uint64_t, 16>()[set_unsigned_hex_action{{c}}])];
      boolean_rule = sp::str_p(l[literal_true]) | sp::str_p(l[literal_false]);
      string_rule = sp::lexeme_d[sp::ch_p(quote) >> (*(sp::c_escape_ch_p - sp::ch_p(quote)))[set_string] >>
                                 sp::ch_p(quote)];
      null_rule = sp::str_p(l[literal_null]);
    }
    // Only an object is a start symbol, so a document whose top level is anything else fails.
    const sp::rule<ScannerT>& start() const { return object_rule; }
  };
};

void append_bytes(std::string& out, const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }

reference_result parse_on_this_stack(const std::string& text) {
  reference_result result;
  node_ptr_t root(new node());
  reference_grammar grammar(root.get());
  iterator_t first = text.data();
  const iterator_t last = first + text.size();
  scanner_t scan(first, last);
  const bool hit = grammar.parse(scan);
  // A match that stops short of the end still fails: the error then points at where the grammar
  // stopped, and the partly built tree is not returned.
  if (hit && first == last) {
    result.root = std::move(root);
  } else {
    result.error = format_parse_error("JSON parsing failed at: ", first, last);
  }
  return result;
}

}  // namespace

reference_result reference_parse(const std::string& text) {
  std::size_t brackets = 0;
  // Every opening bracket counts, those inside strings too, so the count bounds the nesting from
  // above; a count that is too high only moves the parse to the big stack.
  for (char c : text) brackets += c == '[' || c == '{';
  if (brackets < 64) return parse_on_this_stack(text);
  reference_result result;
  // std::size_t(256) << 20 gives 256 MiB of stack for the grammar's recursion.
  run_on_small_stack([&] { result = parse_on_this_stack(text); }, std::size_t(256) << 20);
  return result;
}

std::string exact_tree_text(const node& root) {
  std::string out;
  // Each entry holds a node and the index of its next child. The header is written only while that
  // index is 0, and the index passes 0 as soon as the first child is pushed, so each node's header
  // appears once.
  std::vector<std::pair<const node*, unsigned>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [n, next] = stack.back();
    if (next == 0) {
      const unsigned char kind = n->kind();
      // Lengths go out as 8 host-order bytes before their text, so a name cannot run into the
      // bytes after it: a node named ab holding the integer 5 gives (, the kind byte, 2 as 8
      // bytes, ab, 5 as 8 bytes, and then ) after its children.
      const std::uint64_t name_size = n->name().size();
      out += '(';
      append_bytes(out, &kind, 1);
      append_bytes(out, &name_size, sizeof name_size);
      out += n->name();
      switch (n->type()) {
        case type_integer: {
          const std::int64_t v = n->get_integer(0);
          append_bytes(out, &v, sizeof v);
          break;
        }
        case type_real: {
          // Reals are compared by their bits, so 0.0 and -0.0 differ.
          const double v = n->get_real(0);
          append_bytes(out, &v, sizeof v);
          break;
        }
        case type_boolean: out += n->get_boolean(false) ? 'T' : 'F'; break;
        case type_string: {
          const std::string s = n->get_string({});
          const std::uint64_t size = s.size();
          append_bytes(out, &size, sizeof size);
          out += s;
          break;
        }
        default: break;
      }
    }
    if (next < n->size()) {
      const node* child = n->at(next++);
      stack.emplace_back(child, 0);
    } else {
      out += ')';
      stack.pop_back();
    }
  }
  return out;
}

std::string check_text_parse(const std::string& text) {
  std::string ours;
  node_ptr_t root;
  try {
    root = parse_json(text.data(), text.data() + text.size());
  } catch (const std::logic_error& e) {
    ours = e.what();
  }
  const reference_result judged = reference_parse(text);
  // When either parser rejects, the verdicts must agree, and when both reject, so must the error
  // texts; the tree checks below need two trees.
  if (!root || !judged.root) {
    if (root) return "only the hand-written parser accepts";
    if (judged.root) return "only the grammar accepts; hand-written: " + ours;
    if (ours != judged.error.c_str()) return "error texts differ: " + ours + " / " + judged.error;
    return {};
  }
  const std::string tree = exact_tree_text(*root);
  if (tree != exact_tree_text(*judged.root)) return "trees differ";
  // The parsed tree must be written without refusal both compact and indented, and each written
  // text must read back through the hand-written parser as the same exact_tree_text bytes.
  for (bool compact : {true, false}) {
    std::string written;
    if (write_node(written, root.get(), compact, 0) != 0) return "the writer refuses a parsed tree";
    try {
      if (exact_tree_text(*parse_json(written.data(), written.data() + written.size())) != tree)
        return "written text reads back as another tree: " + written;
    } catch (const std::logic_error& e) {
      return std::string("written text does not read back: ") + e.what();
    }
  }
  return {};
}

}  // namespace test_support
