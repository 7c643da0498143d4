// Internal entry points of the stream objects.
#pragma once

#include "platform/shell.h"

namespace platform::shell {

constexpr HRESULT STG_E_INVALIDFUNCTION = make_hresult(0x80030001u);
constexpr HRESULT STG_E_READFAULT = make_hresult(0x8003001Eu);
constexpr DWORD STGTY_STREAM = 2;

// A stream over an already open descriptor of a regular file, which it then
// owns. `readable`/`writable` say what the stream allows.
HRESULT create_stream_on_descriptor(int fd, bool readable, bool writable, IStream** stream);

// Which file a file stream reads, in which state and from where: equal
// identities mean the same bytes lie ahead.
struct file_identity {
  unsigned long long device, inode, size, position;
  long long modified_s, modified_ns, changed_s, changed_ns;
  bool operator==(const file_identity& o) const {
    return device == o.device && inode == o.inode && size == o.size && position == o.position &&
           modified_s == o.modified_s && modified_ns == o.modified_ns && changed_s == o.changed_s &&
           changed_ns == o.changed_ns;
  }
};

// False for a stream that is not one of our file streams.
bool file_identity_of(IStream* stream, file_identity& identity);

}  // namespace platform::shell
