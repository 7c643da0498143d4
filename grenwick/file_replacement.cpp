#include "grenwick/file_replacement.h"

#include <cerrno>
#include <climits>
#include <chrono>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/replace.h"

namespace grenwick {
namespace {

// The kernel's own limit on links followed while resolving one path.
constexpr int max_link_steps = 40;

// Tries for a free random name before giving up.
constexpr int name_attempts = 100;

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows the chain of symbolic links from path to where it ends, with that
// entry's lstat in st; false, with errno, when there is none there. Still a
// link when the chain loops or is too long, or a link cannot be read.
bool follow_links(std::string& path, struct stat& st) {
  for (int step = 0; step < max_link_steps; ++step) {
    if (lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) return true;
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return true;
    const std::string link(buffer, static_cast<std::size_t>(n));
    path = link[0] == '/' ? link : folder_of(path) + link;
  }
  return lstat(path.c_str(), &st) == 0;
}

// A hidden name beside the target that nobody can foresee.
std::string random_name(const std::string& target, int attempt) {
  const std::string folder = folder_of(target);
  // Kept well below the 255-byte limit of one name.
  const std::string base = target.substr(folder.size(), 200);
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Unpredictable where the system gives randomness; the exclusive create or
  // link keeps even a guessed name from being used.
  unsigned char noise[8];
  if (getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
    const auto t = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (std::size_t i = 0; i < sizeof noise; ++i) noise[i] = static_cast<unsigned char>((t >> (i * 5)) + attempt);
  }
  std::string name = folder + "." + base + ".";
  for (unsigned char n : noise) name += digits[n % 36];
  return name + ".tmp";
}

// A new file without a name in the target's folder; -1 with errno. Read and
// write: a target with several names is filled from it.
int create_unnamed(const std::string& target) {
  const std::string folder = folder_of(target);
  return open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

// A fresh hidden name beside the target, created exclusively; -1 with errno.
int create_named(const std::string& target, std::string& name) {
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    name = random_name(target, attempt);
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Gives the unnamed file open as fd a fresh name beside the target (linking
// never replaces an existing name). The link through /proc needs no right
// beyond the folder's; without /proc, the link from the descriptor itself
// needs one that older kernels give only to privileged processes.
bool link_unnamed(int fd, const std::string& target, std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    name = random_name(target, attempt);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == ENOENT && linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != EEXIST) break;
  }
  name.clear();
  return false;
}

// Copies the finished file open as from into the target's own inode (still
// device, inode), cut to its size and synced: every name of the target sees
// the new bytes. Room is reserved first, so a full disk fails before the
// target changes.
bool write_through(int from, const std::string& target, dev_t device, ino_t inode) {
  struct stat from_st, to_st;
  if (fstat(from, &from_st) != 0) return false;
  const int to = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (to < 0) return false;
  const off_t size = from_st.st_size;
  bool ok = fstat(to, &to_st) == 0 && to_st.st_dev == device && to_st.st_ino == inode;
  ok = ok && (size == 0 || fallocate(to, FALLOC_FL_KEEP_SIZE, 0, size) == 0 || errno == EOPNOTSUPP);
  off_t offset = 0;
  while (ok && offset < size) {
    const ssize_t n = sendfile(to, from, &offset, static_cast<std::size_t>(size - offset));
    ok = n > 0 || (n < 0 && errno == EINTR);
  }
  ok = ok && ftruncate(to, size) == 0 && fsync(to) == 0;
  return close(to) == 0 && ok;
}

}  // namespace

file_replacement::file_replacement(const std::string& posix_target, bool unnamed) : target_(posix_target) {
  if (posix_target.empty()) return;
  struct stat st;
  const bool exists = follow_links(target_, st);
  // Only a missing file is made anew; a link left at the end of the chain
  // (a loop) fails here, as the system would fail to open it.
  if (!exists && errno != ENOENT) return;
  if (exists && S_ISLNK(st.st_mode)) return;
  if (exists && !S_ISREG(st.st_mode)) {
    in_place_ = true;  // only a regular file is ever replaced
    return;
  }
  // A target we may not write stays as it is, even where its folder would
  // let us replace it.
  if (exists && access(target_.c_str(), W_OK) != 0) return;
  if (exists && st.st_nlink > 1) {
    shared_ = true;
    target_device_ = st.st_dev;
    target_inode_ = st.st_ino;
  }
  int fd = unnamed ? create_unnamed(target_) : -1;
  if (fd < 0) fd = create_named(target_, temporary_);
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
  if (exists && !shared_) platform::take_access_of(target_.c_str(), stream_);
}

file_replacement::~file_replacement() { discard(); }

void file_replacement::discard() noexcept {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

bool file_replacement::commit() {
  if (stream_ == nullptr) return false;
  // Every write, the flush and the close are checked before the rename. No
  // fsync: it cost milliseconds per save, and ext4 (our file system) writes
  // a replaced file's data before the rename that replaces it.
  bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
  const int fd = fileno(stream_);
  if (shared_) {
    ok = ok && write_through(fd, target_, target_device_, target_inode_);
  } else if (!in_place_) {
    if (ok && temporary_.empty()) ok = link_unnamed(fd, target_, temporary_);
    // Someone may have swapped the new file's name for a link meanwhile: the
    // rename would then put that link in the target's place.
    ok = ok && platform::is_open_file(stream_, temporary_.c_str());
  }
  std::FILE* stream = stream_;
  stream_ = nullptr;
  ok = std::fclose(stream) == 0 && ok;
  if (ok && !shared_ && !temporary_.empty()) {
    ok = rename(temporary_.c_str(), target_.c_str()) == 0;
    if (ok) temporary_.clear();
  }
  discard();
  return ok;
}

}  // namespace grenwick
