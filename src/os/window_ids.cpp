// Window ids: a window handle is a pointer, wider than the 32 bits some
// interfaces carry a window in; each handle gets a small number instead.
#include <unordered_map>

#include "os/window_system_internal.h"

namespace os {
namespace {

struct WindowIds {
  Mutex mutex;
  std::unordered_map<WindowHandle, std::uint32_t> byHandle GUARDED_BY(mutex);
  std::unordered_map<std::uint32_t, WindowHandle> byId GUARDED_BY(mutex);
  std::uint32_t next GUARDED_BY(mutex) = 1;
};

WindowIds& Ids() {
  static WindowIds* ids = new WindowIds();  // never destroyed: late threads still ask
  return *ids;
}

}  // namespace

std::uint32_t GetWindowId(WindowHandle window) {
  if (window == nullptr) return 0;
  WindowIds& ids = Ids();
  MutexLock lock(ids.mutex);
  const auto found = ids.byHandle.find(window);
  if (found != ids.byHandle.end()) return found->second;
  const std::uint32_t id = ids.next++;
  ids.byHandle.emplace(window, id);
  ids.byId.emplace(id, window);
  return id;
}

WindowHandle WindowFromId(std::uint32_t id) {
  WindowIds& ids = Ids();
  MutexLock lock(ids.mutex);
  const auto found = ids.byId.find(id);
  return found != ids.byId.end() ? found->second : nullptr;
}

namespace window_system_detail {

// A reset frees the windows, so their addresses may come back for new ones.
void ForgetWindowIds() {
  WindowIds& ids = Ids();
  MutexLock lock(ids.mutex);
  ids.byHandle.clear();
  ids.byId.clear();
}

}  // namespace window_system_detail
}  // namespace os
