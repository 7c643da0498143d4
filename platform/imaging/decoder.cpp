// IWICBitmapDecoder over the codec registry: the stream is read into memory
// once, the first registered decoder whose signature matches opens it, and
// frames are decoded when asked for.
#include <algorithm>
#include <memory>
#include <mutex>

#include "imaging/codecs/frame_index.h"
#include "imaging/objects.h"
#include "shell/streams.h"

namespace platform::imaging {
namespace {

// Files larger than this are not read into memory.
constexpr ULONGLONG max_stream_bytes = 1ull << 30;

// Reads the stream from its current position to its end.
HRESULT read_stream(IStream* stream, std::shared_ptr<byte_vector>& out) {
  auto data = std::make_shared<byte_vector>();
  ULONGLONG expected = 0;  // what the stream's size promises
  ULARGE_INTEGER here{}, end{};
  LARGE_INTEGER zero{};
  // The size is known only if both seeks succeed; otherwise the loop reads until the stream ends
  // or the limit is reached.
  const bool sized = SUCCEEDED(stream->Seek(zero, STREAM_SEEK_CUR, &here)) &&
                     SUCCEEDED(stream->Seek(zero, STREAM_SEEK_END, &end));
  if (sized) {
    LARGE_INTEGER back;
    // Seeking to the end moved the stream, so it goes back to where the caller left it.
    back.QuadPart = static_cast<LONGLONG>(here.QuadPart);
    HRESULT hr = stream->Seek(back, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) return hr;
    // A position already past the end counts as nothing left rather than wrapping.
    const ULONGLONG left = end.QuadPart > here.QuadPart ? end.QuadPart - here.QuadPart : 0;
    // A known oversize is refused before any byte is read.
    if (left > max_stream_bytes) return E_OUTOFMEMORY;
    data->reserve(static_cast<std::size_t>(left));
    expected = left;
  }
  // Read in chunks until the end; a stream that reports no size, or grows,
  // still stops at the limit.
  constexpr ULONG chunk = 1u << 20;
  for (;;) {
    const std::size_t at = data->size();
    // At the limit, a single probe byte decides: any more data means the file is too large, while
    // a stream that ends exactly at the limit is accepted.
    if (at >= max_stream_bytes) {
      BYTE probe;
      ULONG got = 0;
      if (SUCCEEDED(stream->Read(&probe, 1, &got)) && got != 0) return E_OUTOFMEMORY;
      break;
    }
    ULONG want = static_cast<ULONG>(std::min<ULONGLONG>(chunk, max_stream_bytes - at));
    // Up to the promised size, a read never asks past it, so the reserved capacity is not
    // exceeded.
    if (at < expected) {
      want = static_cast<ULONG>(std::min<ULONGLONG>(want, expected - at));
    } else if (sized) {
      // Past the promised end: look for more before making room for it.
      BYTE probe[4096];
      ULONG got = 0;
      HRESULT hr = stream->Read(probe, static_cast<ULONG>(std::min<ULONGLONG>(sizeof probe, want)), &got);
      if (FAILED(hr)) return hr;
      if (got == 0) break;
      data->insert(data->end(), probe, probe + std::min<ULONG>(got, sizeof probe));
      continue;
    }
    // The vector grows before the read so Read can write into it, then shrinks to what arrived:
    // with at 0, want 1 MiB and got 300, the size ends at 300.
    data->resize(at + want);
    ULONG got = 0;
    HRESULT hr = stream->Read(data->data() + at, want, &got);
    if (FAILED(hr)) return hr;
    data->resize(at + (got < want ? got : want));
    // Only a read of zero bytes ends the loop; short non-zero reads carry on.
    if (got == 0) break;
  }
  // Gives back reserved capacity that went unused when the stream ended early.
  data->shrink_to_fit();
  out = std::move(data);
  return S_OK;
}

// The bytes of the last multi-frame file opened, kept while the file is
// unchanged: a caller opening a new decoder for each frame (such as /mi
// loading one file many times) would otherwise read the whole file each time.
class file_bytes_cache {
 public:
  // `id` is the stream's identity, taken by the caller.
  std::shared_ptr<const byte_vector> find(IStream* stream, const shell::file_identity& id) {
    std::lock_guard<std::mutex> hold(mutex_);
    // A single entry is kept: an empty cache or a different identity is a miss.
    if (!bytes_ || !(id == identity_)) return nullptr;
    // Where reading them would have left the stream.
    LARGE_INTEGER end{};
    // Puts the stream where read_stream would have left it; if the seek fails, it is a miss and
    // the caller reads the file normally.
    end.QuadPart = static_cast<LONGLONG>(id.position + bytes_->size());
    if (FAILED(stream->Seek(end, STREAM_SEEK_SET, nullptr))) return nullptr;
    return bytes_;
  }

  // Replaces whatever was kept before.
  void keep(const shell::file_identity& id, std::shared_ptr<const byte_vector> bytes) {
    std::lock_guard<std::mutex> hold(mutex_);
    identity_ = id;
    bytes_ = std::move(bytes);
  }

 private:
  std::mutex mutex_;
  shell::file_identity identity_{};
  std::shared_ptr<const byte_vector> bytes_;
};

// One process-wide cache, shared by every decoder and guarded by its own mutex.
file_bytes_cache last_file;

// Exact container match; the first registered decoder in registry order wins.
const decoder_registration* codec_for(const GUID& container) {
  for (const decoder_registration& r : decoder_registry())
    if (*r.container == container) return &r;
  return nullptr;
}

class decoder final : public com::unknown_impl<IWICBitmapDecoder> {
 public:
  // codec null: chosen by content on Initialize.
  explicit decoder(const decoder_registration* codec) : codec_(codec) {}

