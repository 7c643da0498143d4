// Splits a text into tokens: the maximal non-empty runs of characters that
// are not separators. Leading, trailing and repeated separators give no token.
#pragma once

#include <string>
#include <string_view>

#include "grenwick/not_copyable.h"

namespace grenwick {
namespace _grenwick_intern {

template <typename Char>
class char_separator {
 public:
  using char_type = Char;

  explicit char_separator(const Char* separators) : separators_(separators) {}
  bool is_separator(Char c) const noexcept {
    return separators_.find(c) != std::basic_string<Char>::npos;
  }

 private:
  std::basic_string<Char> separators_;
};

template <typename Separator>
class basic_tokenizer : public not_copyable {
 public:
  using char_type = typename Separator::char_type;
  using string_type = std::basic_string<char_type>;
  using token_type = std::basic_string_view<char_type>;

  class iterator {
   public:
    token_type operator*() const noexcept {
      return token_type(start_, static_cast<std::size_t>(scan_ - start_));
    }
    iterator& operator++() noexcept {
      next(*this);
      return *this;
    }
    // Every iterator at the end of the text equals the end iterator.
    bool operator==(const iterator& other) const noexcept { return start_ == other.start_; }
    bool operator!=(const iterator& other) const noexcept { return !(*this == other); }

   private:
    friend class basic_tokenizer;
    iterator(const char_type* begin, const char_type* end, const Separator* separator) noexcept
        : start_(begin), scan_(begin), end_(end), separator_(separator) {}

    const char_type* start_;
    const char_type* scan_;
    const char_type* end_;
    const Separator* separator_;  // null in the end iterator
  };

  basic_tokenizer(string_type text, Separator separator)
      : text_(std::move(text)), separator_(std::move(separator)) {}

  iterator begin() const noexcept {
    iterator it(text_.data(), text_.data() + text_.size(), &separator_);
    next(it);
    return it;
  }
  iterator end() const noexcept {
    const char_type* stop = text_.data() + text_.size();
    return iterator(stop, stop, nullptr);
  }

  // Moves to the following token; true when a separator follows it.
  static bool next(iterator& it) noexcept {
    if (it.start_ == it.end_) return false;
    while (it.scan_ != it.end_ && it.separator_->is_separator(*it.scan_)) ++it.scan_;
    it.start_ = it.scan_;
    while (it.scan_ != it.end_ && !it.separator_->is_separator(*it.scan_)) ++it.scan_;
    return it.scan_ != it.end_;
  }

 private:
  string_type text_;
  Separator separator_;
};

}  // namespace _grenwick_intern
}  // namespace grenwick
