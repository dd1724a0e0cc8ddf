#include "uilib/sni_tray_area.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "os/codepage.h"
#include "os/window_system.h"
#include "uilib/tray_menu_model.h"

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcherOwnerMatch =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'";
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

// What every item of the area shares: only the bus thread touches it.
struct SniShared {
  SniTrayArea::Report report;
  bool toldNoWatcher = false;
  // The menu as the hosts were last told it; its revision counts layouts.
  std::vector<TrayMenuEntry> menu;
  std::uint32_t menuRevision = 1;
};

// One shown icon: a connection of its own, since the watcher knows an item
// by its bus name and finds it at the one well-known path. The connection
// stays while the icon is shown, watcher or not, so that a watcher that
// starts later, or again, finds the item.
struct SniItem {
  SniShared* shared = nullptr;
  std::string name;  // the bus name the item holds
  const std::string* iconName = nullptr;
  TrayIconData data;
  sd_bus* bus = nullptr;
  sd_bus_slot* itemSlot = nullptr;
  sd_bus_slot* menuSlot = nullptr;
  sd_bus_slot* watcherSlot = nullptr;   // the watcher's name changing hands
  sd_bus_slot* registerSlot = nullptr;  // a registration awaiting its answer
  std::string registeredWith;           // the watcher (its unique name) that took the item

  SniItem() = default;
  SniItem(const SniItem&) = delete;
  SniItem& operator=(const SniItem&) = delete;
  ~SniItem() {
    // The slots first: no callback may reach this item once it is gone.
    for (sd_bus_slot* slot : {registerSlot, watcherSlot, menuSlot, itemSlot}) sd_bus_slot_unref(slot);
    if (bus != nullptr) sd_bus_flush_close_unref(bus);
  }
};

