// The exceptions of Windows and COM failures, and the check that turns a
// failed HRESULT into one.
#pragma once

#include <exception>
#include <string>

#include "platform/types.h"

namespace grenwick::windows {

class windows_error : public std::exception {
 public:
  windows_error() = default;
  explicit windows_error(const char* text) : message_(text) {}
  windows_error(const windows_error&) = default;
  windows_error& operator=(const windows_error&) = default;
  ~windows_error() override = default;

  // The message, or a fixed text when there is none.
  const char* what() const noexcept override;

 protected:
  std::string message_;
};

// The HRESULT lives only in the message text.
class hresult_error : public windows_error {
 public:
  explicit hresult_error(HRESULT hr) noexcept;
  hresult_error(const hresult_error&) = default;

 private:
  void format_error(HRESULT hr) noexcept;
};

// Throws hresult_error for a failure code; success codes (S_FALSE too) pass.
void check_hresult(HRESULT hr);

}  // namespace grenwick::windows
