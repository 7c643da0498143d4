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

}  // namespace platform::shell
