// Slash-separated paths: member names, [position], [+] (create mode: a new
// array element), "@" (the root) and ".." (the parent).
#include <algorithm>
#include <string>
#include <string_view>

#include "grenwick/bounded_strlen.h"
#include "grenwick/tokenizer.h"
#include "platform/crt.h"
#include "platform/surrogates.h"
#include "sorvane/model/node.h"

namespace sorvane {
namespace _sorvane_intern {
namespace {

using grenwick::_grenwick_intern::basic_tokenizer;
using grenwick::_grenwick_intern::char_separator;

// Positions from here up answer null; 0xFFFFFFFF is also what an unreadable
// position reads as.
constexpr unsigned long first_invalid_position = 0xFFFFFFF0ul;

// The text between the brackets as the 32-bit runtime's strtoul reads it in
// base 10 (white space, one sign, a minus negating modulo 2^32, overflow
// giving 0xFFFFFFFF); text left over makes it 0xFFFFFFFF. Bytes from 0x80 up
// are widened to the layer's escaped-byte units, which are neither space nor
// digit, as no byte above ASCII is for the runtime.
unsigned long read_position(std::string_view digits) {
  std::wstring wide;
  wide.reserve(digits.size());
  for (const char c : digits) {
    const auto b = static_cast<unsigned char>(c);
    wide.push_back(static_cast<wchar_t>(b < 0x80 ? char32_t{b} : platform::escaped_byte(b)));
  }
  wchar_t* end = nullptr;
  const unsigned long value = crt::wcstoul(wide.c_str(), &end, 10);
  return end == wide.c_str() + wide.size() ? value : 0xFFFFFFFFul;
}

bool is_bracket_token(std::string_view token) {
  return token.size() >= 3 && token.front() == '[' && token.back() == ']';
}

node* step(node* current, std::string_view token, bool create) {
  if (token == "@") return current->root();
  if (token == "..") return current->parent() != nullptr ? current->parent() : current;
  if (is_bracket_token(token)) {
    if (create && token[1] == '+') {
      if (current->type() == type_null) current->set_array();
      if (current->is_array()) return current->add_null({});
      return current;  // a scalar or an object: the step has no effect
    }
    const unsigned long position = read_position(token.substr(1, token.size() - 2));
    return position < first_invalid_position ? current->at(static_cast<unsigned>(position)) : nullptr;
  }
  const grenwick::u8string name(token.data(), std::min<std::size_t>(token.size(), max_c_text));
  node* child = current->get_child(name);
  if (child == nullptr && create) child = current->add_null(name);
  return child;
}

}  // namespace

node* node::resolve_path(const char* path, bool create) {
  node* current = this;
  if (path == nullptr) return current;
  const basic_tokenizer<char_separator<char>> tokens(path, char_separator<char>("/"));
  for (auto token = tokens.begin(); current != nullptr && token != tokens.end(); ++token)
    current = step(current, *token, create);
  return current;
}

}  // namespace _sorvane_intern
}  // namespace sorvane
