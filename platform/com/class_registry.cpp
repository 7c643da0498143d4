// Classes that layers outside the COM core register for CoCreateInstance.
// The table is tiny (the imaging factory, the file dialogs), so a locked list
// does.
#include "com/class_registry.h"

#include <mutex>
#include <utility>
#include <vector>

namespace platform::com {
namespace {

struct registry {
  std::mutex lock;
  std::vector<std::pair<CLSID, class_maker>> entries;
};

registry& the_registry() {
  static registry r;
  return r;
}

}  // namespace

class_maker register_class(REFCLSID clsid, class_maker make) {
  if (clsid == GUID_NULL) return nullptr;  // names no class
  registry& r = the_registry();
  std::lock_guard<std::mutex> hold(r.lock);
  for (auto it = r.entries.begin(); it != r.entries.end(); ++it) {
    if (it->first != clsid) continue;
    const class_maker old = it->second;
    if (make != nullptr) {
      it->second = make;
    } else {
      r.entries.erase(it);
    }
    return old;
  }
  if (make != nullptr) r.entries.emplace_back(clsid, make);
  return nullptr;
}

class_maker find_class(REFCLSID clsid) {
  registry& r = the_registry();
  std::lock_guard<std::mutex> hold(r.lock);
  for (const auto& entry : r.entries)
    if (entry.first == clsid) return entry.second;
  return nullptr;
}

}  // namespace platform::com
