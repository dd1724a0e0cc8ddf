#include "uilib/sni_tray_area.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "os/codepage.h"
#include "os/window_system.h"

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kTitle = "Talvex";
// A watcher that does not answer the registration within this is absent.
constexpr std::uint64_t kCallMicroseconds = 3'000'000;

int OpenBus(const std::string& address, sd_bus** out) {
  if (address.empty()) return sd_bus_open_user(out);
  sd_bus* bus = nullptr;
  int result = sd_bus_new(&bus);
  if (result < 0) return result;
  if ((result = sd_bus_set_address(bus, address.c_str())) < 0 || (result = sd_bus_set_bus_client(bus, 1)) < 0 ||
      (result = sd_bus_start(bus)) < 0) {
    sd_bus_unref(bus);
    return result;
  }
  *out = bus;
  return 0;
}

}  // namespace

// One shown icon: a connection of its own, since the watcher knows an item
// by its bus name and finds it at the one well-known path.
struct SniItem {
  const std::string* iconName = nullptr;
  TrayIconData data;
  sd_bus* bus = nullptr;
  sd_bus_slot* slot = nullptr;

  SniItem() = default;
  SniItem(const SniItem&) = delete;
  SniItem& operator=(const SniItem&) = delete;
  ~SniItem() {
    if (slot != nullptr) sd_bus_slot_unref(slot);
    if (bus != nullptr) sd_bus_flush_close_unref(bus);
  }
};

struct SniTrayArea::Bus {
  std::string address;
  std::map<UINT, std::string> iconNames;
  Report report;
  int wakeFd = -1;
  bool toldNoWatcher = false;
  unsigned lastIndex = 0;
  std::map<const void*, std::unique_ptr<SniItem>> items;  // only the bus thread touches them

  ~Bus() {
    items.clear();
    if (wakeFd >= 0) close(wakeFd);
  }

  const std::string* IconName(UINT id) const {
    const auto found = iconNames.find(id);
    return found != iconNames.end() ? &found->second : &iconNames.begin()->second;
  }

  void Show(const void* key, const TrayIconData& data);
  void Sync(const std::map<const void*, TrayIconData>& wanted);
};

namespace {

std::string TooltipText(const SniItem& item) { return os::EncodeUtf8(item.data.tooltip.GetData()); }

int GetProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* userdata,
                sd_bus_error*) {
  const auto* item = static_cast<const SniItem*>(userdata);
  const std::string_view name = property;
  if (name == "Category") return sd_bus_message_append(reply, "s", "Hardware");
  if (name == "Id") return sd_bus_message_append(reply, "s", "talvex");
  if (name == "Title") return sd_bus_message_append(reply, "s", kTitle);
  if (name == "Status") return sd_bus_message_append(reply, "s", "Active");
  if (name == "IconName") return sd_bus_message_append(reply, "s", item->iconName->c_str());
  if (name == "ItemIsMenu") return sd_bus_message_append(reply, "b", 0);
  // ToolTip: icon name, icon pixmaps (none), title, text.
  int result = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
  if (result >= 0) result = sd_bus_message_append(reply, "s", item->iconName->c_str());
  if (result >= 0) result = sd_bus_message_open_container(reply, 'a', "(iiay)");
  if (result >= 0) result = sd_bus_message_close_container(reply);
  if (result >= 0) result = sd_bus_message_append(reply, "ss", kTitle, TooltipText(*item).c_str());
  if (result >= 0) result = sd_bus_message_close_container(reply);
  return result;
}

// The host's clicks become the icon's callback message, as the system tray
// sends it: wParam 0, lParam the mouse message.
int Click(sd_bus_message* call, const SniItem& item, unsigned mouseMessage) {
  const int result = sd_bus_reply_method_return(call, "");
  os::PostMessageW(item.data.recvWnd, item.data.message, 0, static_cast<LPARAM>(mouseMessage));
  return result < 0 ? result : 1;
}
int OnActivate(sd_bus_message* call, void* userdata, sd_bus_error*) {
  return Click(call, *static_cast<const SniItem*>(userdata), os::WM_LBUTTONUP);
}
int OnContextMenu(sd_bus_message* call, void* userdata, sd_bus_error*) {
  return Click(call, *static_cast<const SniItem*>(userdata), os::WM_RBUTTONUP);
}
// The middle button and the wheel mean nothing to the product.
int OnIgnored(sd_bus_message* call, void*, sd_bus_error*) { return sd_bus_reply_method_return(call, ""); }

