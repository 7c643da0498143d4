// IStream over a file descriptor, and SHCreateStreamOnFileEx.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <string>

#include "com/unknown_impl.h"
#include "platform/detail/win32.h"
#include "platform/text.h"
#include "shell/streams.h"

namespace platform::shell {
namespace {

// Both ENOSPC and EDQUOT mean there is no room left (on the disk or in the quota), so both report
// STG_E_MEDIUMFULL. Every other errno becomes STG_E_WRITEFAULT.
HRESULT write_error(int err) {
  return (err == ENOSPC || err == EDQUOT) ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
}

// An IStream that owns one file descriptor and closes it in the destructor. The mutex serialises
// calls that move or use the descriptor's shared file offset. readable_ and writable_ are fixed at
// construction and gate Read, Write, SetSize and Commit.
class file_stream final : public com::unknown_impl<IStream> {
 public:
  file_stream(int fd, bool readable, bool writable) : fd_(fd), readable_(readable), writable_(writable) {}

  // Loops until the request is filled or end of file is reached. For example, asking for 100 bytes
  // with 40 left gives *read = 40 and S_FALSE. On a read error, *read still reports the bytes
  // already copied.
  HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override {
    if (read) *read = 0;
    // A null buffer is accepted only for a zero-byte request.
    if (buffer == nullptr && bytes != 0) return STG_E_INVALIDPOINTER;
    if (!readable_) return STG_E_ACCESSDENIED;
    std::lock_guard<std::mutex> hold(mutex_);
    ULONG done = 0;
    while (done < bytes) {
      ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, bytes - done);
      if (n < 0) {
        // An interrupted call moved no data, so it is simply retried.
        if (errno == EINTR) continue;
        if (read) *read = done;
        return STG_E_READFAULT;
      }
      if (n == 0) break;
      done += static_cast<ULONG>(n);
    }
    if (read) *read = done;
    return done == bytes ? S_OK : S_FALSE;
  }

  // Loops over partial writes until every byte is out. An error ends the loop, and its code is
  // kept in failure_ so that Commit reports it again.
  HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override {
    if (written) *written = 0;
    if (buffer == nullptr && bytes != 0) return STG_E_INVALIDPOINTER;
    if (!writable_) return STG_E_ACCESSDENIED;
    std::lock_guard<std::mutex> hold(mutex_);
    ULONG done = 0;
    while (done < bytes) {
      ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, bytes - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        failure_ = write_error(errno);
        if (written) *written = done;
        return failure_;
      }
      done += static_cast<ULONG>(n);
    }
    if (written) *written = done;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_position) override {
    int whence;
    // Maps the stream origins one-to-one onto lseek's whence values. Any other origin is refused
    // before the lock is taken.
    switch (origin) {
      case STREAM_SEEK_SET: whence = SEEK_SET; break;
      case STREAM_SEEK_CUR: whence = SEEK_CUR; break;
      case STREAM_SEEK_END: whence = SEEK_END; break;
      default: return STG_E_INVALIDFUNCTION;
    }
    std::lock_guard<std::mutex> hold(mutex_);
    off_t at = ::lseek(fd_, static_cast<off_t>(move.QuadPart), whence);
    // lseek refuses a resulting offset below zero. It allows offsets past the end, so Seek allows
    // them too.
    if (at < 0) return STG_E_INVALIDFUNCTION;
    if (new_position) new_position->QuadPart = static_cast<ULONGLONG>(at);
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (!writable_) return STG_E_ACCESSDENIED;
    // off_t is signed, so a larger request would turn negative in the cast below. It is refused
    // first.
    if (size.QuadPart > static_cast<ULONGLONG>(LLONG_MAX)) return STG_E_INVALIDFUNCTION;
    std::lock_guard<std::mutex> hold(mutex_);
    if (::ftruncate(fd_, static_cast<off_t>(size.QuadPart)) != 0) return write_error(errno);
    return S_OK;
  }

  HRESULT Commit(DWORD) override {
    // A stream opened without write access has nothing to report, so it succeeds at once.
    if (!writable_) return S_OK;
    std::lock_guard<std::mutex> hold(mutex_);
    // A stored write error wins over the close check below and is returned on every later Commit.
    if (FAILED(failure_)) return failure_;
    // Closing a duplicate makes file systems that defer write errors to
    // close (network, FUSE) report them now, while the caller still listens.
    int dup = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    // If no duplicate can be made, the deferred errors cannot be collected, so this is reported as
    // a write fault.
    if (dup < 0) return STG_E_WRITEFAULT;
    // EINTR from close is not treated as a write error. Any other close failure is stored like a
    // write error.
    if (::close(dup) != 0 && errno != EINTR) failure_ = write_error(errno);
    return failure_;
  }

