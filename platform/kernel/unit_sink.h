// Where the code-page conversions put their output: units are counted, or
// stored while room lasts (a size query has no destination).
#pragma once

namespace platform {

template <typename Unit>
class unit_sink {
 public:
  unit_sink(Unit* out, int capacity) : out_(out), capacity_(capacity) {}
  void put(Unit u) {
    if (out_ != nullptr) {
      if (count_ >= capacity_) {
        overflow_ = true;
        return;
      }
      out_[count_] = u;
    }
    ++count_;
  }
  bool overflow() const { return overflow_; }
  long long count() const { return count_; }

 private:
  Unit* out_;
  long long capacity_;
  long long count_ = 0;
  bool overflow_ = false;
};

}  // namespace platform
