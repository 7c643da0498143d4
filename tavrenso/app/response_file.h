// Response files: more command-line text, read from files named by /rsp.
#pragma once

#include <ostream>
#include <string>

#include "tavrenso/system/path.h"
#include "tavrenso/system/switches.h"

namespace tavrenso {

// The file's bytes decoded as UTF-8; empty when it cannot be read.
std::wstring read_response_file(const wpath_t& path);

// When /rsp has values: appends a blank and the text of every /rsp file that
// exists to command_line, writes the "rsp: " line and rebuilds the map from the
// extended line. Returns whether it ran.
bool expand_response_files(std::wostream& out, wcmdlsw_t& switches, const std::wstring& command_line);

}  // namespace tavrenso
