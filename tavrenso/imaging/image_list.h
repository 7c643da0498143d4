// The ordered list of bitmaps from which one icon is built.
#pragma once

#include "tavrenso/imaging/bitmap.h"
#include "tavrenso/imaging/factory.h"
#include "tavrenso/imaging/mvector.h"

namespace tavrenso {

class image_list : public mvector<_win::WICBitmap> {
 public:
  // The factory is not owned and must outlive the list; it may be null.
  explicit image_list(_win::WICImagingFactory* factory) noexcept : factory_(factory) {}
  ~image_list() { erase(begin(), end()); }

  _win::WICImagingFactory* factory() const noexcept { return factory_; }

 private:
  _win::WICImagingFactory* factory_;
};

}  // namespace tavrenso