  // Captures device, inode, size, position and both timestamps under the lock, so the position and
  // the fstat reflect the same moment for this stream. lseek with offset 0 from SEEK_CUR reads the
  // position without moving it.
  bool identity(file_identity& id) {
    std::lock_guard<std::mutex> hold(mutex_);
    struct stat st;
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || ::fstat(fd_, &st) != 0) return false;
    id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
          static_cast<unsigned long long>(st.st_size), static_cast<unsigned long long>(at),
          static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_mtim.tv_nsec),
          static_cast<long long>(st.st_ctim.tv_sec), static_cast<long long>(st.st_ctim.tv_nsec)};
    return true;
  }

  HRESULT Stat(STATSTG* stat, DWORD) override {
    // Only the name, type and size are filled, and the flags argument is ignored. pwcsName stays
    // null, so the caller has no name to free.
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return STG_E_ACCESSDENIED;
    stat->pwcsName = nullptr;
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = static_cast<ULONGLONG>(st.st_size);
    return S_OK;
  }

 protected:
  bool query_self(REFIID riid, void*& found) override {
    // IStream derives from ISequentialStream, so that interface is answered with the same object.
    return unknown_impl::query_self(riid, found) || answer<ISequentialStream>(riid, found);
  }

 private:
  static constexpr HRESULT STG_E_INVALIDPOINTER = make_hresult(0x80030009u);
  // The destructor is private, so code outside the class cannot delete the object directly.
  // Destruction closes the owned descriptor.
  ~file_stream() override { ::close(fd_); }

  const int fd_;
  const bool readable_;
  const bool writable_;
  HRESULT failure_ = S_OK;  // first write error, reported again by Commit
  std::mutex mutex_;
};

// The code for a path that could not be opened: the kernel's, but for what
// only a stream says (a device refused, memory as E_OUTOFMEMORY).
HRESULT open_error(int err, const std::string& path) {
  switch (err) {
    case ENXIO:
    case ENODEV: return E_ACCESSDENIED;
    case ENOMEM: return E_OUTOFMEMORY;
    default: return HRESULT_FROM_WIN32(platform::win32_error_for_path(err, path));
  }
}

}  // namespace

bool file_identity_of(IStream* stream, file_identity& identity) {
  // dynamic_cast yields null for any other IStream implementation, which makes this return false.
  auto* file = dynamic_cast<file_stream*>(stream);
  return file != nullptr && file->identity(identity);
}

// Ownership of fd passes to the stream. If constructing the stream throws, fd is closed here
// before the exception is rethrown, so the caller must never close fd after this call.
HRESULT create_stream_on_descriptor(int fd, bool readable, bool writable, IStream** stream) {
  return com::guarded([&]() -> HRESULT {
    try {
      *stream = new file_stream(fd, readable, writable);
    } catch (...) {
      ::close(fd);
      throw;
    }
    return S_OK;
  });
}

}  // namespace platform::shell

HRESULT SHCreateStreamOnFileEx(LPCWSTR file, DWORD mode, DWORD, BOOL create, IStream* template_stream,
                               IStream** stream) {
  using namespace platform::shell;
  // *stream is cleared before the remaining checks, so every later failure leaves it null.
  if (stream == nullptr) return E_INVALIDARG;
  *stream = nullptr;
  if (file == nullptr || template_stream != nullptr) return E_INVALIDARG;
  // The low two bits select read, write or read-write; the value 3 is refused. For example,
  // STGM_READ makes readable true and writable false, and read-write makes both true.
  const DWORD access = mode & 0x3;
  if (access == 0x3) return E_INVALIDARG;
  const bool readable = access != STGM_WRITE;
  const bool writable = access != STGM_READ;
  // STGM_CREATE means truncate or create. create without it means create-new, which is handled
  // below.
  const bool recreate = (mode & STGM_CREATE) != 0;

  return platform::com::guarded([&]() -> HRESULT {
    if (*file == L'\0') return HRESULT_FROM_WIN32(3);
    const std::string path = platform::native_path(file);
    if (path.empty()) return HRESULT_FROM_WIN32(3);  // a form the mapping refuses

    // Only regular files are opened: a FIFO or device could block or act on
    // open. The descriptor is checked again after opening against a swap.
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is accepted.
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return E_ACCESSDENIED;
    // Failures other than a missing file (for example, no permission on a directory) are reported
    // at once.
    if (!exists && errno != ENOENT) return open_error(errno, path);

    // O_NONBLOCK keeps open from hanging if a FIFO appears at the path between the stat above and
    // this open.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (readable && writable ? O_RDWR : O_RDONLY);
    if (recreate || create != FALSE) {
      // Creating needs write access, also for a stream that only reads.
      flags = (flags & ~O_ACCMODE) | (readable ? O_RDWR : O_WRONLY) | O_CREAT;
      if (recreate) {
        flags |= O_TRUNC;
      } else {
        // Create-new: an existing file is a failure.
        if (exists) return HRESULT_FROM_WIN32(80);
        // O_EXCL makes the kernel refuse a file that appeared after the stat check.
        flags |= O_EXCL;
      }
    } else {
      // Opening without creating needs an existing file. The missing-file code goes through the
      // same mapping as the kernel's errors.
      if (!exists) return open_error(ENOENT, path);
      // A write-only stream opens the file O_WRONLY, so it does not need read permission.
      if (!readable) flags = (flags & ~O_ACCMODE) | O_WRONLY;
    }
    // 0666 applies only when a file is created, and the process umask is subtracted from it.
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return open_error(errno, path);
    struct stat opened;
    // Checks the opened descriptor itself, so a path swapped to a non-regular file after the stat
    // is still refused.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return E_ACCESSDENIED;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return create_stream_on_descriptor(fd, readable, writable, stream);
  });
}
