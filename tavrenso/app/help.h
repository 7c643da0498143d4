// The program's help: one line per switch.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tavrenso {

using help_table_t = std::vector<std::pair<std::wstring, std::wstring>>;

// Switch name and text, in the order of the full listing.
help_table_t help_table();

// An empty topic prints every entry; otherwise only the entry whose name
// equals the topic exactly, or nothing.
void print_help(std::wostream& out, const std::wstring& topic);

}  // namespace tavrenso
