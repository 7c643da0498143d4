#include "grenwick/text_writer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "grenwick/conversion.h"
#include "grenwick/file.h"
#include "grenwick/file_replacement.h"
#include "platform/detail/utf7.h"
#include "platform/kernel.h"
#include "platform/text.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit units are written low byte first");

namespace grenwick {
namespace {

template <typename Char>
std::string posix_path(const Char* path) {
  return platform::native_path(std::basic_string_view<Char>(path));
}

// The encodings converted from UTF-8 before writing; every other id writes
// the UTF-8 text unchanged.
bool converts(encoding_t encoding) noexcept {
  return encoding == encoding_utf7 || encoding == encoding_utf16le || encoding == encoding_utf16 ||
         encoding == encoding_utf16be;
}

// UTF-8 that is not well formed would reach another encoding as U+FFFD, so
// the file would not read back as the text: it is not written. A text too
// long to measure here is one the conversion refuses as well.
bool converts_exactly(const char* utf8, std::size_t n) {
  if (n == 0 || n > static_cast<std::size_t>(INT_MAX)) return true;
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, static_cast<int>(n),
                             static_cast<char16_t*>(nullptr), 0) > 0;
}

// Whether text cut behind the UTF-8 byte c converts, part by part, to the
// bytes the whole would: any ASCII character ends a UTF-8 sequence; for
// UTF-7 it must also be one that leaves no base64 run open.
bool clean_cut_after(encoding_t encoding, unsigned char c) {
  if (c >= 0x80) return false;
  return encoding != encoding_utf7 || c == '+' || platform::utf7::is_direct(c);
}

// Full buffers go straight to the file in its encoding, the mark in front of
// the first bytes; an empty text gets no mark. A buffer to convert is
// converted up to its last clean cut; the bytes behind it wait for the next
// buffer.
class file_output final : public text_output {
 public:
  file_output(std::FILE* file, encoding_t encoding, bool bom)
      : file_(file),
        encoding_(encoding),
        mark_(bom ? &find_encoding(converts(encoding) ? encoding : encoding_utf8) : nullptr) {
    // Whole buffers only: the stream's own buffer would split each one in two
    // writes.
    std::setvbuf(file, nullptr, _IONBF, 0);
  }

 private:
  bool take(const char* p, std::size_t n, bool last) override {
    if (!converts(encoding_)) return put(p, n);
    // What waits has no clean cut: only the new bytes are searched.
    std::size_t cut = n;
    if (!last)
      while (cut > 0 && !clean_cut_after(encoding_, static_cast<unsigned char>(p[cut - 1]))) --cut;
    if (cut == 0 && !last) {
      pending_.append(p, n);
      return true;
    }
    const char* text = p;
    std::size_t length = cut;
    if (!pending_.empty()) {
      pending_.append(p, cut);
      text = pending_.data();
      length = pending_.size();
    }
    const bool written = length == 0 || put_converted(text, length);
    pending_.assign(p + cut, n - cut);
    return written;
  }

  // Text that is no UTF-8 fails the conversion (see converts_exactly). One
  // pass, into room kept from buffer to buffer: to UTF-16 (a byte gives at
  // most one unit), or straight to UTF-7.
  bool put_converted(const char* p, std::size_t n) {
    if (n > static_cast<std::size_t>(INT_MAX)) return false;
    const int count = static_cast<int>(n);
    if (encoding_ == encoding_utf7) {
      const int room = converted_size_bound(encoding_utf8, p, count, encoding_utf7);
      if (bytes_.size() < static_cast<std::size_t>(room)) bytes_.resize(static_cast<std::size_t>(room));
      const int written = bytes_to_bytes(encoding_utf8, p, static_cast<unsigned>(n), encoding_utf7, bytes_.data(),
                                         static_cast<unsigned>(room), invalid_utf8::refuse);
      return written > 0 && put(bytes_.data(), static_cast<std::size_t>(written));
    }
    if (units_.size() < n) units_.resize(n);
    const int units = bytes_to_utf16(encoding_utf8, p, count, encoding_, units_.data(), static_cast<unsigned>(n),
                                     invalid_utf8::refuse);
    return units > 0 && put(reinterpret_cast<const char*>(units_.data()), units * sizeof(char16_t));
  }

  bool put(const char* p, std::size_t n) {
    if (n == 0) return true;
    if (mark_ != nullptr) {
      const std::size_t length = mark_->bom_length;
      const bool marked = std::fwrite(mark_->bom, 1, length, file_) == length;
      mark_ = nullptr;
      if (!marked) return false;
    }
    return std::fwrite(p, 1, n, file_) == n;
  }

  std::FILE* file_;
  encoding_t encoding_;
  const encoding_info_t* mark_;  // still to be written
  std::u16string units_;
  std::string bytes_;
  std::string pending_;
};

template <typename Char>
int write_filled(const Char* path, encoding_t encoding, bool bom, const text_filler& fill) {
  if (path == nullptr) return 0;
  file_replacement target(posix_path(path));
  if (target.in_place()) {
    // Nothing reaches a target written in place before the text is whole and
    // known to convert; it is opened only now.
    text_file text;
    string_output whole(text.content);
    if (!fill(whole) || !whole.finish()) return 0;
    if (converts(encoding) && !converts_exactly(text.content.data(), text.content.size())) return 0;
    target.adopt(open_file(path, open_write | open_binary).release());
    if (target.stream() == nullptr) return 0;
    file_output out(target.stream(), encoding, bom);
    out.append(text.content.data(), text.content.size());
    if (!out.finish()) return 0;
    return target.commit() ? 1 : 0;
  }
  if (target.stream() == nullptr) return 0;
  file_output out(target.stream(), encoding, bom);
  if (!fill(out) || !out.finish()) return 0;
  return target.commit() ? 1 : 0;
}

template <typename Char>
int write_file(const Char* path, const text_file& text, encoding_t encoding, bool bom) {
  return write_filled(path, encoding, bom, [&text](text_output& out) {
    out.append(text.content.data(), text.content.size());
    return true;
  });
}

}  // namespace

int write_text_file(const char* path, const text_file& text, encoding_t encoding, bool bom) {
  return write_file(path, text, encoding, bom);
}
int write_text_file(const char16_t* path, const text_file& text, encoding_t encoding, bool bom) {
  return write_file(path, text, encoding, bom);
}

int write_text_file(const char* path, encoding_t encoding, bool bom, const text_filler& fill) {
  return write_filled(path, encoding, bom, fill);
}
int write_text_file(const char16_t* path, encoding_t encoding, bool bom, const text_filler& fill) {
  return write_filled(path, encoding, bom, fill);
}

text_output::text_output() : buffer_(new char[capacity]), pos_(buffer_.get()), end_(buffer_.get() + capacity) {}

text_output::~text_output() = default;

void text_output::drain(bool last) {
  char* const start = buffer_.get();
  // The last hand-over happens even when empty: it ends the text.
  if (!failed_ && (pos_ != start || last) && !take(start, static_cast<std::size_t>(pos_ - start), last))
    failed_ = true;
  pos_ = start;
}

void text_output::append_long(const char* p, std::size_t n) {
  while (n != 0) {
    if (pos_ == end_) drain();
    const std::size_t part = std::min(n, static_cast<std::size_t>(end_ - pos_));
    std::memcpy(pos_, p, part);
    pos_ += part;
    p += part;
    n -= part;
  }
}

bool text_output::finish() {
  drain(true);
  return !failed_;
}

bool string_output::take(const char* p, std::size_t n, bool) {
  s_.append(p, n);
  return true;
}

}  // namespace grenwick
