// The toolkit belongs to the first thread that asks for a dialog; others
// are refused without touching it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "dialogs/toolkit.h"

namespace {

using namespace platform::dialogs;

TEST(Toolkit, NoDisplayFailsAndOtherThreadsAreRefused) {
  EXPECT_EXIT(
      {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        bool ok = enter_toolkit() == E_NO_DISPLAY;
        ok = ok && enter_toolkit() == E_NO_DISPLAY;  // the same thread may try again
        HRESULT other = S_OK;
        std::thread([&] { other = enter_toolkit(); }).join();
        ok = ok && other == E_WRONG_THREAD;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
