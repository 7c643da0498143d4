// The JSON text parser, written out by hand. It accepts exactly the texts of
// the dialect's grammar, runs the tree-building steps in the grammar's order
// and stops at the same position on failure, so the error text is the same.
//
// The grammar's backtracking collapses to one rule here: once the root's
// opening brace has matched, any failure leaves the scan position at the
// start of the root member that was being read (the comma before it, or the
// first byte after the brace), with whitespace skipped. Nesting is kept on
// an explicit stack, never on the call stack.
#include "sorvane/formats/json_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>  // SSE2, part of every x86-64
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "grenwick/file.h"
#include "grenwick/text_reader.h"
#include "sorvane/formats/escape_rule.h"
#include "sorvane/formats/json_literals.h"
#include "sorvane/formats/json_numbers.h"
#include "sorvane/formats/nesting.h"
#include "sorvane/formats/quote_scan.h"
#include "sorvane/model/document_memory.h"

namespace sorvane {
namespace _sorvane_intern {
namespace {

const char* const parse_error_prefix = "JSON parsing failed at: ";

// The bytes the classic C locale calls space.
inline bool is_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The bytes searched at once for the end of a run of spaces.
constexpr unsigned space_block = 16;

// The offset of the first byte other than a space (is_space) in the
// space_block bytes at p, or space_block when all are spaces.
static_assert(space_block == sizeof(__m128i), "one SSE register");
inline unsigned space_run(const char* p) noexcept {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // '\t' to '\r' move to the five lowest signed bytes, below any other.
  const __m128i controls = _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - '\t'))),
                                          _mm_set1_epi8(static_cast<char>(0x80 + ('\r' - '\t') + 1)));
  const __m128i spaces = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), controls);
  return static_cast<unsigned>(__builtin_ctz(~static_cast<unsigned>(_mm_movemask_epi8(spaces))));
}

// What a value's first byte can start: one look-up instead of a chain of
// tests. The words true, false and null are the rest.
enum value_start : unsigned char { start_word, start_string, start_number, start_object, start_array };

struct value_starts {
  value_start of[256] = {};
  constexpr value_starts() {
    auto at = [this](char c) -> value_start& { return of[static_cast<unsigned char>(c)]; };
    at(json_literals[literal_quote][0]) = start_string;
    at(json_literals[literal_hex][0]) = start_number;
    for (const char c : {'+', '-', '.', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}) at(c) = start_number;
    at(json_literals[literal_object][0]) = start_object;
    at(json_literals[literal_array][0]) = start_array;
  }
};
constexpr value_starts value_start_of{};

class parser {
 public:
  parser(const char* first, const char* last, node* root)
      : end_(last), p_(first), root_(root), memory_(root->memory()) {}

  // Children not yet listed (a failed or aborted parse) hold nothing outside
  // the document's memory: they go with the document.
  parser(const parser&) = delete;
  parser& operator=(const parser&) = delete;

  // True when the whole text is one object; else stop() is where it ended.
  bool run();
  const char* stop() const noexcept { return p_; }

 private:
  struct frame {
    bool array;
    const char* item_start;  // where the current member or element attempt began
    std::size_t first_child;  // where its children start in children_
  };

  const char* skip(const char* p) const noexcept {
    // Most calls meet a token at once: every byte above the blank is one.
    if (p == end_ || static_cast<unsigned char>(*p) > ' ') return p;
    // One blank, as after a separator's colon.
    if (*p == ' ' && end_ - p > 1 && static_cast<unsigned char>(p[1]) > ' ') return p + 1;
    return skip_spaces(p);
  }
  // Indentation comes in runs of spaces: those a block at a time.
  const char* skip_spaces(const char* p) const noexcept {
    while (static_cast<std::size_t>(end_ - p) >= space_block) {
      const unsigned n = space_run(p);
      if (n != space_block) return p + n;
      p += space_block;
    }
    while (p != end_ && is_space(*p)) ++p;
    return p;
  }
  bool at(const char* p, char c) const noexcept { return p != end_ && *p == c; }

  // Quoted text at p (whitespace skipped): the bytes between the quotes are
  // [first, last), escapes as escape_length has them. end is behind the
  // closing quote; false when the text does not close. Most texts hold no
  // backslash: the first search ends them inline, the rest goes on out of
  // line.
  bool quoted(const char* p, const char*& first, const char*& last, const char*& end) const noexcept {
    if (!at(p, quote_)) return false;
    first = ++p;
    p = find_quote_or_backslash(p, end_, quote_);
    if (p != end_ && *p == quote_) {
      last = p;
      end = p + 1;
      return true;
    }
    return escaped(p, last, end);
  }
  // The rest of quoted text from p, a backslash or end_.
  bool escaped(const char* p, const char*& last, const char*& end) const noexcept;

