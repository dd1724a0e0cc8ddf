// A private session bus and a small StatusNotifierWatcher on it, the host
// side of the tray icon's tests: the bus is a dbus-daemon the test starts;
// the watcher records the items that register and the signals they send, and
// asks an item for its properties or clicks it as a tray host would, and
// reads and clicks the item's exported menu (DBusMenu) as a host that draws
// the menu itself. A watcher that starts late, or again, is one made later
// (destroyed and made anew for a restart).
#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>


namespace testsupport {

// dbus-daemon --session on a socket of its own; stopped by the destructor.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // Empty when the daemon could not be started (why() tells).
  const std::string& address() const { return address_; }
  const std::string& why() const { return why_; }

 private:
  pid_t pid_ = 0;
  std::string address_;
  std::string why_;
};

// One item of an exported menu: its id and its properties, each as text
// (booleans "true" or "false", numbers in decimal).
struct MenuItem {
  std::int32_t id = 0;
  std::map<std::string, std::string> properties;
  bool operator==(const MenuItem&) const = default;
};

struct MenuLayout {
  std::uint32_t revision = 0;
  MenuItem root;
  std::vector<MenuItem> children;  // the root's, in order
};

class FakeStatusNotifierWatcher {
 public:
  // Owns the watcher's name on the bus at address, served on a thread of
  // its own; ok() is false when it could not.
  explicit FakeStatusNotifierWatcher(const std::string& address);
  ~FakeStatusNotifierWatcher();
  FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher&) = delete;
  FakeStatusNotifierWatcher& operator=(const FakeStatusNotifierWatcher&) = delete;

  bool ok() const { return bus_ != nullptr; }
  // The bus names items registered with, in order.
  std::vector<std::string> Registrations() const;
  // The member names of the item's and its menu's signals seen (NewIcon,
  // NewToolTip, LayoutUpdated, ItemsPropertiesUpdated, ...).
  std::vector<std::string> ItemSignals() const;
  // Waits until done() holds over the records; false after the timeout.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  // Asked of the item at that bus name over a connection of the caller's
  // own; empty or false when the call fails.
  std::string StringProperty(const std::string& item, const char* property) const;
  std::string TooltipText(const std::string& item) const;
  bool Call(const std::string& item, const char* method, int x, int y) const;

  // The item's exported menu, at the path its Menu property names; nullopt
  // (or the error's name) when a call fails.
  std::optional<std::string> MenuProperty(const std::string& item, const char* property) const;  // Version, ...
  std::optional<MenuLayout> GetMenuLayout(const std::string& item, std::int32_t parent = 0, std::int32_t depth = -1,
                                          const std::vector<std::string>& names = {}) const;
  std::optional<std::vector<MenuItem>> GetGroupProperties(const std::string& item,
                                                          const std::vector<std::int32_t>& ids,
                                                          const std::vector<std::string>& names = {}) const;
  std::optional<std::string> GetItemProperty(const std::string& item, std::int32_t id, const char* name) const;
  // Empty on success, else the error's name.
  std::string MenuEvent(const std::string& item, std::int32_t id, const char* event) const;
  // The ids the item did not know; nullopt when the call fails.
  std::optional<std::vector<std::int32_t>> MenuEventGroup(
      const std::string& item, const std::vector<std::pair<std::int32_t, std::string>>& events) const;
  std::optional<bool> MenuAboutToShow(const std::string& item, std::int32_t id) const;

 private:
  void Serve();
  static int OnRegister(sd_bus_message* call, void* userdata, sd_bus_error* error);
  static int OnItemSignal(sd_bus_message* message, void* userdata, sd_bus_error* error);

  const std::string address_;
  sd_bus* bus_ = nullptr;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> registrations_;  // guarded by mutex_
  std::vector<std::string> signals_;        // guarded by mutex_
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace testsupport
