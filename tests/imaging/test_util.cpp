/*
 * Test helpers for the imaging tests: scratch file names in wide text, existence checks,
 * whole-file reads, fixture paths, and a Pillow view of an image file. pillow_read runs an inline
 * Python script and parses its one line of output, either "error ..." or "width height mode format
 * hex". The result's ok flag is set only after the pixel hex is parsed, so callers should check ok
 * before using the other fields.
 */
#include "test_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "support/process.h"

namespace imaging_test {

std::wstring scratch_dir::wfile(const std::string& name) const { return widen(file(name)); }

// Copies each char into one wide char, so only ASCII input keeps its meaning.
std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

bool exists(const std::string& path) {
  struct stat st;
  // lstat does not follow a symlink, so this checks the link itself, even when it points at a
  // device or at nothing.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fixture(const std::string& name) { return std::string(TEST_DATA_DIR) + "/imaging/" + name; }

pillow_image pillow_read(const std::string& path) {
  static const char script[] =
      "import sys\n"
      "from PIL import Image\n"
      "try:\n"
      "    im = Image.open(sys.argv[1]); im.load()\n"
      "    fmt = im.format; mode = im.mode\n"
      "    rgba = im.convert('RGBA')\n"
      "    print('%d %d %s %s %s' % (im.width, im.height, mode, fmt, rgba.tobytes().hex()))\n"
      "except Exception as e:\n"
      "    print('error ' + repr(e))\n";
  // A nonzero exit status means Python itself failed; an exception inside the script still exits 0
  // and prints "error".
  const test_support::run_result run = test_support::python({"-c", script, path});
  pillow_image result;
  if (run.status != 0) {
    result.error = "python failed: " + run.err;
    return result;
  }
  std::istringstream in(run.out);
  std::string first;
  in >> first;
  if (first == "error") {
    // The rest of the line after "error", leading space included, becomes the error text.
    std::getline(in, result.error);
    return result;
  }
  std::string hex;
  result.width = std::uint32_t(std::stoul(first));
  in >> result.height >> result.mode >> result.format >> hex;
  // Each two hex digits make one byte, so a 2x1 image gives 16 digits and 8 RGBA bytes; an odd
  // trailing digit is dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    result.rgba.push_back(std::uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  result.ok = true;
  return result;
}

}  // namespace imaging_test