  // A word at p (whitespace skipped); on failure the matched letters stay
  // consumed, as the null word's failure leaves them.
  bool word(const char*& p, const char* w) const noexcept {
    for (; *w; ++w, ++p)
      if (p == end_ || *p != *w) return false;
    return true;
  }

  // The value at p for current, a new child of container: scalars are set
  // here; an opened object or array is pushed on frames, becomes the
  // container and sets opened. False when no value matches (p is not
  // meaningful then: the caller restores). The parse's state comes in as
  // run()'s locals, which no call can reach: they stay in registers.
  bool value(const char*& p, node* current, node*& container, frame* frames, std::size_t& depth, bool& opened);
  // Lists the children of container, which closes (f's).
  void list_children(node* container, const frame& f);
  // A new unlisted child of parent (the container of f), held by children_
  // until its container closes.
  node* new_child(node* parent, const frame& f);
  // A NUL-terminated copy of [first, last) in the document's memory.
  const char* keep(const char* first, const char* last, std::uint32_t& size);

  const char* const end_;
  const char* p_;  // the start, then where the parse ended
  node* const root_;
  // The open containers: room for the deepest nesting from the start, so
  // opening one is a store, not a call.
  std::unique_ptr<frame[]> frames_{new frame[max_nesting_depth]};
  std::vector<node*> children_;  // the open containers' children, in order
  document_memory& memory_;
  static constexpr char quote_ = json_literals[literal_quote][0];
  static constexpr char colon_ = json_literals[literal_separator][0];
  static constexpr char comma_ = json_literals[literal_comma][0];
  static constexpr char open_object_ = json_literals[literal_object][0];
  static constexpr char close_object_ = json_literals[literal_object][1];
  static constexpr char close_array_ = json_literals[literal_array][1];
};

__attribute__((noinline)) bool parser::escaped(const char* p, const char*& last, const char*& end) const noexcept {
  while (p != end_ && *p != quote_) {
    const std::size_t n = escape_length(p, end_);
    if (n == 0) break;
    p = find_quote_or_backslash(p + n, end_, quote_);
  }
  last = p;
  if (!at(p, quote_)) return false;
  end = p + 1;
  return true;
}

void parser::list_children(node* container, const frame& f) {
  const std::size_t count = children_.size() - f.first_child;
  container->adopt_children(children_.data() + f.first_child, static_cast<unsigned>(count), memory_);
  children_.resize(f.first_child);
}

node* parser::new_child(node* parent, const frame& f) {
  const auto place = static_cast<std::uint32_t>(children_.size() - f.first_child);
  node* n = node::new_unlisted(parent, place, memory_);
  children_.push_back(n);
  return n;
}

