/*
 * Saves an image_t record as a PNG stream through libpng, and manages the record's pixel buffer.
 * SavePNG opens the file and passes the stream to _SavePNG. It then flushes and closes the stream
 * itself, so write errors that appear only then are reported, and on any failure it deletes the
 * file. _SavePNG checks its arguments, builds libpng's structures inside _Png_write_struct and
 * runs write_png, whose setjmp catches libpng errors. _OnPngError copies the libpng message into
 * the context and jumps back, and _SavePNG throws that message as std::runtime_error.
 */
#include "tavrenso/vexlin/png_image.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/kernel.h"

namespace vexlin {

namespace {

// What the error callback hands back to _SavePNG across libpng's C frames:
// it copies the message here and jumps back instead of throwing through them.
struct png_error_context_t {
  // Checked for null before a message is copied; _SavePNG sets it to pimg, which it has already
  // checked for null.
  png_image* image;
  // Holds at most 511 characters plus the terminator; _SavePNG starts it empty, so an error that
  // arrives without a message throws an empty text.
  char message[512];
};

}  // namespace

// Owns libpng's write and info structures for one save.
class _Png_write_struct : public not_copyable {
 public:
  // Takes the pointer returned by png_create_write_struct; a null pointer is kept, and the
  // destructor then does nothing.
  _Png_write_struct(png_structp sptr) noexcept : sptr_(sptr) {}
  ~_Png_write_struct() {
    // Frees the info structure together with the write structure; iptr_ is still null when info
    // creation failed. This runs only after write_png has returned, so the longjmp never skips it.
    if (sptr_) png_destroy_write_struct(&sptr_, &iptr_);
  }
  png_structp get_sptr() const noexcept { return sptr_; }
  png_infop get_iptr() const noexcept { return iptr_; }
  void set_iptr(png_infop iptr) noexcept { iptr_ = iptr; }

