// The parsed command line: switch name -> its values in order of appearance.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavrenso {

template <class Char, class Traits = std::char_traits<Char>, class Alloc = std::allocator<Char>>
class cmd_line_switches
    : public std::unordered_map<std::basic_string<Char, Traits, Alloc>,
                                std::vector<std::basic_string<Char, Traits, Alloc>>> {
 public:
  using string_type = std::basic_string<Char, Traits, Alloc>;

  cmd_line_switches() = default;
  explicit cmd_line_switches(const string_type& text) { parse_switches(text, *this); }
};

using wcmdlsw_t = cmd_line_switches<wchar_t>;

// The whole command line of the process, program path included.
std::wstring get_command_line();

// The command line past the program's path, where the switches are: a
// folder such as "build-t" or "/opt/x-help" in the path is no switch.
std::wstring program_arguments(const std::wstring& line);

// The pattern that finds a switch: introducer, name, optional ":" value.
const wchar_t* switch_pattern();

// Adds the switches found in text to the map; text that forms no switch is
// passed over.
void parse_switches(const std::wstring& text, wcmdlsw_t& switches);

// Every run of two or more double quotes becomes one.
std::wstring unquote_value(std::wstring value);

// The last value of the named switch, or fallback when it is absent or has
// no value.
std::wstring switch_value(const wcmdlsw_t& switches, const std::wstring& name,
                          const std::wstring& fallback = std::wstring());

}  // namespace tavrenso
