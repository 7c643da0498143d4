// Apartment state of the calling thread, for the layer's own checks.
#pragma once

namespace platform::com {

// True while the calling thread is inside an apartment of either model.
bool in_apartment();

}  // namespace platform::com