const char* parser::keep(const char* first, const char* last, std::uint32_t& size) {
  const auto n = static_cast<std::size_t>(last - first);
  if (n >= std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  size = static_cast<std::uint32_t>(n);
  return memory_.copy_text(first, n);
}

inline bool parser::value(const char*& p, node* current, node*& container, frame* frames, std::size_t& depth,
                          bool& opened) {
  opened = false;
  const char* q = skip(p);
  if (q == end_) return false;
  switch (value_start_of.of[static_cast<unsigned char>(*q)]) {
    case start_string: {
      const char *first, *last, *end;
      if (!quoted(q, first, last, end)) return false;
      std::uint32_t size;
      const char* text = keep(first, last, size);
      current->refer_string(text, size);
      p = end;
      return true;
    }
    case start_number: {
      const number_match m = scan_number(q, end_);
      switch (m.kind) {
        case number_kind::hex: current->set_integer(m.integer, true); break;
        case number_kind::integer: current->set_integer(m.integer, false); break;
        case number_kind::real: current->set_real(m.real); break;
        case number_kind::none: return false;
      }
      p = m.end;
      return true;
    }
    case start_object:
      if (depth >= max_nesting_depth) return false;
      current->set_node();
      container = current;
      frames[depth++] = frame{false, q + 1, children_.size()};
      opened = true;
      p = q + 1;
      return true;
    case start_array: {
      if (depth >= max_nesting_depth) return false;
      current->set_array();
      const char* r = skip(q + 1);
      if (at(r, close_array_)) {  // the empty array: opened and closed at once
        p = r + 1;
        return true;
      }
      container = current;
      frames[depth++] = frame{true, q + 1, children_.size()};
      opened = true;
      p = q + 1;
      return true;
    }
    case start_word:
      break;
  }
  const char* w = q;
  if (word(w, json_literals[literal_true])) {
    current->set_boolean(true);
    p = w;
    return true;
  }
  w = q;
  if (word(w, json_literals[literal_false])) {
    current->set_boolean(false);
    p = w;
    return true;
  }
  w = q;
  if (word(w, json_literals[literal_null])) {
    p = w;
    return true;
  }
  return false;
}

bool parser::run() {
  const char* p = skip(p_);
  if (!at(p, open_object_)) {
    p_ = p;
    return false;
  }
  node* container = root_;
  container->set_node();
  children_.reserve(64);
  frame* const frames = frames_.get();
  std::size_t depth = 0;
  frames[depth++] = frame{false, p + 1, 0};
  ++p;

  // first: the optional first member or element is next; else the repeated
  // comma part or the closing bracket.
  bool first = true;
  auto fail = [&] {
    p_ = skip(frames[0].item_start);
    return false;
  };
  for (;;) {
    frame& f = frames[depth - 1];
    f.item_start = p;
    const char* q = skip(p);
    if (!first) {
      if (!at(q, comma_)) {
        if (!at(q, f.array ? close_array_ : close_object_)) return fail();
        list_children(container, f);
        if (node* up = container->parent()) container = up;
        p = q + 1;
        if (--depth == 0) {
          p_ = p;
          return p == end_;
        }
        continue;
      }
      q = skip(q + 1);
    }
    node* current;
    if (f.array) {
      current = new_child(container, f);
    } else {
      const char *name_first, *name_last, *name_end;
      if (!at(q, quote_)) {
        // Without its quote the first member is simply absent.
        if (first) {
          first = false;
          continue;
        }
        return fail();
      }
      if (!quoted(q, name_first, name_last, name_end)) return fail();
      std::uint32_t size;
      const char* name = keep(name_first, name_last, size);
      current = new_child(container, f);
      current->refer_name(name, size);
      // The colon mostly follows the name at once.
      q = name_end != end_ && *name_end == colon_ ? name_end : skip(name_end);
      if (!at(q, colon_)) return fail();
      q = q + 1;
    }
    p = q;
    bool opened;
    if (!value(p, current, container, frames, depth, opened)) {
      // A missing first element leaves its null child and goes on.
      if (first && f.array) {
        p = f.item_start;
        first = false;
        continue;
      }
      return fail();
    }
    first = opened;
  }
}

}  // namespace

std::string format_parse_error(const char* prefix, const char* stop, const char* end) {
  std::string s(prefix);
  s.append(stop, end);
  std::string out;
  out.reserve(s.size());
  bool in_run = false;
  for (char c : s) {
    const bool space = is_space(c);
    if (!(space && in_run)) out += c;
    in_run = space;
  }
  return out;
}

node_ptr_t parse_json(const char* first, const char* last) {
  try {
    node_ptr_t root(new node());
    parser p(first, last, root.get());
    if (!p.run()) throw std::logic_error(format_parse_error(parse_error_prefix, p.stop(), last));
    return root;
  } catch (const std::exception&) {
    throw;
  } catch (...) {
    throw std::logic_error("unknown error");
  }
}

node_ptr_t parse_document(const grenwick::text_file& text) {
  const std::string& s = text.content;
  return parse_json(s.data(), s.data() + s.size());
}

namespace {

// The file is read once. UTF-8 text, with its mark or without one, is read
// whole and parsed where it was read; a text behind another encoding's mark
// is converted as it is read.
template <typename Char>
node_ptr_t load(const Char* path) {
  if (!path) return nullptr;
  grenwick::file_bytes file;
  grenwick::text_file text;
  const grenwick::read_status status = grenwick::read_text_file(path, file, text);
  if (status != grenwick::read_ok) throw std::logic_error(grenwick::describe(status));
  if (!file.data) return parse_document(text);
  const char* const first = file.data.get();
  const grenwick::encoding_info_t& found =
      grenwick::detect_encoding(reinterpret_cast<const unsigned char*>(first), file.size);
  return parse_json(first + found.bom_length, first + file.size);
}

}  // namespace

node_ptr_t load_document(const char* path) { return load(path); }

node_ptr_t load_document(const char16_t* path) { return load(path); }

}  // namespace _sorvane_intern
}  // namespace sorvane
