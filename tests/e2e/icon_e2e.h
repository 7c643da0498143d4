// Helpers of the icon end-to-end tests: fixtures, the independent checker,
// directory listings, an unprivileged run and a small full file system.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/cli_run.h"

namespace icon_e2e {

namespace fs = std::filesystem;

constexpr int failed = 255;  // exit code -1

inline std::string data(const std::string& name) { return std::string(TEST_DATA_DIR) + "/icon/" + name; }

inline std::string lines(const std::vector<std::string>& steps) {
  std::string text = cli::banner;
  for (const auto& s : steps) text += s + "\n";
  return text;
}

// Every entry below dir, relative to it, sorted ("sub/x.ico").
// Links are listed, never followed.
inline std::vector<std::string> listing(const std::string& dir, bool recursive = true) {
  std::vector<std::string> names;
  if (recursive) {
    for (const auto& e : fs::recursive_directory_iterator(dir))
      names.push_back(e.path().lexically_relative(dir).string());
  } else {
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The program run as nobody. The program and the inputs it needs are copied
// into a folder anyone may read, wherever the checkout lies.
class nobody_kit {
 public:
  explicit nobody_kit(const std::vector<std::string>& inputs) {
    fs::copy_file(TAVRENSO_EXE, dir_ / "tavrenso");
    for (const auto& input : inputs) fs::copy_file(input, dir_ / fs::path(input).filename().string());
  }
  nobody_kit(const nobody_kit&) = delete;
  nobody_kit& operator=(const nobody_kit&) = delete;

  // The copy of an input, by its file name.
  std::string input(const std::string& name) const { return dir_ / name; }

  cli::result run(const std::vector<std::string>& args, const std::string& cwd = "") const {
    std::vector<std::string> argv{dir_ / "tavrenso"};
    argv.insert(argv.end(), args.begin(), args.end());
    return cli::run(test_support::as_nobody(argv), cwd);
  }

 private:
  cli::temp_dir dir_;
};

// One expected icon entry: its size and the picture it must show (frame of
// ref, cropped; scaled with Pillow when the sizes differ).
struct entry {
  int width;
  int height;
  std::string ref;
  int frame = 0;
  std::vector<int> crop = {};
  bool lossy = false;
  bool pixels = true;  // false: the size alone counts
};

inline std::string expect_json(const std::vector<entry>& entries) {
  std::string json = "[";
  for (const entry& e : entries) {
    if (json.size() > 1) json += ",";
    json += "{\"size\":[" + std::to_string(e.width) + "," + std::to_string(e.height) + "],\"ref\":\"" + e.ref +
            "\",\"frame\":" + std::to_string(e.frame);
    if (e.crop.size() == 4)
      json += ",\"crop\":[" + std::to_string(e.crop[0]) + "," + std::to_string(e.crop[1]) + "," +
              std::to_string(e.crop[2]) + "," + std::to_string(e.crop[3]) + "]";
    if (e.lossy) json += ",\"lossy\":true";
    if (!e.pixels) json += ",\"pixels\":false";
    json += "}";
  }
  return json + "]";
}

inline cli::result checker(const std::vector<std::string>& args) {
  std::vector<std::string> argv{std::string(TEST_SCRIPTS_DIR) + "/icon_check.py"};
  argv.insert(argv.end(), args.begin(), args.end());
  return test_support::python(argv);
}

// kind: "png" (icon) or "bmp" (icon2).
inline cli::result check_icon(const std::string& icon, const std::string& kind, const std::vector<entry>& entries) {
  return checker({"ico", icon, "--kind", kind, "--expect", expect_json(entries)});
}

inline cli::result check_same(const std::string& a, const std::string& b, int frame_b = 0) {
  return checker({"same", a, b, "--frame-b", std::to_string(frame_b)});
}

// A tmpfs of the given size, unmounted (with everything in it) at the end.
class small_disk {
 public:
  explicit small_disk(const std::string& size) {
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, ("size=" + size + ",mode=0777").c_str()) != 0)
      throw std::runtime_error("cannot mount a tmpfs (the tests run as root)");
  }
  ~small_disk() { ::umount2(dir_.path().c_str(), MNT_DETACH); }
  small_disk(const small_disk&) = delete;
  small_disk& operator=(const small_disk&) = delete;

  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }

 private:
  cli::temp_dir dir_;
};

}  // namespace icon_e2e
