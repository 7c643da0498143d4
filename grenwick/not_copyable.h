// The empty base that makes a class impossible to copy.
#pragma once

namespace grenwick {

class not_copyable {
 protected:
  not_copyable() = default;
  ~not_copyable() = default;

 public:
  not_copyable(const not_copyable&) = delete;
  not_copyable& operator=(const not_copyable&) = delete;
};

}  // namespace grenwick
