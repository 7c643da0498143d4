/*
 * Reads the files named by /rsp, decodes their UTF-8 bytes to wide text and rebuilds the switch
 * map from the original command line plus that text.
 */
#include "tavrenso/app/response_file.h"

#include "tavrenso/system/console.h"
#include "tavrenso/system/encoding.h"
#include "tavrenso/system/file.h"

namespace tavrenso {

std::wstring read_response_file(const wpath_t& path) {
  std::string bytes;
  // A file that cannot be opened leaves bytes empty, so its text is empty.
  if (file_t file = open_file(path, open_read | open_binary)) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, n);
  }
  std::wstring text;
  convert_encoding(encoding_utf8, bytes, encoding_utf16le, text);
  return text;
}

bool expand_response_files(std::wostream& out, wcmdlsw_t& switches, const std::wstring& command_line) {
  const auto rsp = switches.find(L"rsp");
  if (rsp == switches.end() || rsp->second.empty()) return false;

  std::wstring extended = command_line;
  const auto& values = rsp->second;
  const std::size_t count = values.size();
  for (std::size_t i = 0; i < count; ++i) {
    const wpath_t path(values[i]);
    // Missing or non-regular paths are skipped silently, and no blank is added for them.
    if (!test_file_status(path, file_regular)) continue;
    extended += L' ';
    extended += read_response_file(path);
  }

  write_separator(out, indent);
  out << L"rsp: " << extended;
  write_separator(out, newline);

  // The whole map is replaced; /rsp values coming from the files are parsed but not expanded by
  // this call.
  switches = wcmdlsw_t(program_arguments(extended));
  return true;
}

}  // namespace tavrenso
