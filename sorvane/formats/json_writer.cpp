// The JSON text writer. Walks the tree with an explicit stack (children by
// index, never by sibling search), so neither depth nor width costs more
// than the text itself. The text goes to a fixed buffer that is handed on
// when full, so a save never holds the whole text.
#include "sorvane/formats/json_writer.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "sorvane/formats/escape_rule.h"
#include "sorvane/formats/json_literals.h"
#include "sorvane/formats/json_numbers.h"
#include "sorvane/formats/nesting.h"
#include "sorvane/formats/quote_scan.h"

namespace sorvane {
namespace _sorvane_intern {
namespace {

using grenwick::text_output;

constexpr char quote = json_literals[literal_quote][0];

// Copies text that can stand between quotes as stored to o (room for 16
// bytes more than the text) and answers the end of the copy; null, with o
// scribbled on, when the text has a quote or ends in a backslash (the slow
// path's cases). Up to sixteen bytes are copied and searched in the same two
// overlapping words.
inline char* copy_plain(char* o, std::string_view text) noexcept {
  const char* const from = text.data();
  const std::size_t n = text.size();
  if (n == 0) return o;
  constexpr std::uint64_t quotes = scan_ones * static_cast<unsigned char>(quote);
  std::uint64_t hits;
  if (n >= 8) {
    if (n > 16) {
      const char* const end = from + n;
      if (find_quote(from, end, quote) != end || end[-1] == '\\') return nullptr;
      std::memcpy(o, from, n);
      return o + n;
    }
    std::uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(o, &a, 8);
    std::memcpy(o + n - 8, &b, 8);
    hits = zero_bytes(a ^ quotes) | zero_bytes(b ^ quotes);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + n - 4, 4);
    std::memcpy(o, &a, 4);
    std::memcpy(o + n - 4, &b, 4);
    hits = zero_bytes((std::uint64_t{a} << 32 | b) ^ quotes);
  } else {
    const char a = from[0], b = from[n / 2], c = from[n - 1];
    o[0] = a;
    o[n / 2] = b;
    o[n - 1] = c;
    hits = static_cast<std::uint64_t>((a == quote) | (b == quote) | (c == quote));
  }
  if (hits != 0 || from[n - 1] == '\\') return nullptr;
  return o + n;
}

// The length of the run of backslashes that ends right before p.
std::size_t backslashes_before(const char* begin, const char* p) noexcept {
  const char* q = p;
  while (q != begin && q[-1] == '\\') --q;
  return static_cast<std::size_t>(p - q);
}

class writer {
 public:
  // check_escapes: hold names and strings to the reader's escape rule (not
  // needed where the reader took them all).
  writer(text_output& out, bool compact, bool check_escapes)
      : out_(out),
        compact_(compact),
        check_escapes_(check_escapes),
        indent_(json_literals[literal_indent]),
        // Compact text has the colon alone.
        separator_(json_literals[literal_separator], compact ? 1 : std::strlen(json_literals[literal_separator])),
        line_end_(compact ? "" : json_literals[literal_line_end]),
        comma_(json_literals[literal_comma]) {
    std::memcpy(separator_bytes_, json_literals[literal_separator], sizeof separator_bytes_);
    leads_.append(comma_.data(), comma_.size()).append(line_end_.data(), line_end_.size());
    leads_.append(lead_copy, ' ');
  }
  int run(const node* top, unsigned level);

 private:
  // Leads up to this long are copied as one fixed block: leads_ always has
  // this many bytes behind the longest lead in use.
  static constexpr std::size_t lead_copy = 32;
  // What a member takes besides its lead, name and string text: quotes,
  // separator, and a number, word or bracket.
  static constexpr std::size_t member_room = 4 + max_number_text;

  struct frame {
    node* const* begin;
    node* const* next;  // the next child to write
    node* const* end;
    std::size_t lead;  // before a member but the first: see lead_length
    unsigned level;    // of the members' lines
    bool array;
  };