struct SniTrayArea::Bus {
  std::string address;
  std::map<UINT, std::string> iconNames;
  int wakeFd = -1;
  unsigned lastIndex = 0;
  SniShared shared;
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
  void UpdateMenu();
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
  if (name == "Menu") return sd_bus_message_append(reply, "o", kMenuPath);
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
    SD_BUS_PROPERTY("Menu", "o", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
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

// ---- the exported menu (DBusMenu) -------------------------------------------------
//
// Item 0 is the root; the model's entry i is item i + 1. Entries have no
// submenus.

// A DBusMenu label marks its access key with '_': the tray menu has none, so
// every underscore is a literal one.
std::string MenuLabel(const std::string& text) {
  std::string label;
  for (const char c : text) {
    label += c;
    if (c == '_') label += '_';
  }
  return label;
}

// The names filter of a request: empty asks for every property.
class PropertyFilter {
 public:
  explicit PropertyFilter(std::vector<std::string> names) : names_(std::move(names)) {}
  bool Wants(const char* name) const {
    return names_.empty() || std::find(names_.begin(), names_.end(), name) != names_.end();
  }

 private:
  std::vector<std::string> names_;
};

int ReadStrings(sd_bus_message* message, std::vector<std::string>& out) {
  char** strings = nullptr;
  const int result = sd_bus_message_read_strv(message, &strings);
  if (result < 0) return result;
  for (char** s = strings; s != nullptr && *s != nullptr; ++s) {
    out.emplace_back(*s);
    free(*s);
  }
  free(strings);
  return 0;
}

int ReadIds(sd_bus_message* message, std::vector<std::int32_t>& out) {
  const void* data = nullptr;
  std::size_t bytes = 0;
  const int result = sd_bus_message_read_array(message, 'i', &data, &bytes);
  if (result < 0) return result;
  const auto* ids = static_cast<const std::int32_t*>(data);
  out.assign(ids, ids + bytes / sizeof(std::int32_t));
  return 0;
}

// One property of a menu item: a string, a boolean or an integer.
struct MenuProperty {
  const char* name;
  char type;  // 's', 'b' or 'i'
  std::string text;
  int number = 0;
};

// The properties of item id (0: the root).
std::vector<MenuProperty> PropertiesOf(const std::vector<TrayMenuEntry>& menu, std::int32_t id) {
  if (id == 0) return {{"children-display", 's', "submenu"}};
  const TrayMenuEntry& entry = menu[static_cast<std::size_t>(id - 1)];
  if (entry.kind == TrayMenuEntry::Kind::Separator) return {{"type", 's', "separator"}};
  std::vector<MenuProperty> properties{{"label", 's', MenuLabel(entry.label)}, {"enabled", 'b', {}, entry.enabled}};
  if (entry.kind == TrayMenuEntry::Kind::Toggle) {
    properties.push_back({"toggle-type", 's', "checkmark"});
    properties.push_back({"toggle-state", 'i', {}, entry.checked ? 1 : 0});
  }
  return properties;
}

int AppendVariant(sd_bus_message* reply, const MenuProperty& property) {
  const char type[] = {property.type, '\0'};
  int result = sd_bus_message_open_container(reply, 'v', type);
  if (result >= 0) {
    result = property.type == 's' ? sd_bus_message_append(reply, "s", property.text.c_str())
                                  : sd_bus_message_append_basic(reply, property.type, &property.number);
  }
  if (result >= 0) result = sd_bus_message_close_container(reply);
  return result;
}

// The a{sv} of item id, the properties filter asks for.
int AppendProperties(sd_bus_message* reply, const std::vector<TrayMenuEntry>& menu, std::int32_t id,
                     const PropertyFilter& filter) {
  int result = sd_bus_message_open_container(reply, 'a', "{sv}");
  for (const MenuProperty& property : PropertiesOf(menu, id)) {
    if (result < 0 || !filter.Wants(property.name)) continue;
    result = sd_bus_message_open_container(reply, 'e', "sv");
    if (result >= 0) result = sd_bus_message_append(reply, "s", property.name);
    if (result >= 0) result = AppendVariant(reply, property);
    if (result >= 0) result = sd_bus_message_close_container(reply);
  }
  if (result >= 0) result = sd_bus_message_close_container(reply);
  return result;
}

// The (ia{sv}av) of item id with its children down to depth (-1: all).
int AppendLayout(sd_bus_message* reply, const std::vector<TrayMenuEntry>& menu, std::int32_t id, int depth,
                 const PropertyFilter& filter) {
  int result = sd_bus_message_open_container(reply, 'r', "ia{sv}av");
  if (result >= 0) result = sd_bus_message_append(reply, "i", id);
  if (result >= 0) result = AppendProperties(reply, menu, id, filter);
  if (result >= 0) result = sd_bus_message_open_container(reply, 'a', "v");
  if (id == 0 && depth != 0) {
    for (std::size_t i = 0; i < menu.size() && result >= 0; ++i) {
      result = sd_bus_message_open_container(reply, 'v', "(ia{sv}av)");
      if (result >= 0) result = AppendLayout(reply, menu, static_cast<std::int32_t>(i + 1), depth - 1, filter);
      if (result >= 0) result = sd_bus_message_close_container(reply);
    }
  }
  if (result >= 0) result = sd_bus_message_close_container(reply);
  if (result >= 0) result = sd_bus_message_close_container(reply);
  return result;
}

const std::vector<TrayMenuEntry>& MenuOf(void* userdata) { return static_cast<SniItem*>(userdata)->shared->menu; }

bool IsMenuItem(const std::vector<TrayMenuEntry>& menu, std::int32_t id) {
  return id >= 0 && static_cast<std::size_t>(id) <= menu.size();
}

int NoSuchItem(sd_bus_error* error, std::int32_t id) {
  return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "no menu item %d", static_cast<int>(id));
}

int OnGetLayout(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  const auto& menu = MenuOf(userdata);
  std::int32_t parent = 0;
  std::int32_t depth = -1;
  std::vector<std::string> names;
  int result = sd_bus_message_read(call, "ii", &parent, &depth);
  if (result >= 0) result = ReadStrings(call, names);
  if (result < 0) return result;
  if (!IsMenuItem(menu, parent)) return NoSuchItem(error, parent);
  sd_bus_message* reply = nullptr;
  result = sd_bus_message_new_method_return(call, &reply);
  if (result >= 0) result = sd_bus_message_append(reply, "u", static_cast<SniItem*>(userdata)->shared->menuRevision);
  if (result >= 0) result = AppendLayout(reply, menu, parent, depth, PropertyFilter(std::move(names)));
  if (result >= 0) result = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return result < 0 ? result : 1;
}

int OnGetGroupProperties(sd_bus_message* call, void* userdata, sd_bus_error*) {
  const auto& menu = MenuOf(userdata);
  std::vector<std::int32_t> ids;
  std::vector<std::string> names;
  int result = ReadIds(call, ids);
  if (result >= 0) result = ReadStrings(call, names);
  if (result < 0) return result;
  const PropertyFilter filter(std::move(names));
  sd_bus_message* reply = nullptr;
  result = sd_bus_message_new_method_return(call, &reply);
  if (result >= 0) result = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
  for (const std::int32_t id : ids) {
    if (!IsMenuItem(menu, id) || result < 0) continue;  // unknown ids are left out
    result = sd_bus_message_open_container(reply, 'r', "ia{sv}");
    if (result >= 0) result = sd_bus_message_append(reply, "i", id);
    if (result >= 0) result = AppendProperties(reply, menu, id, filter);
    if (result >= 0) result = sd_bus_message_close_container(reply);
  }
  if (result >= 0) result = sd_bus_message_close_container(reply);
  if (result >= 0) result = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return result < 0 ? result : 1;
}

int OnGetMenuProperty(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  const auto& menu = MenuOf(userdata);
  std::int32_t id = 0;
  const char* name = nullptr;
  int result = sd_bus_message_read(call, "is", &id, &name);
  if (result < 0) return result;
  if (!IsMenuItem(menu, id)) return NoSuchItem(error, id);
  for (const MenuProperty& property : PropertiesOf(menu, id)) {
    if (std::string_view(property.name) != name) continue;
    sd_bus_message* reply = nullptr;
    result = sd_bus_message_new_method_return(call, &reply);
    if (result >= 0) result = AppendVariant(reply, property);
    if (result >= 0) result = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return result < 0 ? result : 1;
  }
  return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "menu item %d has no property %s", static_cast<int>(id),
                           name);
}

