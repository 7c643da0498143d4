// A scope guard: calls a function with stored arguments when it is
// destroyed. An argument wrapped by ref() is read at that moment, so a
// variable set after the guard was made is what the function receives.
#pragma once

#include <memory>
#include <tuple>
#include <utility>

#include "grenwick/not_copyable.h"

namespace grenwick::_grenwick_intern {

// The address of a caller's variable (N tells apart several of one type).
template <class T, int N>
struct ref_t {
  T* address = nullptr;
};

template <class A>
decltype(auto) read_argument(A& a) {
  return (a);
}
template <class T, int N>
T read_argument(ref_t<T, N>& r) {
  return r.address != nullptr ? *r.address : T{};
}

class finally_caller_base : private grenwick::not_copyable {
 public:
  virtual ~finally_caller_base() = default;
  virtual void call() = 0;
};

template <class F, class... A>
class finally_caller final : public finally_caller_base {
 public:
  finally_caller(F fn, A... args) : fn_(std::move(fn)), args_(std::move(args)...) {}
  void call() override {
    std::apply([this](auto&... a) { fn_(read_argument(a)...); }, args_);
  }

 private:
  F fn_;
  std::tuple<A...> args_;
};

class finally : private grenwick::not_copyable {
 public:
  template <class F, class... A>
  explicit finally(F fn, A... args) {
    static_assert(sizeof...(A) <= 10, "a guard takes at most ten arguments");
    caller_ = std::make_unique<finally_caller<F, A...>>(std::move(fn), std::move(args)...);
  }
  ~finally() {
    if (caller_) caller_->call();
  }

  template <class T>
  static ref_t<T, 0> ref(T& variable) {
    return ref_t<T, 0>{&variable};
  }

 private:
  std::unique_ptr<finally_caller_base> caller_;
};

}  // namespace grenwick::_grenwick_intern
