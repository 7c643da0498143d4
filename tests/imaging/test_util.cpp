#include "test_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace imaging_test {

scratch_dir::scratch_dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/imaging-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

scratch_dir::~scratch_dir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::wstring scratch_dir::wfile(const std::string& name) const { return widen(file(name)); }

std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fixture(const std::string& name) { return std::string(TEST_DATA_DIR) + "/imaging/" + name; }

pillow_image pillow_read(const std::string& path) {
  scratch_dir out;
  const std::string report = out.file("report.txt");
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "try:\n"
      "    im = Image.open(sys.argv[1]); im.load()\n"
      "    fmt = im.format; mode = im.mode\n"
      "    rgba = im.convert('RGBA')\n"
      "    out = '%d %d %s %s %s' % (im.width, im.height, mode, fmt, rgba.tobytes().hex())\n"
      "except Exception as e:\n"
      "    out = 'error ' + repr(e)\n"
      "open(sys.argv[2], 'w').write(out)\n";
  const std::string script_path = out.file("read.py");
  std::ofstream(script_path) << script;
  const std::string command = "/usr/bin/python3 '" + script_path + "' '" + path + "' '" + report + "'";
  pillow_image result;
  if (std::system(command.c_str()) != 0) {
    result.error = "python failed";
    return result;
  }
  std::ifstream in(report);
  std::string first;
  in >> first;
  if (first == "error") {
    std::getline(in, result.error);
    return result;
  }
  std::string hex;
  result.width = std::uint32_t(std::stoul(first));
  in >> result.height >> result.mode >> result.format >> hex;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    result.rgba.push_back(std::uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  result.ok = true;
  return result;
}

}  // namespace imaging_test
