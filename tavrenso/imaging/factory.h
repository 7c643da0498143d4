// The imaging factory inside its counted COM apartment, and the factory
// reference that every bitmap carries.
#pragma once

#include "platform/imaging.h"
#include "tavrenso/system/com.h"

namespace tavrenso {
namespace _win {

class WICImagingFactory : public _detail::com<WinCodec> {
 public:
  // Enters the apartment (base), then creates the factory; throws
  // hresult_error with CoCreateInstance's code, leaving the apartment again.
  WICImagingFactory();
  ~WICImagingFactory();

  // The factory interface; not owning, null only after _Release.
  IWICImagingFactory* get() const noexcept { return factory_.get(); }

  void _Release() noexcept { factory_.reset(); }

 private:
  void _Create();

  _detail::com_ptr<IWICImagingFactory> factory_;
};

class WICBase {
 public:
  explicit WICBase(WICImagingFactory* factory = nullptr) noexcept : factory_(factory) {}

  // Checks that there is a factory and gives its interface (which may be null).
  IWICImagingFactory* factory() const;

  // The factory object this was made on; null when made without one.
  WICImagingFactory* imaging_factory() const noexcept { return factory_; }

 protected:
  WICImagingFactory* factory_;
};

}  // namespace _win
}  // namespace tavrenso