 private:
  png_structp sptr_ = nullptr;
  png_infop iptr_ = nullptr;
};

extern "C" {

// Installed as libpng's error callback, with the context as its error pointer. png_longjmp does
// not return: control lands back in the setjmp of write_png, which then returns false.
static void _OnPngError(png_structp png_ptr, png_const_charp message) {
  auto* context = static_cast<png_error_context_t*>(png_get_error_ptr(png_ptr));
  if (context && context->image) {
    // strncpy stops after 511 characters, so a longer message is cut; the next line adds the
    // terminator that strncpy leaves out in that case.
    std::strncpy(context->message, message ? message : "", sizeof(context->message) - 1);
    context->message[sizeof(context->message) - 1] = '\0';
  }
  png_longjmp(png_ptr, 1);
}

// Warnings are ignored and libpng goes on writing.
static void _OnPngWarning(png_structp, png_const_charp) {}

}  // extern "C"

void png_image::clear(image_t& img) noexcept { img = image_t{0, 0, 0, 0, 0, nullptr}; }

// The record is zeroed before its buffer is deleted, so it never points at freed memory.
void png_image::release(image_t& img) noexcept {
  if (!img.pixels) return;
  std::uint8_t* pixels = img.pixels;
  clear(img);
  array_deleter<std::uint8_t>()(pixels);
}

void png_image::assign(std::uint32_t width, std::uint32_t height, std::int32_t stride, std::uint8_t bit_depth,
                       std::uint8_t color_type, const std::uint8_t* source, std::size_t count, image_t& img) {
  // Returns before allocating, so img keeps all its old values.
  if (width == 0 || height == 0 || !source || count == 0) return;
  // The fields are written only after new has succeeded, so a bad_alloc leaves img unchanged.
  std::unique_ptr<std::uint8_t, array_deleter<std::uint8_t>> buffer(new std::uint8_t[count]);
  std::memcpy(buffer.get(), source, count);
  img.width = width;
  img.height = height;
  img.stride = stride;
  img.bit_depth = bit_depth;
  img.color_type = color_type;
  img.pixels = buffer.release();
}

namespace {

// Every libpng call of a save, behind one setjmp. Only plain data lives in
// this frame, so the jump back skips no destructor.
bool write_png(png_structp sptr, png_infop iptr, FILE* file, const image_t* img, int interlace_method,
               int compression_method, int compression_level, int filter_method) {
  // Non-zero only on the second return, after _OnPngError has jumped back.
  if (setjmp(png_jmpbuf(sptr))) return false;
  png_init_io(sptr, file);
  png_set_IHDR(sptr, iptr, img->width, img->height, img->bit_depth, img->color_type, interlace_method,
               compression_method, filter_method);
  // A negative level leaves libpng's default level in place.
  if (compression_level >= 0) png_set_compression_level(sptr, compression_level);
  png_write_info(sptr, iptr);
  // Row i starts at pixels + i * stride bytes, computed as ptrdiff_t so a negative stride steps
  // backwards; for example, stride 12 and row 3 give offset 36.
  for (std::uint32_t i = 0; i < img->height; ++i)
    png_write_row(sptr, img->pixels + std::ptrdiff_t(i) * img->stride);
  png_write_end(sptr, iptr);
  return true;
}

}  // namespace

void png_image::_SavePNG(FILE* file, png_image* pimg, image_t& img, std::int32_t interlace_method,
                         std::int32_t compression_method, std::int32_t compression_level,
                         std::int32_t filter_method) {
  // An empty record returns before file and pimg are checked, so nothing is written and nothing is
  // thrown.
  if (!img.pixels) return;
  if (!file) throw std::runtime_error("'png_image::_SavePNG' failed [file != 0]");
  if (!pimg) throw std::runtime_error("'png_image::_SavePNG' failed [pimg != 0]");

  png_error_context_t context;
  context.image = pimg;
  context.message[0] = '\0';
  _Png_write_struct write_struct(
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, _OnPngError, _OnPngWarning));
  if (!write_struct.get_sptr()) throw std::runtime_error("'png_image::_SavePNG' failed [write_struct.get_sptr() != 0]");
  write_struct.set_iptr(png_create_info_struct(write_struct.get_sptr()));
  if (!write_struct.get_iptr()) throw std::runtime_error("'png_image::_SavePNG' failed [write_struct.get_iptr() != 0]");

  // False means libpng reported an error. The message stored by the callback becomes the exception
  // text, and write_struct frees the structures while the exception leaves the function.
  if (!write_png(write_struct.get_sptr(), write_struct.get_iptr(), file, &img, interlace_method,
                 compression_method, compression_level, filter_method))
    throw std::runtime_error(context.message);
}

void png_image::SavePNG(const wchar_t* file_name, png_image* pimg, image_t& img, std::int32_t interlace_method,
                        std::int32_t compression_method, std::int32_t compression_level,
                        std::int32_t filter_method) {
  // A null name gives a null file, which _SavePNG rejects unless the record is empty.
  file_t file(file_name ? _wfopen(file_name, L"wb") : nullptr);
  // Saved here because release below empties file, and the catch needs to know whether a file
  // exists to delete.
  const bool opened = file != nullptr;
  try {
    _SavePNG(file.get(), pimg, img, interlace_method, compression_method, compression_level, filter_method);
    if (opened) {
      // Buffered bytes may fail only now (disk full): a short file is an error.
      FILE* stream = file.release();
      const bool flushed = std::fflush(stream) == 0 && !std::ferror(stream);
      // Read before fclose, which may overwrite errno.
      const int flush_errno = errno;
      const bool closed = std::fclose(stream) == 0;
      if (!flushed || !closed)
        throw std::runtime_error(std::string("'png_image::SavePNG' failed [the file could not be written: ") +
                                 std::strerror(!flushed ? flush_errno : errno) + "]");
    }
  } catch (...) {
    // Leave no partial file behind.
    file.reset();
    // The reset above closes a stream that is still owned, so the file is closed before it is
    // deleted; a null file_name never gets here, because opened is then false.
    if (opened) DeleteFileW(file_name);
    throw;
  }
}

}  // namespace vexlin
