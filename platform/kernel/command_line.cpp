// GetCommandLineW: the process's argv, read from /proc/self/cmdline, joined
// into one Windows command line.
#include "platform/command_line.h"

#include <fstream>
#include <iterator>

#include "platform/detail/unicode.h"
#include "platform/kernel.h"
#include "platform/text.h"

namespace platform {
namespace {

// Characters an unquoted switch value ([[:alnum:][:punct:]]+) carries.
bool plain_char(wchar_t c) {
  return c != L'"' && (unicode::is_alnum(static_cast<char32_t>(c)) ||
                       unicode::is_punct(static_cast<char32_t>(c)));
}

bool needs_quotes(std::wstring_view s) {
  for (wchar_t c : s)
    if (!plain_char(c)) return true;
  return false;
}

std::wstring quoted(std::wstring_view s) {
  std::wstring q = L"\"";
  for (wchar_t c : s) {
    q += c;
    if (c == L'"') q += L'"';
  }
  q += L'"';
  return q;
}

// Length of "-name:" or "/name:" (or of "-name" when no colon follows); 0 when
// the argument is no switch.
std::size_t switch_prefix(std::wstring_view arg, bool& has_value) {
  has_value = false;
  if (arg.size() < 2 || (arg[0] != L'-' && arg[0] != L'/')) return 0;
  std::size_t i = 1;
  while (i < arg.size() && unicode::is_alnum(static_cast<char32_t>(arg[i]))) ++i;
  if (i == 1) return 0;
  if (i == arg.size()) return i;
  if (arg[i] != L':') return 0;
  has_value = true;
  return i + 1;
}

std::wstring typed_argument(std::wstring_view arg) {
  bool has_value = false;
  const std::size_t prefix = switch_prefix(arg, has_value);
  if (prefix != 0) {
    if (!has_value) return std::wstring(arg);
    const std::wstring_view value = arg.substr(prefix);
    // An empty value stays as typed ("/i:"): the shell gives no way to tell it
    // from an explicit empty pair of quotes.
    if (value.empty() || !needs_quotes(value)) return std::wstring(arg);
    return std::wstring(arg.substr(0, prefix)) + quoted(value);
  }
  if (arg.empty() || needs_quotes(arg)) return quoted(arg);
  return std::wstring(arg);
}

std::wstring typed_program(std::wstring program) {
  for (wchar_t& c : program)
    if (c == L'/') c = L'\\';
  bool blank = false;
  for (wchar_t c : program)
    if (unicode::is_space(static_cast<char32_t>(c)) || c == L'"') blank = true;
  return blank ? quoted(program) : program;
}

std::vector<std::string> process_arguments() {
  std::vector<std::string> argv;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t nul = all.find('\0', start);
    if (nul == std::string::npos) nul = all.size();
    argv.push_back(all.substr(start, nul - start));
    start = nul + 1;
  }
  return argv;
}

}  // namespace

std::wstring build_command_line(const std::vector<std::string>& argv) {
  std::wstring line;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::wstring arg = from_utf8(argv[i]);
    if (i == 0) {
      line = typed_program(arg);
    } else {
      line += L' ';
      line += typed_argument(arg);
    }
  }
  return line;
}

}  // namespace platform

LPWSTR GetCommandLineW() {
  static std::wstring line = platform::build_command_line(platform::process_arguments());
  return line.data();
}
