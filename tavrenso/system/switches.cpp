/*
 * Splits the process command line into switches. program_arguments drops the program name.
 * parse_switches finds each "-name" or "/name" with an optional ":value", quoted or bare, and
 * appends the values by name into wcmdlsw_t. switch_value reads back the last value given for a
 * name.
 */
#include "tavrenso/system/switches.h"

#include "platform/kernel.h"
#include "platform/regex.h"

namespace tavrenso {

std::wstring get_command_line() {
  const wchar_t* line = GetCommandLineW();
  return line != nullptr ? std::wstring(line) : std::wstring();
}

std::wstring program_arguments(const std::wstring& line) {
  std::wstring::size_type i = 0;
  if (!line.empty() && line[0] == L'"') {
    // Quoted: up to the closing quote; a doubled quote stands for one.
    for (i = 1; i < line.size(); ++i) {
      if (line[i] != L'"') continue;
      if (i + 1 < line.size() && line[i + 1] == L'"') {
        ++i;
        continue;
      }
      ++i;
      break;
    }
  } else {
    while (i < line.size() && line[i] != L' ' && line[i] != L'\t') ++i;
  }
  // Blanks after the program name stay, so "x.exe /a" gives " /a".
  return line.substr(i);
}

const wchar_t* switch_pattern() {
  return LR"re([-\/]{1}([[:alnum:]]+)(?:[:]{1}(?:"((?:[^"]|["]{2}?)*)"|([[:alnum:][:punct:]]+)))?)re";
}

void parse_switches(const std::wstring& text, wcmdlsw_t& switches) {
  if (text.empty()) return;
  // Compiled once: the entry parses twice when response files are used.
  static const platform::wregex pattern(switch_pattern());
  platform::wsmatch match;
  auto start = text.cbegin();
  const auto end = text.cend();
  while (start != end && boost::regex_search(start, end, match, pattern)) {
    // Indexing makes an entry for the name even when no value follows, leaving its list empty.
    auto& values = switches[match.str(1)];
    if (match[2].matched)
      values.push_back(unquote_value(match.str(2)));
    else if (match[3].matched)
      values.push_back(match.str(3));
    start = match[0].second;
  }
}

std::wstring unquote_value(std::wstring value) {
  std::wstring result;
  result.reserve(value.size());
  for (std::wstring::size_type i = 0; i < value.size();) {
    result.push_back(value[i]);
    // A run of consecutive quotes is kept as one, so a""b becomes a"b.
    if (value[i] == L'"') {
      while (i < value.size() && value[i] == L'"') ++i;
    } else {
      ++i;
    }
  }
  return result;
}

std::wstring switch_value(const wcmdlsw_t& switches, const std::wstring& name,
                          const std::wstring& fallback) {
  const auto it = switches.find(name);
  // A switch given several times yields its last value; one given without a value yields the
  // fallback.
  if (it != switches.end() && !it->second.empty()) return it->second.back();
  return fallback;
}

}  // namespace tavrenso
