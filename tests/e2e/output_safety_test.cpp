// What a build or split does to the folder it writes into, watched from
// outside: the files it opens (strace), what a signal leaves behind, the
// rights of a replaced file and the text of a full disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/icon_e2e.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using icon_e2e::data;

const std::string gradient = data("gradient.png");
const std::string old_bytes = "an icon the user made earlier";

// Every open by name below dir that may create or truncate must be exclusive
// and follow no link: anything else could write through a link planted there.
TEST(OutputSafety, NoFileInTheOutputFolderIsReopenedByName) {
  cli::temp_dir dir;
  fs::create_directory(dir / "out");
  cli::write_file(dir / "out/x.ico", old_bytes);
  cli::write_file(dir / "out/square_16x16.png", old_bytes);
  const std::vector<std::vector<std::string>> runs{
      {"/t:icon", "/i:" + gradient, "/m:[0]<2>", "/o:" + dir / "out/x.ico"},
      {"/t:icon2", "/i:" + gradient, "/m:[0]<2>", "/o:" + dir / "out/x.ico"},
      {"/i:" + data("square.ico"), "/s:" + dir / "out"}};
  const std::regex open_call(R"re(\b(open|openat|openat2|creat)\((?:AT_FDCWD, )?"([^"]*)", ([A-Z_|]+))re");
  for (const auto& args : runs) {
    SCOPED_TRACE(args.front());
    // The leak checker of a sanitizer build cannot run under ptrace.
    std::vector<std::string> argv{"/usr/bin/strace", "-f", "-qq", "-e", "trace=open,openat,openat2,creat",
                                  "-E", "ASAN_OPTIONS=detect_leaks=0", "-o", dir / "trace", "--", TAVRENSO_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    const cli::result r = cli::run(argv);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string trace = cli::read_file(dir / "trace");
    int creations = 0;
    for (std::sregex_iterator it(trace.begin(), trace.end(), open_call), end; it != end; ++it) {
      const std::string path = (*it)[2], flags = (*it)[3];
      if (path.rfind(dir / "out", 0) != 0) continue;
      if ((*it)[1] == "creat") ADD_FAILURE() << it->str();
      if (flags.find("O_CREAT") == std::string::npos && flags.find("O_TRUNC") == std::string::npos) continue;
      ++creations;
      EXPECT_NE(flags.find("O_EXCL"), std::string::npos) << it->str();
      EXPECT_NE(flags.find("O_NOFOLLOW"), std::string::npos) << it->str();
    }
    EXPECT_GE(creations, 1) << "no file created in the output folder:\n" << trace;
  }
}

bool is_temporary_name(const std::string& name) {
  return name.size() > 8 && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == 8 &&
         name[8] == '.';
}

// Starts the program in cwd and returns at once; the signals it may catch
// are set to their default actions first, whatever this process ignores.
pid_t start(const std::vector<std::string>& args, const std::string& cwd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> argv{TAVRENSO_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, raw[0], &actions, &attributes, raw.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// A signal during the save: the process ends by that signal, leaves no
// temporary file, and the existing output stays as it was.
TEST(OutputSafety, SignalDuringASaveLeavesNoTemporaryFile) {
  // Twelve 4096 x 4096 entries: 800 MB to write, so the save is still on
  // when the signal comes.
  cli::temp_dir input;
  const cli::result made = cli::run(
      {"/usr/bin/python3", "-c", "import sys;from PIL import Image;Image.new('1',(4096,4096),1).save(sys.argv[1])",
       input / "big.png"});
  ASSERT_EQ(made.status, 0) << made.err;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    cli::temp_dir dir;
    cli::write_file(dir / "x.ico", old_bytes);
    const pid_t pid = start({"/t:icon", "/mi:" + input / "big.png<12>", "/o:x.ico"}, dir.path());
    ASSERT_GT(pid, 0);
    bool seen = false;
    for (int i = 0; i < 20000 && !seen; ++i) {
      for (const std::string& name : icon_e2e::listing(dir.path(), false)) seen = seen || is_temporary_name(name);
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(seen) << "the save never began";
    ::kill(pid, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << "status " << status;
    EXPECT_EQ(icon_e2e::listing(dir.path()), std::vector<std::string>{"x.ico"});
    EXPECT_EQ(cli::read_file(dir / "x.ico"), old_bytes);
  }
}

struct access_t {
  unsigned mode;
  unsigned uid;
  unsigned gid;
  bool operator==(const access_t& o) const { return mode == o.mode && uid == o.uid && gid == o.gid; }
};

std::ostream& operator<<(std::ostream& os, const access_t& a) {
  return os << std::oct << a.mode << std::dec << " " << a.uid << ":" << a.gid;
}

access_t access_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return {static_cast<unsigned>(st.st_mode & 07777), static_cast<unsigned>(st.st_uid),
          static_cast<unsigned>(st.st_gid)};
}

// A replaced icon or PNG keeps its rights, owner and group (where this user
// may give them); a new file gets the default mode.
TEST(OutputSafety, ReplacedFilesKeepTheirAccess) {
  cli::temp_dir dir;
  const bool root = ::geteuid() == 0;
  const unsigned other = root ? 65534 : ::geteuid();
  fs::create_directory(dir / "out");
  for (const std::string name : {"x.ico", "out/square_16x16.png"}) {
    cli::write_file(dir / name, old_bytes);
    ::chmod((dir / name).c_str(), 0600);
    if (root) {
      ASSERT_EQ(::chown((dir / name).c_str(), other, other), 0);
    }
  }
  ASSERT_EQ(cli::tavrenso({"/t:icon", "/i:" + gradient, "/o:x.ico"}, dir.path()).status, 0);
  ASSERT_EQ(cli::tavrenso({"/t:icon", "/i:" + gradient, "/o:new.ico"}, dir.path()).status, 0);
  ASSERT_EQ(cli::tavrenso({"/i:" + data("square.ico"), "/s:out"}, dir.path()).status, 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const unsigned gid = root ? other : static_cast<unsigned>(::getegid());
  EXPECT_EQ(access_of(dir / "x.ico"), (access_t{0600, other, gid}));
  EXPECT_EQ(access_of(dir / "out/square_16x16.png"), (access_t{0600, other, gid}));
  EXPECT_EQ(access_of(dir / "new.ico").mode, 0666u & ~mask);
  EXPECT_NE(cli::read_file(dir / "x.ico"), old_bytes);
}

// A full disk names what could not be written and why, in words.
TEST(OutputSafety, FullDiskDuringASplit) {
  SKIP_UNLESS_ROOT("mount a small file system");
  cli::temp_dir dir;
  // Noise does not compress: its PNG is larger than the small disk.
  const cli::result noise = cli::run(
      {"/usr/bin/python3", "-c",
       "import random,sys;from PIL import Image;random.seed(1);"
       "Image.frombytes('RGBA',(200,200),bytes(random.getrandbits(8) for _ in range(160000))).save(sys.argv[1])",
       dir / "noise.png"});
  ASSERT_EQ(noise.status, 0) << noise.err;
  ASSERT_EQ(cli::tavrenso({"/t:icon", "/i:noise.png", "/o:noise.ico"}, dir.path()).status, 0);
  icon_e2e::small_disk disk("64k");
  const cli::result r = cli::tavrenso({"/i:" + dir / "noise.ico", "/s:" + disk.path()});
  EXPECT_EQ(r.status, icon_e2e::failed);
  EXPECT_EQ(r.err, "could not write the PNG file: No space left on device\n");
  EXPECT_TRUE(icon_e2e::listing(disk.path()).empty());
}

}  // namespace