// "clicked" is the one event that does something: what clicking that item
// in the tray menu does (the model takes it to the UI thread).
bool HandleEvent(const std::vector<TrayMenuEntry>& menu, std::int32_t id, const char* event) {
  if (!IsMenuItem(menu, id)) return false;
  if (id > 0 && std::string_view(event) == "clicked") GetTrayMenuModel().Click(static_cast<std::size_t>(id - 1));
  return true;
}

int OnEvent(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  std::int32_t id = 0;
  const char* event = nullptr;
  std::uint32_t timestamp = 0;
  int result = sd_bus_message_read(call, "is", &id, &event);
  if (result >= 0) result = sd_bus_message_skip(call, "v");
  if (result >= 0) result = sd_bus_message_read(call, "u", &timestamp);
  if (result < 0) return result;
  if (!HandleEvent(MenuOf(userdata), id, event)) return NoSuchItem(error, id);
  return sd_bus_reply_method_return(call, "");
}

int OnEventGroup(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  const auto& menu = MenuOf(userdata);
  std::vector<std::int32_t> unknown;
  std::size_t events = 0;
  int result = sd_bus_message_enter_container(call, 'a', "(isvu)");
  while (result >= 0 && (result = sd_bus_message_enter_container(call, 'r', "isvu")) > 0) {
    std::int32_t id = 0;
    const char* event = nullptr;
    std::uint32_t timestamp = 0;
    result = sd_bus_message_read(call, "is", &id, &event);
    if (result >= 0) result = sd_bus_message_skip(call, "v");
    if (result >= 0) result = sd_bus_message_read(call, "u", &timestamp);
    if (result >= 0) result = sd_bus_message_exit_container(call);
    if (result < 0) break;
    ++events;
    if (!HandleEvent(menu, id, event)) unknown.push_back(id);
  }
  if (result >= 0) result = sd_bus_message_exit_container(call);
  if (result < 0) return result;
  if (events > 0 && unknown.size() == events) return NoSuchItem(error, unknown.front());
  sd_bus_message* reply = nullptr;
  result = sd_bus_message_new_method_return(call, &reply);
  if (result >= 0) result = sd_bus_message_append_array(reply, 'i', unknown.data(), unknown.size() * sizeof(std::int32_t));
  if (result >= 0) result = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return result < 0 ? result : 1;
}

// The host is about to show the menu: the entries are read again, and a
// change comes as a layout or properties signal, so the answer is "no update".
int OnAboutToShow(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  std::int32_t id = 0;
  const int result = sd_bus_message_read(call, "i", &id);
  if (result < 0) return result;
  if (!IsMenuItem(MenuOf(userdata), id)) return NoSuchItem(error, id);
  GetTrayMenuModel().Refresh();
  return sd_bus_reply_method_return(call, "b", 0);
}

