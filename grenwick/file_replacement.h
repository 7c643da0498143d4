// Writing a file by name without destroying what was there: the bytes go to
// a new file beside the target, which takes the target's place only once
// every write, the flush and the close have succeeded. The new file has no
// name while it is written (where the file system allows), so a process that
// dies meanwhile leaves nothing behind; the library touches no signal
// handler. The checks and carry-overs are the platform's
// (platform/replace.h), shared with every other write-beside-and-rename.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "grenwick/not_copyable.h"

namespace grenwick {

class file_replacement : public not_copyable {
 public:
  // posix_target: the target's POSIX path. A symbolic link is followed, so
  // the link keeps pointing where it did (a dangling one gets its file); a
  // link that loops or whose chain is too long is refused. An existing
  // target keeps its permission bits without set-id and sticky bits (and
  // owner and group, where allowed). A target with more than one name is
  // written through its own inode, so all its names see the new bytes.
  // unnamed: false starts with a named new file, the way taken where the
  // file system has no unnamed files.
  explicit file_replacement(const std::string& posix_target, bool unnamed = true);
  ~file_replacement();  // an uncommitted new file is removed

  // The stream to write to; null when there is none, see in_place.
  std::FILE* stream() const noexcept { return stream_; }
  // No file could be made beside a target that may be written (a folder we
  // cannot write in, a device, a FIFO): the caller writes the target in place.
  bool in_place() const noexcept { return in_place_; }
  // Writes in place through stream; the replacement then only checks it.
  void adopt(std::FILE* stream) noexcept { stream_ = stream; }

  // Checks the flush, gives the new file a name, checks that the name still
  // names it and the close, then puts it in the target's place (or copies it
  // into a target with several names). false: the target is as it was (in
  // place: what the stream took).
  bool commit();

 private:
  void discard() noexcept;

  std::string target_;
  std::string temporary_;  // empty while the new file has no name, and in place
  std::FILE* stream_ = nullptr;
  bool in_place_ = false;
  bool shared_ = false;  // the target has other names: written through
  dev_t target_device_ = 0;
  ino_t target_inode_ = 0;
};

}  // namespace grenwick