  HRESULT QueryCapability(IStream* stream, DWORD* capability) override {
    if (stream == nullptr || capability == nullptr) return E_INVALIDARG;
    *capability = 0;
    return com::guarded([&]() -> HRESULT {
      LARGE_INTEGER zero{};
      ULARGE_INTEGER start{};
      // The start is remembered because read_stream consumes the stream, which is then sought back
      // whether or not reading worked.
      HRESULT hr = stream->Seek(zero, STREAM_SEEK_CUR, &start);
      if (FAILED(hr)) return hr;
      std::shared_ptr<byte_vector> data;
      hr = read_stream(stream, data);
      LARGE_INTEGER back;
      back.QuadPart = static_cast<LONGLONG>(start.QuadPart);
      stream->Seek(back, STREAM_SEEK_SET, nullptr);
      if (FAILED(hr)) return hr;
      const decoder_registration* match = pick(*data);
      // A decoder made for one container reports capability only when content sniffing picks that
      // same registration.
      if (match != nullptr && (codec_ == nullptr || codec_ == match))
        *capability = WICBitmapDecoderCapabilityCanDecodeAllImages;
      return S_OK;
    });
  }

  HRESULT Initialize(IStream* stream, WICDecodeOptions) override {
    if (stream == nullptr) return E_INVALIDARG;
    return com::guarded([&]() -> HRESULT {
      std::lock_guard<std::mutex> hold(mutex_);
      // A second Initialize is refused once an image is open.
      if (image_) return WINCODEC_ERR_WRONGSTATE;
      shell::file_identity id{};
      const bool identified = shell::file_identity_of(stream, id);
      // The cache is only consulted when the stream's identity could be taken.
      std::shared_ptr<const byte_vector> data = identified ? last_file.find(stream, id) : nullptr;
      const bool cached = data != nullptr;
      if (!cached) {
        std::shared_ptr<byte_vector> read;
        const HRESULT hr = read_stream(stream, read);
        if (FAILED(hr)) return hr;
        data = std::move(read);
      }
      const decoder_registration* codec = codec_;
      if (codec == nullptr) codec = pick(*data);
      else if (!codec->sniff(data->data(), data->size())) return WINCODEC_ERR_BADHEADER;
      if (codec == nullptr) return WINCODEC_ERR_COMPONENTNOTFOUND;
      std::unique_ptr<image_decoder> image;
      const HRESULT hr = codec->open(data, image);
      if (FAILED(hr)) return hr;
      if (!image) return E_FAIL;
      // Only freshly read multi-frame files within max_indexed_file_bytes are kept; data was
      // handed to open before being moved here.
      if (!cached && identified && image->frame_count() > 1 && data->size() <= codec_detail::max_indexed_file_bytes)
        last_file.keep(id, std::move(data));
      // codec_ is set only on success; a decoder from create_decoder has it from construction, so
      // GetContainerFormat works before Initialize.
      codec_ = codec;
      image_ = std::move(image);
      return S_OK;
    });
  }

  HRESULT GetContainerFormat(GUID* format) override {
    if (format == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    if (codec_ == nullptr) return WINCODEC_ERR_NOTINITIALIZED;
    *format = *codec_->container;
    return S_OK;
  }

  HRESULT GetFrameCount(UINT* count) override {
    if (count == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    if (!image_) return WINCODEC_ERR_NOTINITIALIZED;
    *count = image_->frame_count();
    return S_OK;
  }

  HRESULT GetFrame(UINT index, IWICBitmapFrameDecode** frame) override {
    if (frame == nullptr) return E_INVALIDARG;
    *frame = nullptr;
    return com::guarded([&]() -> HRESULT {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!image_) return WINCODEC_ERR_NOTINITIALIZED;
      if (index >= image_->frame_count()) return WINCODEC_ERR_FRAMEMISSING;
      pixel_buffer pixels;
      // Every GetFrame decodes again under the mutex, so concurrent requests for frames run one
      // after another.
      HRESULT hr = image_->decode_frame(index, pixels);
      if (FAILED(hr)) return hr;
      return create_frame_decode(std::move(pixels), frame);
    });
  }

 private:
  static const decoder_registration* pick(const byte_vector& data) {
    // Registry order decides when more than one decoder sniffs the data.
    for (const decoder_registration& r : decoder_registry())
      if (r.sniff(data.data(), data.size())) return &r;
    return nullptr;
  }

  std::mutex mutex_;
  const decoder_registration* codec_;
  std::unique_ptr<image_decoder> image_;
};

}  // namespace

HRESULT create_decoder_from_stream(IStream* stream, IWICBitmapDecoder** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (stream == nullptr) return E_INVALIDARG;
  return com::guarded([&]() -> HRESULT {
    // A null codec picks the decoder by content; made is detached only after Initialize succeeds,
    // so a failure releases it.
    ref<IWICBitmapDecoder> made(new decoder(nullptr));
    HRESULT hr = made->Initialize(stream, WICDecodeMetadataCacheOnDemand);
    if (FAILED(hr)) return hr;
    *out = made.detach();
    return S_OK;
  });
}

HRESULT create_decoder(const GUID& container, IWICBitmapDecoder** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  const decoder_registration* codec = codec_for(container);
  if (codec == nullptr) return WINCODEC_ERR_COMPONENTNOTFOUND;
  return com::guarded([&]() -> HRESULT {
    *out = new decoder(codec);
    return S_OK;
  });
}

}  // namespace platform::imaging
