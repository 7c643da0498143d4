// The program's entry: banner, command line, response files, dispatch and the
// error boundary.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "tavrenso/system/switches.h"

namespace tavrenso {

// Whether the value of /t selects an entry kind: equal to name when compared
// by the lower-case mapping of the "C" locale.
bool format_matches(const std::wstring& value, const std::wstring& name);

// Help, build or split, whichever the switches ask for first.
void dispatch(std::wostream& out, const wcmdlsw_t& switches);

// The whole run. command_line supplies the process's command line (read once
// for the map and again for the response files). Every std::exception ends up
// as its text and a line end on err, with the result -1; otherwise 0.
int run_program(std::wostream& out, std::ostream& err,
                const std::function<std::wstring()>& command_line);

}  // namespace tavrenso
