/*
 * Starts GTK once, on the first thread that asks, and from then on gives S_OK only to that thread.
 * Any other thread gets E_WRONG_THREAD, and one mutex guards the shared state.
 */
#include "dialogs/toolkit.h"

#include <gtk/gtk.h>

#include <mutex>
#include <thread>

namespace platform::dialogs {

HRESULT enter_toolkit() {
  static std::mutex lock;
  static bool claimed = false;
  static bool started = false;
  static std::thread::id owner;
  std::lock_guard<std::mutex> hold(lock);
  if (claimed && owner != std::this_thread::get_id()) return E_WRONG_THREAD;
  if (started) return S_OK;
  if (!claimed) {
    claimed = true;
    owner = std::this_thread::get_id();
    // The host's locale is its own business.
    gtk_disable_setlocale();
  }
  // A failed start leaves the thread claimed but not started, so only that thread can try again.
  if (!gtk_init_check(nullptr, nullptr)) return E_NO_DISPLAY;
  started = true;
  return S_OK;
}

}  // namespace platform::dialogs