  // The comma, line end and level indentation steps that stand before a
  // member (indented); the comma alone when compact.
  std::size_t lead_length(unsigned level) const noexcept {
    return comma_.size() + line_end_.size() + (compact_ ? 0 : std::size_t{level} * indent_.size());
  }
  // length bytes of the prepared leads from offset from (0: with the comma).
  char* put_lead(char* o, std::size_t from, std::size_t length) const noexcept {
    if (length > lead_copy) {
      std::memcpy(o, leads_.data() + from, length);
    } else {
      std::memcpy(o, leads_.data() + from, lead_copy);  // the caller's room covers it
    }
    return o + length;
  }
  // Opens a container that has children at o: its bracket, and a frame for
  // the children. level: that of the line it stands on. Answers the end.
  char* open(char* o, const node* n, unsigned level);
  // Writes a value that is neither a string nor a container with children
  // at o (room for max_number_text bytes); answers the end.
  static char* put_leaf(char* o, const node* n) noexcept;
  // Writes a child with what stands before it: comma, line end, indentation
  // and name. False when it would nest too deep or holds an escape the reader
  // refuses; a container with children is opened.
  bool write_child(const node* child, bool first, const frame& f);
  // The same where a name or string holds a quote or ends in a backslash (see
  // write_quoted), where the member outgrows the buffer, or for a root among
  // members (written without a name); only write_child calls it, after its
  // checks, so it always succeeds.
  bool write_child_slowly(const node* child, bool first, const frame& f);
  // before, text in quotes, then after. Stored text as written: a quote behind
  // an even run of backslashes gets one more, and an odd final run is
  // completed, so no stored text can end the quotes early. Text the parser or
  // the escaping setters stored needs neither.
  void write_quoted(std::string_view before, std::string_view text, std::string_view after);

