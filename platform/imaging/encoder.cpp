// IWICBitmapEncoder over the codec registry: one frame per file, written to
// the stream when the frame commits.
#include <algorithm>
#include <mutex>

#include "imaging/objects.h"

namespace platform::imaging {
namespace {

// The state moves from empty to frame_open on CreateNewFrame, to frame_written when the frame's
// bytes reach the stream, and to committed on Commit; no other path exists.
class encoder final : public com::unknown_impl<IWICBitmapEncoder> {
 public:
  explicit encoder(const encoder_registration& codec) : codec_(codec) {}

  HRESULT Initialize(IStream* stream, WICBitmapEncoderCacheOption) override {
    if (stream == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    if (stream_) return WINCODEC_ERR_WRONGSTATE;
    // The presence of stream_ is what marks the encoder as initialized for CreateNewFrame and
    // Commit.
    stream_ = ref<IStream>::borrow(stream);
    return S_OK;
  }

  HRESULT GetContainerFormat(GUID* format) override {
    if (format == nullptr) return E_INVALIDARG;
    *format = *codec_.container;
    return S_OK;
  }

  HRESULT CreateNewFrame(IWICBitmapFrameEncode** frame, IPropertyBag2** options) override {
    if (frame == nullptr) return E_INVALIDARG;
    *frame = nullptr;
    if (options) *options = nullptr;
    return com::guarded([&]() -> HRESULT {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!stream_) return WINCODEC_ERR_NOTINITIALIZED;
      if (state_ != state::empty) return WINCODEC_ERR_WRONGSTATE;  // one frame per file
      ref<IPropertyBag2> bag;
      ref<IWICBitmapFrameEncode> made;
      // The options bag is made before the frame; if either fails, the state stays empty and
      // nothing is handed out.
      HRESULT hr = create_encoder_options(*codec_.container, bag.put());
      if (SUCCEEDED(hr)) hr = create_frame_encode(this, codec_, made.put());
      if (FAILED(hr)) return hr;
      state_ = state::frame_open;
      *frame = made.detach();
      if (options) *options = bag.detach();
      return S_OK;
    });
  }

  HRESULT Commit() override {
    std::lock_guard<std::mutex> hold(mutex_);
    switch (state_) {
      // An uninitialized encoder and an initialized one with no frame give different errors.
      case state::empty: return stream_ ? WINCODEC_ERR_FRAMEMISSING : WINCODEC_ERR_NOTINITIALIZED;
      case state::frame_open: return WINCODEC_ERR_WRONGSTATE;
      case state::committed: return WINCODEC_ERR_WRONGSTATE;
      case state::frame_written: break;
    }
    // A failed stream commit leaves the state at frame_written, so Commit may be called again.
    HRESULT hr = stream_->Commit(0);
    if (FAILED(hr)) return hr;
    state_ = state::committed;
    return S_OK;
  }

  HRESULT write_frame(const byte_vector& bytes) {
    std::lock_guard<std::mutex> hold(mutex_);
    // Only a frame that is open can write, once.
    if (state_ != state::frame_open) return WINCODEC_ERR_WRONGSTATE;
    std::size_t at = 0;
    while (at < bytes.size()) {
      // Each write asks for at most 1 GiB so the count fits a ULONG; 3 GiB takes three writes,
      // more if the stream writes less each time.
      const ULONG want = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
      ULONG written = 0;
      HRESULT hr = stream_->Write(bytes.data() + at, want, &written);
      if (FAILED(hr)) return hr;
      // A write that reports no progress ends the loop instead of spinning.
      if (written == 0) return WINCODEC_ERR_STREAMWRITE;
      at += written;
    }
    state_ = state::frame_written;
    return S_OK;
  }

 private:
  enum class state { empty, frame_open, frame_written, committed };

  std::mutex mutex_;
  const encoder_registration& codec_;
  ref<IStream> stream_;
  state state_ = state::empty;
};

}  // namespace

HRESULT encoder_write_frame(IWICBitmapEncoder* owner, const byte_vector& bytes) {
  // Frames are only ever made by this file's encoder.
  return static_cast<encoder*>(owner)->write_frame(bytes);
}

HRESULT create_encoder(const GUID& container, IWICBitmapEncoder** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  // The first registration for the container is used.
  for (const encoder_registration& r : encoder_registry()) {
    if (*r.container != container) continue;
    return com::guarded([&]() -> HRESULT {
      *out = new encoder(r);
      return S_OK;
    });
  }
  return WINCODEC_ERR_COMPONENTNOTFOUND;
}

}  // namespace platform::imaging
