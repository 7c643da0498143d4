// A guard that puts an output stream back at the position it had when they were made.
#pragma once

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
