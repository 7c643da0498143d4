/*
 * Adapts a tiff_memory buffer to libtiff's client I/O callbacks, so libtiff can read a byte buffer
 * or write into a growable byte_vector. open_tiff passes &file as the handle, so every proc casts
 * it back to the same tiff_memory and moves its one pos cursor; the file must outlive the returned
 * TIFF. When out is set, reads, seeks and size all use out's current contents, so libtiff can read
 * back what it wrote. Errors are counted per file through the open options, warnings are dropped,
 * and the process-wide handlers are cleared once.
 */
#include "imaging/codecs/tiff_glue.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

namespace platform::imaging::codec_detail {
namespace {

const std::uint8_t* bytes_of(const tiff_memory& f) { return f.out ? f.out->data() : f.data; }
std::uint64_t size_of(const tiff_memory& f) { return f.out ? f.out->size() : f.size; }

tmsize_t read_proc(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<tiff_memory*>(h);
  const std::uint64_t size = size_of(*f);
  // A request of zero or less, or a position at or past the end (a seek may leave it there), reads
  // nothing, which libtiff takes as end of file.
  if (n <= 0 || f->pos >= size) return 0;
  // For example, size 100, pos 90 and n 32 give take 10.
  const std::uint64_t take = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), size - f->pos);
  std::memcpy(buf, bytes_of(*f) + f->pos, static_cast<std::size_t>(take));
  // The whole range is copied from the file first, then any part inside the first head_size bytes
  // is overwritten from head; with head_size 8, pos 4 and take 10, buf[0..4) comes from
  // head[4..8).
  if (f->pos < f->head_size) {
    const std::uint64_t over = std::min<std::uint64_t>(take, f->head_size - f->pos);
    std::memcpy(buf, f->head + f->pos, static_cast<std::size_t>(over));
  }
  f->pos += take;
  return static_cast<tmsize_t>(take);
}

tmsize_t write_proc(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<tiff_memory*>(h);
  if (!f->out || n < 0) return -1;
  const std::uint64_t end = f->pos + static_cast<std::uint64_t>(n);
  try {
    // Growing value-initialises new bytes, so a write after a seek past the end leaves a zero gap;
    // a failed allocation is flagged so callers can tell it apart from a bad file.
    if (end > f->out->size()) f->out->resize(static_cast<std::size_t>(end));
  } catch (const std::bad_alloc&) {
    f->out_of_memory = true;
    return -1;
  }
  if (n) std::memcpy(f->out->data() + f->pos, buf, static_cast<std::size_t>(n));
  f->pos = end;
  return n;
}

toff_t seek_proc(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<tiff_memory*>(h);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR)
    base = f->pos;
  else if (whence == SEEK_END)
    base = size_of(*f);
  else if (whence != SEEK_SET)
    return static_cast<toff_t>(-1);
  // A position past the data is allowed: reads there return 0 and writes grow out.
  if (off > UINT64_MAX - base) return static_cast<toff_t>(-1);
  f->pos = base + off;
  return f->pos;
}

// The memory belongs to the caller, so there is nothing to release.
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t h) { return size_of(*static_cast<tiff_memory*>(h)); }
// Returning 0 refuses mapping, so libtiff goes through read_proc and the head overlay always
// applies.
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

int on_error(TIFF*, void* user, const char*, const char*, va_list) {
  ++static_cast<tiff_memory*>(user)->errors;
  return 1;  // handled: libtiff prints nothing
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Messages libtiff raises without a handle go to the process-wide handlers.
void silence_global_handlers() {
  // A function-local static runs its initialiser once, even with several threads opening files at
  // once.
  static const bool done = [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return true;
  }();
  (void)done;
}

}  // namespace

tiff_ptr open_tiff(tiff_memory& file, const char* mode, tmsize_t max_alloc) {
  silence_global_handlers();
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) {
    file.out_of_memory = true;
    return nullptr;
  }
  TIFFOpenOptionsSetErrorHandlerExtR(opts, on_error, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, on_warning, &file);
  // Zero or a negative value keeps libtiff's own limit.
  if (max_alloc > 0) TIFFOpenOptionsSetMaxSingleMemAlloc(opts, max_alloc);
  tiff_ptr tif(TIFFClientOpenExt("memory", mode, &file, read_proc, write_proc, seek_proc, close_proc, size_proc,
                                 map_proc, unmap_proc, opts));
  // The options are freed whether or not the open succeeded; a null tif with out_of_memory unset
  // means libtiff rejected the file.
  TIFFOpenOptionsFree(opts);
  return tif;
}

}  // namespace platform::imaging::codec_detail
