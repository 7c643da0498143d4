/*
 * Wraps an open FILE stream in a write-only IStream. Write passes bytes to fwrite at the stream's
 * current position, Commit flushes, and the remaining methods refuse. The object counts its own
 * references and deletes itself on the last Release. write_stream_on hands the initial reference
 * to the returned com_ptr.
 */
#include "tavrenso/system/file_stream.h"

#include <atomic>
#include <cerrno>

namespace tavrenso {
namespace {

// errno is read right after the failing fwrite or fflush, so it still tells a full disk or quota
// from other errors.
HRESULT write_failure() { return errno == ENOSPC || errno == EDQUOT ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT; }

class file_write_stream final : public IStream {
 public:
  explicit file_write_stream(std::FILE* file) noexcept : file_(file) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!(riid == uuid_of<IUnknown>() || riid == uuid_of<ISequentialStream>() || riid == uuid_of<IStream>()))
      return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IStream*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Read(void*, ULONG, ULONG* read) override {
    if (read) *read = 0;
    return STG_E_ACCESSDENIED;
  }
  HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override {
    if (written) *written = 0;
    if (buffer == nullptr && bytes != 0) return E_POINTER;
    // A zero-byte write skips fwrite and succeeds, since done then equals bytes.
    const std::size_t done = bytes == 0 ? 0 : std::fwrite(buffer, 1, bytes, file_);
    if (written) *written = static_cast<ULONG>(done);
    return done == bytes ? S_OK : write_failure();
  }
  HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT Commit(DWORD) override { return std::fflush(file_) == 0 ? S_OK : write_failure(); }
  HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }

 private:
  // Private, so the object is destroyed only through Release.
  ~file_write_stream() override = default;

  std::FILE* const file_;
  std::atomic<ULONG> count_{1};
};

}  // namespace

_detail::com_ptr<IStream> write_stream_on(std::FILE* file) {
  _detail::com_ptr<IStream> stream;
  *stream.put() = new file_write_stream(file);
  return stream;
}

}  // namespace tavrenso
