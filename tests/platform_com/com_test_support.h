// Helpers of the COM and stream tests: temporary folders, the probe child
// run as another user.
#pragma once

#include <string>

#include "support/files.h"
#include "support/temp_dir.h"

namespace com_test {

using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;

std::wstring wide(const std::string& path);

// Runs this test program as the unprivileged user 65534 in probe mode: it
// opens `path` for reading with SHCreateStreamOnFileEx and prints the
// HRESULT in hex. Returns the printed text.
std::string probe_open_as_nobody(const std::string& path);

}  // namespace com_test
