// The program's exceptions and the precondition check.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace tavrenso {

// Frees a buffer the system allocated for us (FormatMessageA).
struct local_free_t {
  void operator()(char* buffer) const noexcept;
};

class win_os_error : public std::exception {
 public:
  // A null text gives the default message.
  explicit win_os_error(const char* text);
  // The system's text for a Win32 error code; empty when it has none.
  explicit win_os_error(std::uint32_t code);
  explicit win_os_error(const std::string& text);
  win_os_error(const win_os_error&) = default;
  win_os_error& operator=(const win_os_error&) = default;
  ~win_os_error() override;

  const char* what() const noexcept override;

 protected:
  win_os_error() = default;
  void _SetMessage(std::string text) { message_.swap(text); }

 private:
  void _FormatMessage(std::uint32_t code);

  std::string message_;
};

class hresult_error : public win_os_error {
 public:
  explicit hresult_error(std::int32_t hr);
  hresult_error();
  hresult_error(const hresult_error&) = default;
  hresult_error& operator=(const hresult_error&) = default;
  ~hresult_error() override;

 private:
  static std::string _FormatMessage(std::int32_t hr);
};

// Throws win_os_error(text) when the condition does not hold.
void check_or_throw(bool condition, const char* text);

// The calling thread's last Win32 error code.
std::uint32_t last_os_error();

}  // namespace tavrenso
