/*
 * Creates the imaging factory object after its base has entered the apartment, and gives bitmaps
 * checked access to that factory.
 */
#include "tavrenso/imaging/factory.h"

#include "tavrenso/system/error.h"

namespace tavrenso {
namespace _win {

WICImagingFactory::WICImagingFactory() { _Create(); }

WICImagingFactory::~WICImagingFactory() { _Release(); }

void WICImagingFactory::_Create() {
  _detail::com_ptr<IWICImagingFactory> created;
  const HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, created.put_void());
  // factory_ takes the reference only on success; on failure the constructor throws and factory_
  // stays null.
  if (SUCCEEDED(hr)) factory_ = std::move(created);
  created.reset();
  if (FAILED(hr)) throw hresult_error(hr);
}

IWICImagingFactory* WICBase::factory() const {
  check_or_throw(factory_ != 0, "'WICBase::factory' failed while: (factory_ != 0) == false");
  return factory_->get();
}

}  // namespace _win
}  // namespace tavrenso