  text_output& out_;
  const bool compact_;
  const bool check_escapes_;
  const std::string_view indent_, separator_, line_end_;  // line_end_ empty when compact
  const std::string_view comma_;
  char separator_bytes_[2];
  std::string leads_;  // comma, line end, blanks; lead_copy more blanks
  std::vector<frame> stack_;
};

void writer::write_quoted(std::string_view before, std::string_view text, std::string_view after) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  out_.append(before.data(), before.size());
  out_.put(quote);
  const char* pending = begin;  // bytes not yet appended start here
  for (const char* q = find_quote(begin, end, quote); q != end; q = find_quote(q + 1, end, quote)) {
    if (backslashes_before(begin, q) % 2 != 0) continue;  // escaped already
    out_.append(pending, static_cast<std::size_t>(q - pending));
    out_.put('\\');
    pending = q;
  }
  out_.append(pending, static_cast<std::size_t>(end - pending));
  if (backslashes_before(begin, end) % 2 != 0) out_.put('\\');
  out_.put(quote);
  out_.append(after.data(), after.size());
}

char* writer::open(char* o, const node* n, unsigned level) {
  const bool array = n->is_array();
  *o++ = json_literals[array ? literal_array : literal_object][0];  // an object's line end comes with its first member
  const unsigned members = array ? level : level + 1;
  const std::size_t lead = array ? comma_.size() : lead_length(members);
  if (leads_.size() < lead + lead_copy) leads_.append(lead + lead_copy - leads_.size(), ' ');
  node* const* children = n->children();
  stack_.push_back(frame{children, children, children + n->size(), lead, members, array});
  return o;
}

char* writer::put_leaf(char* o, const node* n) noexcept {
  const char* const* l = json_literals;
  switch (n->type()) {
    case type_integer: return write_integer(o, n->stored_integer(), n->has_flag(flag_hex));
    case type_real: return write_real(o, n->stored_real());
    case type_nodes: {  // one without children
      const char* brackets = l[n->is_array() ? literal_array : literal_object];
      o[0] = brackets[0];
      o[1] = brackets[1];
      return o + 2;
    }
    case type_boolean: {
      const bool value = n->stored_boolean();
      std::memcpy(o, l[value ? literal_true : literal_false], 5);  // "true" with its NUL, or "false"
      return o + (value ? 4 : 5);
    }
    default: std::memcpy(o, l[literal_null], 4); return o + 4;
  }
}

bool writer::write_child(const node* child, bool first, const frame& f) {
  const node_type_t type = child->type();
  // Empty containers count as well: what is written loads.
  if (type == type_nodes && stack_.size() + 1 > max_nesting_depth) return false;
  // Every escape in names and strings must load too (escape_rule.h).
  if (check_escapes_) {
    if (type == type_string && !escapes_readable(child->stored_string())) return false;
    if (!f.array && !child->has_flag(flag_root) && !escapes_readable(child->name())) return false;
  }
  if (!f.array && child->has_flag(flag_root)) return write_child_slowly(child, first, f);
  const std::size_t from = first ? comma_.size() : 0;
  const std::size_t lead = f.lead - from;
  const std::string_view name = f.array ? std::string_view() : child->name();
  const std::string_view text = type == type_string ? child->stored_string() : std::string_view();
  const std::size_t need = member_room + lead_copy + lead + name.size() + text.size();
  if (need > text_output::capacity) return write_child_slowly(child, first, f);
  char* o = put_lead(out_.room(need), from, lead);
  if (!f.array) {
    *o++ = quote;
    o = copy_plain(o, name);
    if (o == nullptr) return write_child_slowly(child, first, f);
    *o++ = quote;
    std::memcpy(o, separator_bytes_, 2);
    o += separator_.size();
  }
  if (type == type_string) {
    *o++ = quote;
    o = copy_plain(o, text);
    if (o == nullptr) return write_child_slowly(child, first, f);
    *o++ = quote;
  } else if (type == type_nodes && child->size() != 0) {
    o = open(o, child, f.level);
  } else {
    o = put_leaf(o, child);
  }
  out_.advance(o);
  return true;
}

bool writer::write_child_slowly(const node* child, bool first, const frame& f) {
  const node_type_t type = child->type();
  const std::size_t from = first ? comma_.size() : 0;
  std::string_view before(leads_.data() + from, f.lead - from);
  if (f.array) {  // elements carry no names and stay on one line
    out_.append(before.data(), before.size());
  } else if (!child->has_flag(flag_root)) {
    write_quoted(before, child->name(), separator_);
  } else {  // a root among members is written without a name
    before = std::string_view(leads_.data() + from, lead_length(0) - from);
    out_.append(before.data(), before.size());
  }
  if (type == type_string) {
    write_quoted({}, child->stored_string(), {});
    return true;
  }
  char* o = out_.room(max_number_text);
  out_.advance(type == type_nodes && child->size() != 0 ? open(o, child, f.level) : put_leaf(o, child));
  return true;
}

int writer::run(const node* top, unsigned level) {
  // The node saving starts from gets no name part: a member saved alone is
  // a document of its own.
  if (top->type() == type_string) {
    if (check_escapes_ && !escapes_readable(top->stored_string())) return -1;
    write_quoted({}, top->stored_string(), {});
    return 0;
  }
  char* o = out_.room(max_number_text);
  if (top->size() == 0) {
    out_.advance(put_leaf(o, top));
    return 0;
  }
  out_.advance(open(o, top, level));
  while (!stack_.empty()) {
    // The children of the innermost open container, until one opens another.
    frame& f = stack_.back();
    const std::size_t depth = stack_.size();
    while (f.next != f.end) {
      const bool first = f.next == f.begin;
      if (!write_child(*f.next++, first, f)) return -1;
      if (stack_.size() != depth) break;  // f moved with the push
    }
    if (stack_.size() != depth) continue;
    // The closing bracket stands at the level of the line that opened it.
    const frame done = f;
    stack_.pop_back();
    const std::size_t close = done.array ? 0 : lead_length(done.level - 1) - comma_.size();
    o = put_lead(out_.room(close + lead_copy + 1), comma_.size(), close);
    *o++ = json_literals[done.array ? literal_array : literal_object][1];
    out_.advance(o);
  }
  return 0;
}

template <typename Char>
bool save(const node* n, const Char* path, bool compact, grenwick::encoding_t encoding) {
  if (!n || !path) return false;
  // A refused tree fails the fill: the new file, part written, is dropped.
  const auto fill = [&](text_output& out) { return write_node(out, n, compact, 0) == 0; };
  return grenwick::write_text_file(path, encoding, true, fill) == 1;
}

}  // namespace

int write_node(text_output& out, const node* n, bool compact, unsigned level) {
  if (!n) return -1;
  return writer(out, compact, !n->memory().all_texts_parsed()).run(n, level);
}

int write_node(std::string& out, const node* n, bool compact, unsigned level) {
  const std::size_t start = out.size();
  int result = -1;
  {
    grenwick::string_output text(out);
    result = write_node(text, n, compact, level);
    if (!text.finish()) result = -1;
  }
  if (result != 0) out.resize(start);
  return result;
}

bool save_document(const node* n, const char* path, bool compact, grenwick::encoding_t encoding) {
  return save(n, path, compact, encoding);
}

bool save_document(const node* n, const char16_t* path, bool compact, grenwick::encoding_t encoding) {
  return save(n, path, compact, encoding);
}

}  // namespace _sorvane_intern
}  // namespace sorvane