const sd_bus_vtable kItemVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ItemIsMenu", "b", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconName", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
    SD_BUS_METHOD("Activate", "ii", "", OnActivate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ContextMenu", "ii", "", OnContextMenu, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", OnIgnored, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Scroll", "is", "", OnIgnored, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

void SniTrayArea::Bus::Show(const void* key, const TrayIconData& data) {
  auto found = items.find(key);
  if (found != items.end()) {
    SniItem& item = *found->second;
    const bool newIcon = item.data.iconId != data.iconId;
    const bool newTooltip = item.data.tooltip != data.tooltip;
    item.data = data;
    item.iconName = IconName(data.iconId);
    if (item.bus == nullptr) return;  // unseen: no watcher
    if (newIcon) sd_bus_emit_signal(item.bus, kItemPath, kItemInterface, "NewIcon", "");
    if (newIcon || newTooltip) sd_bus_emit_signal(item.bus, kItemPath, kItemInterface, "NewToolTip", "");
    return;
  }
  auto item = std::make_unique<SniItem>();
  item->data = data;
  item->iconName = IconName(data.iconId);
  SniItem& added = *item;
  items.emplace(key, std::move(item));
  const std::string name =
      "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++lastIndex);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int result = OpenBus(address, &added.bus);
  if (result >= 0) result = sd_bus_request_name(added.bus, name.c_str(), 0);
  if (result >= 0) result = sd_bus_add_object_vtable(added.bus, &added.slot, kItemPath, kItemInterface, kItemVtable, &added);
  if (result >= 0) {
    sd_bus_message* call = nullptr;
    result = sd_bus_message_new_method_call(added.bus, &call, kWatcherName, kWatcherPath, kWatcherName,
                                            "RegisterStatusNotifierItem");
    if (result >= 0) result = sd_bus_message_append(call, "s", name.c_str());
    if (result >= 0) result = sd_bus_call(added.bus, call, kCallMicroseconds, &error, &reply);
    sd_bus_message_unref(call);
  }
  if (result < 0) {
    // The icon stays unseen for the program's life; the program runs on.
    if (!toldNoWatcher) {
      toldNoWatcher = true;
      const std::string why = sd_bus_error_is_set(&error) ? error.message : std::strerror(-result);
      report("no StatusNotifierWatcher on the session bus (" + why + "); running without a tray icon");
    }
    if (added.slot != nullptr) added.slot = sd_bus_slot_unref(added.slot);
    if (added.bus != nullptr) added.bus = sd_bus_flush_close_unref(added.bus);
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
}

void SniTrayArea::Bus::Sync(const std::map<const void*, TrayIconData>& wanted) {
  for (auto it = items.begin(); it != items.end();) {
    it = wanted.count(it->first) != 0 ? std::next(it) : items.erase(it);  // its name goes with its connection
  }
  for (const auto& [key, data] : wanted) Show(key, data);
}

std::unique_ptr<SniTrayArea> SniTrayArea::Connect(const std::string& address, std::map<UINT, std::string> iconNames,
                                                  Report report) {
  if (!report) {
    report = [](std::string_view message) {
      std::fprintf(stderr, "talvex: %.*s\n", static_cast<int>(message.size()), message.data());
    };
  }
  sd_bus* probe = nullptr;
  if (const int result = OpenBus(address, &probe); result < 0) {
    report(std::string("no session bus (") + std::strerror(-result) + "); running without a tray icon");
    return nullptr;
  }
  sd_bus_flush_close_unref(probe);
  auto bus = std::make_unique<Bus>();
  bus->address = address;
  bus->iconNames = std::move(iconNames);
  if (bus->iconNames.empty()) bus->iconNames.emplace(0, "input-mouse");
  bus->report = std::move(report);
  bus->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (bus->wakeFd < 0) return nullptr;
  return std::unique_ptr<SniTrayArea>(new SniTrayArea(std::move(bus)));
}

SniTrayArea::SniTrayArea(std::unique_ptr<Bus> bus) : bus_(std::move(bus)) {
  thread_ = std::thread([this] { Run(); });
}

SniTrayArea::~SniTrayArea() {
  {
    os::MutexLock lock(mutex_);
    stopping_ = true;
  }
  Wake();
  thread_.join();
}

void SniTrayArea::ShowIcon(const void* key, const TrayIconData& data) {
  {
    os::MutexLock lock(mutex_);
    wanted_[key] = data;
  }
  Wake();
}

void SniTrayArea::HideIcon(const void* key) {
  {
    os::MutexLock lock(mutex_);
    if (wanted_.erase(key) == 0) return;
  }
  Wake();
}

void SniTrayArea::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(bus_->wakeFd, &one, sizeof one);
}

void SniTrayArea::Run() {
  Bus& bus = *bus_;
  for (;;) {
    std::uint64_t wakes = 0;
    const bool woken = read(bus.wakeFd, &wakes, sizeof wakes) == sizeof wakes;
    if (woken) {
      std::map<const void*, TrayIconData> wanted;
      {
        os::MutexLock lock(mutex_);
        if (stopping_) break;
        wanted = wanted_;
      }
      bus.Sync(wanted);  // bus calls, with no lock held
    }
    std::vector<pollfd> fds{{bus.wakeFd, POLLIN, 0}};
    int timeoutMs = -1;
    for (auto& [key, item] : bus.items) {
      if (item->bus == nullptr) continue;
      while (sd_bus_process(item->bus, nullptr) > 0) {
      }
      const int events = sd_bus_get_events(item->bus);
      fds.push_back({sd_bus_get_fd(item->bus), static_cast<short>(events > 0 ? events : POLLIN), 0});
      std::uint64_t until = 0;
      if (sd_bus_get_timeout(item->bus, &until) > 0 && until != UINT64_MAX) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
        const int ms = until > nowUs ? static_cast<int>((until - nowUs + 999) / 1000) : 0;
        timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
      }
    }
    if (poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) break;
  }
  bus.items.clear();  // the connections end on the thread that used them
}
