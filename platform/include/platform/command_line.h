// Rebuilding a Windows command line from POSIX argv (see GetCommandLineW).
#pragma once

#include <string>
#include <vector>

namespace platform {

// The command line a Windows user would have typed for the same words:
// argv[0] with backslashes (quoted when it holds a blank); the value after a
// switch's colon, or a whole argument that is no switch, quoted with inner
// double quotes doubled when it holds a blank, a double quote or any other
// character an unquoted switch value cannot carry. Arguments are joined by
// one blank. Bytes that are not UTF-8 become U+DC80+byte.
std::wstring build_command_line(const std::vector<std::string>& argv);

}  // namespace platform