int OnAboutToShowGroup(sd_bus_message* call, void* userdata, sd_bus_error*) {
  const auto& menu = MenuOf(userdata);
  std::vector<std::int32_t> ids;
  int result = ReadIds(call, ids);
  if (result < 0) return result;
  std::vector<std::int32_t> unknown;
  for (const std::int32_t id : ids) {
    if (!IsMenuItem(menu, id)) unknown.push_back(id);
  }
  GetTrayMenuModel().Refresh();
  sd_bus_message* reply = nullptr;
  result = sd_bus_message_new_method_return(call, &reply);
  if (result >= 0) result = sd_bus_message_append_array(reply, 'i', nullptr, 0);  // updates needed: none
  if (result >= 0) result = sd_bus_message_append_array(reply, 'i', unknown.data(), unknown.size() * sizeof(std::int32_t));
  if (result >= 0) result = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return result < 0 ? result : 1;
}

int GetMenuObjectProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*,
                          sd_bus_error*) {
  const std::string_view name = property;
  if (name == "Version") return sd_bus_message_append(reply, "u", 3u);
  if (name == "TextDirection") return sd_bus_message_append(reply, "s", "ltr");
  return sd_bus_message_append(reply, "s", "normal");  // Status
}

const sd_bus_vtable kMenuVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "u", GetMenuObjectProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", GetMenuObjectProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", GetMenuObjectProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", OnGetLayout, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", OnGetGroupProperties, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetProperty", "is", "v", OnGetMenuProperty, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Event", "isvu", "", OnEvent, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", OnEventGroup, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShow", "i", "b", OnAboutToShow, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", OnAboutToShowGroup, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
    SD_BUS_VTABLE_END,
};

// ---- registration ---------------------------------------------------------------

void TellNoWatcher(SniShared& shared, const std::string& why) {
  if (shared.toldNoWatcher) return;
  shared.toldNoWatcher = true;
  shared.report("no StatusNotifierWatcher on the session bus (" + why + "); running without a tray icon");
}

int OnRegistered(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto& item = *static_cast<SniItem*>(userdata);
  item.registerSlot = sd_bus_slot_unref(item.registerSlot);  // sd-bus holds it for the call
  if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
    // Unseen until a watcher takes the name; the program runs on.
    TellNoWatcher(*item.shared, error->message != nullptr ? error->message : error->name);
    return 0;
  }
  const char* watcher = sd_bus_message_get_sender(reply);
  item.registeredWith = watcher != nullptr ? watcher : "";
  return 0;
}

// Asks the watcher to show the item, without waiting for its answer; a
// registration still awaiting one is dropped.
void Register(SniItem& item) {
  item.registerSlot = sd_bus_slot_unref(item.registerSlot);
  sd_bus_message* call = nullptr;
  int result = sd_bus_message_new_method_call(item.bus, &call, kWatcherName, kWatcherPath, kWatcherName,
                                              "RegisterStatusNotifierItem");
  if (result >= 0) result = sd_bus_message_append(call, "s", item.name.c_str());
  if (result >= 0) result = sd_bus_call_async(item.bus, &item.registerSlot, call, OnRegistered, &item, kCallMicroseconds);
  sd_bus_message_unref(call);
  if (result < 0) TellNoWatcher(*item.shared, std::strerror(-result));
}

// A watcher took the watcher's name (started late, or again): it knows no
// item yet.
int OnWatcherOwner(sd_bus_message* message, void* userdata, sd_bus_error*) {
  auto& item = *static_cast<SniItem*>(userdata);
  const char* name = nullptr;
  const char* oldOwner = nullptr;
  const char* newOwner = nullptr;
  if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
  if (newOwner == nullptr || *newOwner == '\0') {
    item.registeredWith.clear();  // gone; its successor will be told
  } else if (item.registeredWith != newOwner) {
    Register(item);
  }
  return 0;
}

}  // namespace

