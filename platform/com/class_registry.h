// Lookup side of the class registry (the registering side is in com.h).
#pragma once

#include "platform/com.h"

namespace platform::com {

// The maker registered for a class, or null.
class_maker find_class(REFCLSID clsid);

}  // namespace platform::com
