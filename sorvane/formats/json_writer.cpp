// The JSON text writer. Walks the tree with an explicit stack (children by
// index, never by sibling search), so neither depth nor width costs more
// than the text itself.
#include "sorvane/formats/json_writer.h"

#include <string_view>
#include <vector>

#include "grenwick/text.h"
#include "grenwick/text_writer.h"
#include "sorvane/formats/json_literals.h"
#include "sorvane/formats/json_numbers.h"
#include "sorvane/formats/nesting.h"
#include "sorvane/formats/quote_scan.h"

namespace sorvane {
namespace _sorvane_intern {
namespace {

bool is_array(const node* n) noexcept { return n->type() == type_nodes && n->has_flag(flag_array); }

// Stored text as written: a quote behind an even run of backslashes gets one
// more, and an odd final run is completed, so no stored text can end the
// quotes early. Text the parser or the escaping setters stored needs neither.
void write_quoted(std::string& out, std::string_view text) {
  const char quote = json_literals[literal_quote][0];
  out += quote;
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* pending = p;  // bytes not yet appended start here
  std::size_t backslashes = 0;  // the run right before p
  while (p != end) {
    const char* hit = find_quote_or_backslash(p, end, quote);
    if (hit != p) backslashes = 0;
    p = hit;
    if (p == end) break;
    if (*p == '\\') {
      ++backslashes;
      ++p;
      continue;
    }
    if (backslashes % 2 == 0) {
      out.append(pending, static_cast<std::size_t>(p - pending));
      out += '\\';
      pending = p;
    }
    backslashes = 0;
    ++p;
  }
  out.append(pending, static_cast<std::size_t>(end - pending));  // the length form: no general replace
  if (backslashes % 2 != 0) out += '\\';
  out += quote;
}

class writer {
 public:
  writer(std::string& out, bool compact)
      : out_(out),
        compact_(compact),
        indent_(json_literals[literal_indent]),
        separator_(json_literals[literal_separator]),
        line_end_(json_literals[literal_line_end]) {}
  int run(const node* top, unsigned level);

 private:
  struct frame {
    const node* n;
    unsigned next;  // index of the next child to write
    unsigned size;
    unsigned level;
    bool array;
  };
  // Writes n's name part (when named) and value; an object or array with
  // children is opened and pushed. False when that would nest too deep.
  bool write(const node* n, unsigned level, bool named);
  // level indentation steps, appended at once.
  void indent(unsigned level);

  std::string& out_;
  const bool compact_;
  // The literals written most, measured once instead of at every member.
  const std::string_view indent_, separator_, line_end_;
  std::string indents_;  // the indentation of the deepest level so far
  std::vector<frame> stack_;
};

void writer::indent(unsigned level) {
  const std::size_t length = std::size_t{level} * indent_.size();
  while (indents_.size() < length) indents_.append(indent_.data(), indent_.size());
  out_.append(indents_.data(), length);
}

bool writer::write(const node* n, unsigned level, bool named) {
  const char* const* l = json_literals;
  if (named && !n->has_flag(flag_root)) {
    if (!compact_) indent(level);
    write_quoted(out_, n->name_text());
    if (compact_) out_ += l[literal_separator][0];
    else out_ += separator_;
  }
  switch (n->type()) {
    case type_nodes: {
      if (stack_.size() + 1 > max_nesting_depth) return false;
      const bool array = is_array(n);
      const char* brackets = l[array ? literal_array : literal_object];
      out_ += brackets[0];
      const unsigned size = n->size();
      if (size == 0) {
        out_ += brackets[1];
      } else {
        if (!compact_ && !array) out_ += line_end_;
        stack_.push_back(frame{n, 0, size, array ? level : level + 1, array});
      }
      break;
    }
    case type_integer: append_integer(out_, n->get_integer(0), n->has_flag(flag_hex)); break;
    case type_real: append_real(out_, n->get_real(0.0)); break;
    case type_boolean: out_ += l[n->get_boolean(false) ? literal_true : literal_false]; break;
    case type_string: write_quoted(out_, n->string_text()); break;
    default: out_ += l[literal_null]; break;
  }
  return true;
}

int writer::run(const node* top, unsigned level) {
  const std::size_t start = out_.size();
  const char* const* l = json_literals;
  // The node saving starts from gets no name part: a member saved alone is
  // a document of its own.
  if (!write(top, level, false)) {
    out_.resize(start);
    return -1;
  }
  while (!stack_.empty()) {
    frame& f = stack_.back();
    if (f.next > 0) {  // behind a child
      if (f.next < f.size) out_ += l[literal_comma][0];
      if (!compact_ && !f.array) out_ += l[literal_line_end][0];
    }
    if (f.next < f.size) {
      const node* child = f.n->at(f.next++);
      // Array elements carry no names. write may push: f is not used after.
      if (!write(child, f.level, !f.array)) {
        out_.resize(start);
        return -1;
      }
      continue;
    }
    // The closing bracket stands at the level of the line that opened it.
    if (!compact_ && !f.array) indent(f.level - 1);
    out_ += l[f.array ? literal_array : literal_object][1];
    stack_.pop_back();
  }
  return 0;
}

template <typename Char>
bool save(const node* n, const Char* path, bool compact, grenwick::encoding_t encoding) {
  if (!n || !path) return false;
  grenwick::text_file text;
  if (write_node(text.content, n, compact, 0) != 0) return false;
  return grenwick::write_text_file(path, text, encoding, true) == 1;
}

}  // namespace

int write_node(std::string& out, const node* n, bool compact, unsigned level) {
  if (!n) return -1;
  return writer(out, compact).run(n, level);
}

bool save_document(const node* n, const char* path, bool compact, grenwick::encoding_t encoding) {
  return save(n, path, compact, encoding);
}

bool save_document(const node* n, const char16_t* path, bool compact, grenwick::encoding_t encoding) {
  return save(n, path, compact, encoding);
}

}  // namespace _sorvane_intern
}  // namespace sorvane