void SniTrayArea::Bus::Show(const void* key, const TrayIconData& data) {
  auto found = items.find(key);
  if (found != items.end()) {
    SniItem& item = *found->second;
    const bool newIcon = item.data.iconId != data.iconId;
    const bool newTooltip = item.data.tooltip != data.tooltip;
    item.data = data;
    item.iconName = IconName(data.iconId);
    if (item.bus == nullptr) return;  // not on the bus
    if (newIcon) {
      sd_bus_emit_signal(item.bus, kItemPath, kItemInterface, "NewIcon", "");
      // A new icon is a new connection state, which the menu's options follow.
      GetTrayMenuModel().Refresh();
    }
    if (newIcon || newTooltip) sd_bus_emit_signal(item.bus, kItemPath, kItemInterface, "NewToolTip", "");
    return;
  }
  auto item = std::make_unique<SniItem>();
  item->shared = &shared;
  item->name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++lastIndex);
  item->data = data;
  item->iconName = IconName(data.iconId);
  SniItem& added = *item;
  items.emplace(key, std::move(item));
  if (items.size() == 1) {
    // The first item exports the menu as last read, and asks for a fresh reading.
    shared.menu = GetTrayMenuModel().Entries();
    GetTrayMenuModel().Refresh();
  }
  int result = OpenBus(address, &added.bus);
  if (result >= 0) result = sd_bus_request_name(added.bus, added.name.c_str(), 0);
  if (result >= 0) {
    result = sd_bus_add_object_vtable(added.bus, &added.itemSlot, kItemPath, kItemInterface, kItemVtable, &added);
  }
  if (result >= 0) {
    result = sd_bus_add_object_vtable(added.bus, &added.menuSlot, kMenuPath, kMenuInterface, kMenuVtable, &added);
  }
  // Watched before the first registration, so that a watcher starting in
  // between is not missed.
  if (result >= 0) result = sd_bus_add_match(added.bus, &added.watcherSlot, kWatcherOwnerMatch, OnWatcherOwner, &added);
  if (result < 0) {
    // The icon stays unseen for the program's life; the program runs on.
    TellNoWatcher(shared, std::strerror(-result));
    for (sd_bus_slot** slot : {&added.watcherSlot, &added.menuSlot, &added.itemSlot}) *slot = sd_bus_slot_unref(*slot);
    if (added.bus != nullptr) added.bus = sd_bus_flush_close_unref(added.bus);
    return;
  }
  Register(added);
}

void SniTrayArea::Bus::Sync(const std::map<const void*, TrayIconData>& wanted) {
  for (auto it = items.begin(); it != items.end();) {
    it = wanted.count(it->first) != 0 ? std::next(it) : items.erase(it);  // its name goes with its connection
  }
  for (const auto& [key, data] : wanted) Show(key, data);
}

// Tells the hosts what changed since the menu they were last told: a new
// layout when entries came or went, else the properties of the entries that
// changed.
void SniTrayArea::Bus::UpdateMenu() {
  std::vector<TrayMenuEntry> next = GetTrayMenuModel().Entries();
  bool sameLayout = next.size() == shared.menu.size();
  std::vector<std::int32_t> changed;
  for (std::size_t i = 0; sameLayout && i < next.size(); ++i) {
    sameLayout = next[i].kind == shared.menu[i].kind;
    if (!(next[i] == shared.menu[i])) changed.push_back(static_cast<std::int32_t>(i + 1));
  }
  if (sameLayout && changed.empty()) return;
  shared.menu = std::move(next);
  if (!sameLayout) ++shared.menuRevision;
  for (auto& [key, item] : items) {
    if (item->bus == nullptr) continue;
    if (!sameLayout) {
      sd_bus_emit_signal(item->bus, kMenuPath, kMenuInterface, "LayoutUpdated", "ui", shared.menuRevision, 0);
      continue;
    }
    sd_bus_message* signal = nullptr;
    int result = sd_bus_message_new_signal(item->bus, &signal, kMenuPath, kMenuInterface, "ItemsPropertiesUpdated");
    if (result >= 0) result = sd_bus_message_open_container(signal, 'a', "(ia{sv})");
    for (const std::int32_t id : changed) {
      if (result >= 0) result = sd_bus_message_open_container(signal, 'r', "ia{sv}");
      if (result >= 0) result = sd_bus_message_append(signal, "i", id);
      if (result >= 0) result = AppendProperties(signal, shared.menu, id, PropertyFilter({}));
      if (result >= 0) result = sd_bus_message_close_container(signal);
    }
    if (result >= 0) result = sd_bus_message_close_container(signal);
    if (result >= 0) result = sd_bus_message_append(signal, "a(ias)", 0);  // nothing removed
    if (result >= 0) sd_bus_send(nullptr, signal, nullptr);
    sd_bus_message_unref(signal);
  }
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
  bus->shared.report = std::move(report);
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

void SniTrayArea::MenuChanged() {
  {
    os::MutexLock lock(mutex_);
    menuChanged_ = true;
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
      bool menuChanged = false;
      {
        os::MutexLock lock(mutex_);
        if (stopping_) break;
        wanted = wanted_;
        menuChanged = std::exchange(menuChanged_, false);
      }
      // Bus calls and the model, with no lock held.
      bus.Sync(wanted);
      if (menuChanged) bus.UpdateMenu();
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
