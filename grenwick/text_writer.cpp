#include "grenwick/text_writer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ios>
#include <string>
#include <string_view>

#include "grenwick/conversion.h"
#include "grenwick/file.h"
#include "grenwick/file_replacement.h"
#include "grenwick/stream_state.h"
#include "platform/file_streambuf.h"
#include "platform/kernel.h"
#include "platform/text.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit units are written low byte first");

namespace grenwick {
namespace {

template <encoding_t N>
std::ostream& write_units(const basic_ustring<N>& s, std::ostream& out, bool bom) {
  if (out.fail() || s.empty()) return out;
  ostream_state<char> guard(out);
  if (bom) {
    const encoding_info_t& row = find_encoding(N);
    const auto length = static_cast<std::streamsize>(row.bom_length);
    if (out.rdbuf()->sputn(reinterpret_cast<const char*>(row.bom), length) != length)
      out.setstate(std::ios_base::badbit);
  }
  // A short write shows when the guard's seek hands the bytes to the file.
  out.rdbuf()->sputn(reinterpret_cast<const char*>(s.data()),
                     static_cast<std::streamsize>(s.size() * sizeof(s[0])));
  return out;
}

template <encoding_t N>
std::ostream& write_any(const basic_ustring<N>& s, std::ostream& out, bool bom) {
  if constexpr (N == encoding_utf7)
    return write_utf7(s, out, bom);
  else if constexpr (N == encoding_utf8)
    return write_utf8(s, out, bom);
  else
    return write_utf16le(s, out, bom);
}

template <typename Char>
std::string posix_path(const Char* path) {
  return platform::native_path(std::basic_string_view<Char>(path));
}

// Written beside the target and put in its place only when complete; a
// target that must be written in place is opened only now.
template <typename Char, encoding_t N>
int write_whole(const Char* path, file_replacement& target, const basic_ustring<N>& converted, bool bom) {
  if (target.in_place()) target.adopt(open_file(path, open_write | open_binary).release());
  if (target.stream() == nullptr) return 0;
  {
    platform::file_streambuf buffer(target.stream());
    std::ostream out(&buffer);
    write_any(converted, out, bom);
    if (!out.good()) return 0;
  }
  return target.commit() ? 1 : 0;
}

// Converted first, so a failed conversion touches no file.
template <typename Char, encoding_t N>
int write_converted(const Char* path, const text_file& text, const basic_ustring<N>& converted, bool bom) {
  if (converted.empty() && !text.content.empty()) return 0;
  file_replacement target(posix_path(path));
  return write_whole(path, target, converted, bom);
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
bool converts_exactly(const std::string& utf8) {
  if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) return true;
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                             static_cast<char16_t*>(nullptr), 0) > 0;
}

template <typename Char>
int write_file(const Char* path, const text_file& text, encoding_t encoding, bool bom) {
  if (path == nullptr) return 0;
  if (converts(encoding) && !converts_exactly(text.content)) return 0;
  switch (encoding) {
    case encoding_utf7:
      return write_converted(path, text, convert_string<encoding_utf7>(text.content), bom);
    case encoding_utf16le:
      return write_converted(path, text, convert_string<encoding_utf16le>(text.content), bom);
    case encoding_utf16:
      return write_converted(path, text, convert_string<encoding_utf16>(text.content), bom);
    case encoding_utf16be:
      return write_converted(path, text, convert_string<encoding_utf16be>(text.content), bom);
    default:
      return write_converted(path, text, text.content, bom);
  }
}

// Full buffers go straight to the new file, the mark in front of the first;
// a text that is the mark alone is empty, and an empty text gets no mark.
class file_output final : public text_output {
 public:
  file_output(std::FILE* file, bool bom) : file_(file) {
    // Whole buffers only: the stream's own buffer would split each one in two
    // writes.
    std::setvbuf(file, nullptr, _IONBF, 0);
    if (!bom) return;
    const encoding_info_t& row = find_encoding(encoding_utf8);
    mark_ = row.bom_length;
    append(reinterpret_cast<const char*>(row.bom), mark_);
  }

 private:
  bool take(const char* p, std::size_t n, bool last) override {
    const bool mark_alone = first_ && last && n == mark_;
    first_ = false;
    return mark_alone || std::fwrite(p, 1, n, file_) == n;
  }

  std::FILE* file_;
  std::size_t mark_ = 0;
  bool first_ = true;
};

template <typename Char>
int write_filled(const Char* path, encoding_t encoding, bool bom, const text_filler& fill) {
  if (path == nullptr) return 0;
  text_file text;
  if (converts(encoding)) {
    string_output out(text.content);
    if (!fill(out) || !out.finish()) return 0;
    return write_file(path, text, encoding, bom);
  }
  file_replacement target(posix_path(path));
  if (target.in_place()) {
    // Nothing reaches a target written in place before the text is whole.
    string_output out(text.content);
    if (!fill(out) || !out.finish()) return 0;
    return write_whole(path, target, text.content, bom);
  }
  if (target.stream() == nullptr) return 0;
  file_output out(target.stream(), bom);
  if (!fill(out) || !out.finish()) return 0;
  return target.commit() ? 1 : 0;
}

}  // namespace

std::ostream& write_utf8(const u8string& s, std::ostream& out, bool bom) { return write_units(s, out, bom); }
std::ostream& write_utf7(const u7string& s, std::ostream& out, bool bom) { return write_units(s, out, bom); }
std::ostream& write_utf16le(const basic_ustring<encoding_utf16le>& s, std::ostream& out, bool bom) {
  return write_units(s, out, bom);
}
std::ostream& write_utf16le(const u16string& s, std::ostream& out, bool bom) { return write_units(s, out, bom); }
std::ostream& write_utf16le(const basic_ustring<encoding_utf16be>& s, std::ostream& out, bool bom) {
  return write_units(s, out, bom);
}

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
  if (!failed_ && pos_ != start && !take(start, static_cast<std::size_t>(pos_ - start), last)) failed_ = true;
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
