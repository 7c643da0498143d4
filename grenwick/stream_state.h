// Guards that put a stream back at the position it had when they were made.
#pragma once

#include <istream>
#include <ostream>

#include "grenwick/not_copyable.h"

namespace grenwick {

// The buffer's position on a stream that has not failed (an end of file met
// before does not count, unlike tellg), else the invalid position.
template <typename Stream>
typename Stream::pos_type position(Stream& stream, std::ios_base::openmode which) {
  using pos_type = typename Stream::pos_type;
  if (stream.fail() || stream.rdbuf() == nullptr) return pos_type(-1);
  return stream.rdbuf()->pubseekoff(0, std::ios_base::cur, which);
}

// On leaving: seek back and forget an end of file met meanwhile; a stream
// that had failed is only cleared.
template <typename Char, typename Traits = std::char_traits<Char>>
class istream_state : public not_copyable {
 public:
  using stream_type = std::basic_istream<Char, Traits>;
  using pos_type = typename stream_type::pos_type;

  explicit istream_state(stream_type& in) : in_(in), pos_(position(in, std::ios_base::in)) {}
  ~istream_state() {
    if (in_.fail()) {
      in_.clear();
      return;
    }
    auto* buf = in_.rdbuf();
    if (!buf || buf->pubseekpos(pos_, std::ios_base::in) == pos_type(-1))
      in_.setstate(std::ios_base::failbit);
    else
      in_.clear();
  }

 private:
  stream_type& in_;
  pos_type pos_;
};

// On leaving a good stream: seek back, which also hands pending bytes to the
// file; a failure shows as failbit. A failed stream is left alone.
template <typename Char, typename Traits = std::char_traits<Char>>
class ostream_state : public not_copyable {
 public:
  using stream_type = std::basic_ostream<Char, Traits>;
  using pos_type = typename stream_type::pos_type;

  explicit ostream_state(stream_type& out) : out_(out), pos_(position(out, std::ios_base::out)) {}
  ~ostream_state() {
    if (out_.fail()) return;
    auto* buf = out_.rdbuf();
    if (!buf)
      out_.setstate(std::ios_base::failbit | std::ios_base::badbit);
    else if (buf->pubseekpos(pos_, std::ios_base::out) == pos_type(-1))
      out_.setstate(std::ios_base::failbit);
  }

 private:
  stream_type& out_;
  pos_type pos_;
};

}  // namespace grenwick
