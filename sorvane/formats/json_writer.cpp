// The JSON text writer. Walks the tree with an explicit stack (children by
// index, never by sibling search), so neither depth nor width costs more
// than the text itself. The text goes to a fixed buffer that is handed on
// when full, so a save never holds the whole text.
#include "sorvane/formats/json_writer.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "sorvane/formats/json_literals.h"
#include "sorvane/formats/json_numbers.h"
#include "sorvane/formats/nesting.h"
#include "sorvane/formats/quote_scan.h"

namespace sorvane {
namespace _sorvane_intern {
namespace {

using grenwick::text_output;

// An empty view may have no data at all, which memcpy must not be given.
// Most names, leads and separators are a few bytes: two overlapping fixed
// copies cost less than the library call.
char* copy(char* to, std::string_view text) noexcept {
  const char* const from = text.data();
  const std::size_t n = text.size();
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n != 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
  return to + n;
}

class writer {
 public:
  writer(text_output& out, bool compact)
      : out_(out),
        compact_(compact),
        quote_(json_literals[literal_quote][0]),
        indent_(json_literals[literal_indent]),
        // Compact text has the colon alone.
        separator_(json_literals[literal_separator], compact ? 1 : std::strlen(json_literals[literal_separator])),
        line_end_(compact ? "" : json_literals[literal_line_end]),
        comma_(json_literals[literal_comma]),
        leads_(comma_) {
    leads_.append(line_end_.data(), line_end_.size());
  }
  int run(const node* top, unsigned level);

 private:
  struct frame {
    const node* n;
    unsigned next;  // index of the next child to write
    unsigned size;
    unsigned level;
    bool array;
  };
  // Writes n's value; an object or array with children is opened and pushed.
  // False when that would nest too deep.
  bool write_value(const node* n, unsigned level);
  // before, text in quotes, then after. Stored text as written: a quote behind
  // an even run of backslashes gets one more, and an odd final run is
  // completed, so no stored text can end the quotes early. Text the parser or
  // the escaping setters stored needs neither.
  void write_quoted(std::string_view before, std::string_view text, std::string_view after);
  // What stands before a member: the comma unless it is the first, and
  // (indented) the line end and level indentation steps. One view of a
  // prepared run, grown to the deepest level so far.
  std::string_view lead(unsigned level, bool first);

  text_output& out_;
  const bool compact_;
  const char quote_;
  const std::string_view indent_, separator_, line_end_;  // line_end_ empty when compact
  const std::string_view comma_;
  std::string leads_;  // comma, line end, blanks
  std::vector<frame> stack_;
};

std::string_view writer::lead(unsigned level, bool first) {
  const std::size_t blanks = compact_ ? 0 : std::size_t{level} * indent_.size();
  const std::size_t length = comma_.size() + line_end_.size() + blanks;
  while (leads_.size() < length) leads_.append(indent_.data(), indent_.size());
  const std::size_t from = first ? comma_.size() : 0;
  return std::string_view(leads_.data() + from, length - from);
}

// The length of the run of backslashes that ends right before p.
std::size_t backslashes_before(const char* begin, const char* p) noexcept {
  const char* q = p;
  while (q != begin && q[-1] == '\\') --q;
  return static_cast<std::size_t>(p - q);
}

void writer::write_quoted(std::string_view before, std::string_view text, std::string_view after) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* quote = find_quote(begin, end, quote_);
  const bool odd_end = backslashes_before(begin, end) % 2 != 0;
  const std::size_t total = before.size() + text.size() + after.size() + 2;
  if (quote == end && !odd_end && total <= text_output::capacity) {  // the common case: one copy
    char* o = copy(out_.room(total), before);
    *o++ = quote_;
    o = copy(o, text);
    *o++ = quote_;
    out_.advance(copy(o, after));
    return;
  }
  out_.append(before.data(), before.size());
  out_.put(quote_);
  const char* pending = begin;  // bytes not yet appended start here
  for (; quote != end; quote = find_quote(quote + 1, end, quote_)) {
    if (backslashes_before(begin, quote) % 2 != 0) continue;  // escaped already
    out_.append(pending, static_cast<std::size_t>(quote - pending));
    out_.put('\\');
    pending = quote;
  }
  out_.append(pending, static_cast<std::size_t>(end - pending));
  if (odd_end) out_.put('\\');
  out_.put(quote_);
  out_.append(after.data(), after.size());
}

bool writer::write_value(const node* n, unsigned level) {
  const char* const* l = json_literals;
  switch (n->type()) {
    case type_nodes: {
      if (stack_.size() + 1 > max_nesting_depth) return false;
      const bool array = n->is_array();
      const char* brackets = l[array ? literal_array : literal_object];
      const unsigned size = n->size();
      if (size == 0) {
        char* o = out_.room(2);
        o[0] = brackets[0];
        o[1] = brackets[1];
        out_.advance(o + 2);
      } else {
        out_.put(brackets[0]);  // an object's line end comes with its first member
        stack_.push_back(frame{n, 0, size, array ? level : level + 1, array});
      }
      break;
    }
    case type_integer: {
      char* o = out_.room(max_number_text);
      out_.advance(write_integer(o, n->get_integer(0), n->has_flag(flag_hex)));
      break;
    }
    case type_real: {
      char* o = out_.room(max_number_text);
      out_.advance(write_real(o, n->get_real(0.0)));
      break;
    }
    case type_boolean: {
      const char* word = l[n->get_boolean(false) ? literal_true : literal_false];
      out_.append(word, std::strlen(word));
      break;
    }
    case type_string: write_quoted({}, n->string_text(), {}); break;
    default: out_.append(l[literal_null], std::strlen(l[literal_null])); break;
  }
  return true;
}

int writer::run(const node* top, unsigned level) {
  const char* const* l = json_literals;
  // The node saving starts from gets no name part: a member saved alone is
  // a document of its own.
  if (!write_value(top, level)) return -1;
  while (!stack_.empty()) {
    frame& f = stack_.back();
    if (f.next < f.size) {
      const bool first = f.next == 0;
      const node* child = f.n->at(f.next++);
      if (f.array) {  // elements carry no names and stay on one line
        if (!first) out_.put(comma_[0]);
      } else if (!child->has_flag(flag_root)) {
        write_quoted(lead(f.level, first), child->name(), separator_);
      } else {  // a root among members is written without a name
        const std::string_view line = lead(0, first);
        out_.append(line.data(), line.size());
      }
      // write_value may push: f is not used after.
      if (!write_value(child, f.level)) return -1;
      continue;
    }
    // The closing bracket stands at the level of the line that opened it.
    if (!f.array) {
      const std::string_view line = lead(f.level - 1, true);
      out_.append(line.data(), line.size());
    }
    out_.put(l[f.array ? literal_array : literal_object][1]);
    stack_.pop_back();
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
  return writer(out, compact).run(n, level);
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
