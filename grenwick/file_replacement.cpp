#include "grenwick/file_replacement.h"

#include <cerrno>
#include <climits>
#include <chrono>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/replace.h"

namespace grenwick {
namespace {

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path a chain of symbolic links ends at (the link itself after too many
// steps: the write then fails as it would through the link).
std::string follow_links(std::string path) {
  for (int step = 0; step < 40; ++step) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return path;
    const std::string link(buffer, static_cast<std::size_t>(n));
    path = link[0] == '/' ? link : folder_of(path) + link;
  }
  return path;
}

// A fresh hidden name beside the target, created exclusively; -1 with errno.
int create_beside(const std::string& target, std::string& name) {
  const std::string folder = folder_of(target);
  // Kept well below the 255-byte limit of one name.
  const std::string base = target.substr(folder.size(), 200);
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Unpredictable where the system gives randomness; the exclusive create
    // keeps even a guessed name from being used.
    unsigned char noise[8];
    if (getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
      const auto t = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
      for (std::size_t i = 0; i < sizeof noise; ++i) noise[i] = static_cast<unsigned char>((t >> (i * 5)) + attempt);
    }
    name = folder + "." + base + ".";
    for (unsigned char n : noise) name += digits[n % 36];
    name += ".tmp";
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

file_replacement::file_replacement(const std::string& posix_target) : target_(follow_links(posix_target)) {
  if (posix_target.empty()) return;
  struct stat st;
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    in_place_ = true;  // only a regular file is ever replaced
    return;
  }
  // A target we may not write stays as it is, even where its folder would
  // let us replace it.
  if (exists && access(target_.c_str(), W_OK) != 0) return;
  int fd = -1;
  {
    // A signal between the creation and the registration would leave the file.
    const platform::signals_held held;
    fd = create_beside(target_, temporary_);
    if (fd >= 0) signal_ticket_ = platform::remove_on_signal(temporary_.c_str());
  }
  if (fd < 0) {
    temporary_.clear();
    in_place_ = true;
    return;
  }
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    close(fd);
    discard();
    return;
  }
  if (exists) platform::take_access_of(target_.c_str(), stream_);
}

file_replacement::~file_replacement() { discard(); }

void file_replacement::discard() noexcept {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  platform::cancel_removal_on_signal(signal_ticket_);
  signal_ticket_ = -1;
}

bool file_replacement::commit() {
  if (stream_ == nullptr) return false;
  // Every write, the flush and the close are checked before the rename. No
  // fsync: it cost milliseconds per save, and ext4 (our file system) writes
  // a replaced file's data before the rename that replaces it.
  bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
  // Someone may have swapped the new file's name for a link meanwhile: the
  // rename would then put that link in the target's place.
  if (ok && !temporary_.empty()) ok = platform::is_open_file(stream_, temporary_.c_str());
  std::FILE* stream = stream_;
  stream_ = nullptr;
  ok = std::fclose(stream) == 0 && ok;
  if (ok && !temporary_.empty()) ok = rename(temporary_.c_str(), target_.c_str()) == 0;
  if (ok) temporary_.clear();
  discard();
  return ok;
}

}  // namespace grenwick
