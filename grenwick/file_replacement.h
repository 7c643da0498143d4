// Writing a file by name without destroying what was there: the bytes go to
// a new file beside the target, which replaces the target only once every
// write, the flush and the close have succeeded. The checks and carry-overs
// are the platform's (platform/replace.h), shared with every other
// write-beside-and-rename.
#pragma once

#include <cstdio>
#include <string>

#include "grenwick/not_copyable.h"

namespace grenwick {

class file_replacement : public not_copyable {
 public:
  // posix_target: the target's POSIX path. A symbolic link is followed, so
  // the link keeps pointing where it did; an existing target keeps its
  // permission bits without set-id and sticky bits (and owner and group,
  // where allowed). The new file is removed when SIGINT, SIGTERM or SIGHUP
  // ends the process.
  explicit file_replacement(const std::string& posix_target);
  ~file_replacement();  // an uncommitted new file is removed

  // The stream to write to; null when there is none, see in_place.
  std::FILE* stream() const noexcept { return stream_; }
  // No file could be made beside a target that may be written (a folder we
  // cannot write in, a device, a FIFO): the caller writes the target in place.
  bool in_place() const noexcept { return in_place_; }
  // Writes in place through stream; the replacement then only checks it.
  void adopt(std::FILE* stream) noexcept { stream_ = stream; }

  // Checks the flush, that the new file's name still names it, and the
  // close, then puts the new file in the target's place. false: the target
  // is as it was (in place: what the stream took).
  bool commit();

 private:
  void discard() noexcept;

  std::string target_;
  std::string temporary_;  // empty when writing in place
  std::FILE* stream_ = nullptr;
  int signal_ticket_ = -1;
  bool in_place_ = false;
};

}  // namespace grenwick
