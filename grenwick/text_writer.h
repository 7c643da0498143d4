// Writing whole text files in a chosen encoding, optionally behind its mark.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "grenwick/encoding.h"
#include "grenwick/not_copyable.h"
#include "grenwick/text.h"
#include "grenwick/ustring.h"

namespace grenwick {

// 1 when the whole file was written, else 0 with an existing file left as it
// was. Ids 0, 6 and above are written as UTF-8.
int write_text_file(const char* path, const text_file& text, encoding_t encoding, bool bom);
int write_text_file(const char16_t* path, const text_file& text, encoding_t encoding, bool bom);

// UTF-8 text laid out in a fixed buffer and handed on a full buffer at a
// time, so a long text is never held whole. After a failed hand-over the
// rest is dropped and finish reports it.
class text_output : public not_copyable {
 public:
  static constexpr std::size_t capacity = 64 * 1024;

  // Room for n <= capacity bytes at the returned cursor; advance(past the
  // last byte written there) takes them.
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - pos_) < n) drain();
    return pos_;
  }
  void advance(char* to) noexcept { pos_ = to; }
  void put(char c) {
    if (pos_ == end_) drain();
    *pos_++ = c;
  }
  void append(const char* p, std::size_t n) {
    if (n <= static_cast<std::size_t>(end_ - pos_)) {
      if (n != 0) std::memcpy(pos_, p, n);  // p may be null then
      pos_ += n;
    } else {
      append_long(p, n);
    }
  }
  // Hands on what is left; false when any hand-over failed.
  bool finish();

 protected:
  text_output();
  virtual ~text_output();
  // Takes the next n bytes of the text, the last ones when last (then n may
  // be 0); false when they could not be kept.
  virtual bool take(const char* p, std::size_t n, bool last) = 0;

 private:
  void drain(bool last = false);
  void append_long(const char* p, std::size_t n);

  std::unique_ptr<char[]> buffer_;
  char* pos_;
  char* end_;
  bool failed_ = false;
};

// A text_output that appends to a string.
class string_output final : public text_output {
 public:
  explicit string_output(std::string& s) : s_(s) {}

 private:
  bool take(const char* p, std::size_t n, bool last) override;
  std::string& s_;
};

// The file write_text_file would write of the text fill lays out. fill
// answers false to give up; then no file is changed. The text goes to the
// file a buffer at a time, converted buffer by buffer where the encoding
// asks for it (a target written in place gets the whole text at once).
using text_filler = std::function<bool(text_output&)>;
int write_text_file(const char* path, encoding_t encoding, bool bom, const text_filler& fill);
int write_text_file(const char16_t* path, encoding_t encoding, bool bom, const text_filler& fill);

}  // namespace grenwick
