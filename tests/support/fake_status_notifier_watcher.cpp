#include "support/fake_status_notifier_watcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <poll.h>

namespace testsupport {
namespace {

using namespace std::chrono_literals;

sd_bus* OpenBus(const std::string& address) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return nullptr;
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
    sd_bus_unref(bus);
    return nullptr;
  }
  return bus;
}

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

// The object path the item's Menu property names; empty when it has none.
std::string MenuPathOf(sd_bus* bus, const std::string& item) {
  sd_bus_message* reply = nullptr;
  const char* path = nullptr;
  std::string result;
  if (sd_bus_get_property(bus, item.c_str(), kItemPath, kItemInterface, "Menu", nullptr, &reply, "o") >= 0 &&
      sd_bus_message_read(reply, "o", &path) >= 0) {
    result = path;
  }
  sd_bus_message_unref(reply);
  return result;
}

// A variant's value as text.
int ReadVariantText(sd_bus_message* message, std::string& out) {
  char type = 0;
  const char* contents = nullptr;
  int result = sd_bus_message_peek_type(message, &type, &contents);
  if (result <= 0 || type != 'v') return result < 0 ? result : -EINVAL;
  if ((result = sd_bus_message_enter_container(message, 'v', contents)) < 0) return result;
  const char* text = nullptr;
  int flag = 0;
  std::int32_t number = 0;
  std::uint32_t unsignedNumber = 0;
  switch (contents[0]) {
    case 's':
    case 'o':
      result = sd_bus_message_read_basic(message, contents[0], &text);
      if (result >= 0) out = text;
      break;
    case 'b':
      result = sd_bus_message_read_basic(message, 'b', &flag);
      out = flag != 0 ? "true" : "false";
      break;
    case 'i':
      result = sd_bus_message_read_basic(message, 'i', &number);
      out = std::to_string(number);
      break;
    case 'u':
      result = sd_bus_message_read_basic(message, 'u', &unsignedNumber);
      out = std::to_string(unsignedNumber);
      break;
    default:
      result = sd_bus_message_skip(message, contents);
      out = std::string("<") + contents + ">";
  }
  if (result >= 0) result = sd_bus_message_exit_container(message);
  return result;
}

// An a{sv} of item properties.
int ReadProperties(sd_bus_message* message, std::map<std::string, std::string>& out) {
  int result = sd_bus_message_enter_container(message, 'a', "{sv}");
  while (result >= 0 && (result = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
    const char* name = nullptr;
    std::string value;
    result = sd_bus_message_read(message, "s", &name);
    if (result >= 0) result = ReadVariantText(message, value);
    if (result >= 0) result = sd_bus_message_exit_container(message);
    if (result >= 0) out[name] = value;
  }
  if (result >= 0) result = sd_bus_message_exit_container(message);
  return result;
}

// One (ia{sv}av) node; its children's own children are skipped.
int ReadLayoutNode(sd_bus_message* message, MenuItem& node, std::vector<MenuItem>* children) {
  int result = sd_bus_message_enter_container(message, 'r', "ia{sv}av");
  if (result >= 0) result = sd_bus_message_read(message, "i", &node.id);
  if (result >= 0) result = ReadProperties(message, node.properties);
  if (result >= 0) result = sd_bus_message_enter_container(message, 'a', "v");
  while (result >= 0 && (result = sd_bus_message_enter_container(message, 'v', "(ia{sv}av)")) > 0) {
    MenuItem child;
    result = ReadLayoutNode(message, child, nullptr);
    if (result >= 0) result = sd_bus_message_exit_container(message);
    if (result >= 0 && children != nullptr) children->push_back(std::move(child));
  }
  if (result >= 0) result = sd_bus_message_exit_container(message);
  if (result >= 0) result = sd_bus_message_exit_container(message);
  return result;
}

// A connection of the caller's own, closed when it goes.
struct Connection {
  explicit Connection(const std::string& address) : bus(OpenBus(address)) {}
  ~Connection() {
    if (bus != nullptr) sd_bus_flush_close_unref(bus);
  }
  sd_bus* bus;
};

int GetWatcherProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*,
                       sd_bus_error*) {
  if (std::string(property) == "IsStatusNotifierHostRegistered") return sd_bus_message_append(reply, "b", 1);
  return sd_bus_message_append(reply, "i", 0);  // ProtocolVersion
}

}  // namespace

// ---- the bus --------------------------------------------------------------------

PrivateSessionBus::PrivateSessionBus() {
  int out[2];
  if (pipe(out) != 0) {
    why_ = "no pipe";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // Not ctest's pipes: a bus outliving a killed test would keep them open.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
                  const_cast<char*>("--print-address=1"), const_cast<char*>("--nofork"), nullptr};
  char* envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
  const int spawned = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    pid_ = 0;
    close(out[0]);
    why_ = "dbus-daemon cannot be run (is it installed?)";
    return;
  }
  std::string line;
  pollfd wait{out[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && poll(&wait, 1, 10'000) > 0) {
    char buffer[256];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    line.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  if (line.find('\n') == std::string::npos) {
    why_ = "dbus-daemon printed no address";
    return;
  }
  address_ = line.substr(0, line.find('\n'));
}

PrivateSessionBus::~PrivateSessionBus() {
  if (pid_ == 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

// ---- the watcher ----------------------------------------------------------------

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(const std::string& address) : address_(address) {
  bus_ = OpenBus(address);
  if (bus_ == nullptr) return;
  static const sd_bus_vtable vtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", &FakeStatusNotifierWatcher::OnRegister,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", GetWatcherProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("ProtocolVersion", "i", GetWatcherProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_VTABLE_END,
  };
  if (sd_bus_add_object_vtable(bus_, nullptr, "/StatusNotifierWatcher", kWatcherInterface, vtable, this) < 0 ||
      sd_bus_match_signal(bus_, nullptr, nullptr, kItemPath, kItemInterface, nullptr,
                          &FakeStatusNotifierWatcher::OnItemSignal, this) < 0 ||
      sd_bus_match_signal(bus_, nullptr, nullptr, nullptr, kMenuInterface, nullptr,
                          &FakeStatusNotifierWatcher::OnItemSignal, this) < 0 ||
      sd_bus_request_name(bus_, kWatcherInterface, 0) < 0) {
    bus_ = sd_bus_flush_close_unref(bus_);
    return;
  }
  thread_ = std::thread([this] { Serve(); });
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
}

void FakeStatusNotifierWatcher::Serve() {
  while (!stop_) {
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
    sd_bus_wait(bus_, 20'000);
  }
}

int FakeStatusNotifierWatcher::OnRegister(sd_bus_message* call, void* userdata, sd_bus_error*) {
  auto* self = static_cast<FakeStatusNotifierWatcher*>(userdata);
  const char* service = nullptr;
  if (sd_bus_message_read(call, "s", &service) < 0) return -EINVAL;
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->registrations_.emplace_back(service);
  }
  self->changed_.notify_all();
  return sd_bus_reply_method_return(call, "");
}

int FakeStatusNotifierWatcher::OnItemSignal(sd_bus_message* message, void* userdata, sd_bus_error*) {
  auto* self = static_cast<FakeStatusNotifierWatcher*>(userdata);
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->signals_.emplace_back(sd_bus_message_get_member(message));
  }
  self->changed_.notify_all();
  return 0;
}

std::vector<std::string> FakeStatusNotifierWatcher::Registrations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return registrations_;
}

std::vector<std::string> FakeStatusNotifierWatcher::ItemSignals() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return signals_;
}

bool FakeStatusNotifierWatcher::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, 10ms);
  }
  return true;
}

std::string FakeStatusNotifierWatcher::StringProperty(const std::string& item, const char* property) const {
  sd_bus* bus = OpenBus(address_);
  if (bus == nullptr) return {};
  char* value = nullptr;
  std::string result;
  if (sd_bus_get_property_string(bus, item.c_str(), kItemPath, kItemInterface, property, nullptr, &value) >= 0) {
    result = value;
    free(value);
  }
  sd_bus_flush_close_unref(bus);
  return result;
}

std::string FakeStatusNotifierWatcher::TooltipText(const std::string& item) const {
  sd_bus* bus = OpenBus(address_);
  if (bus == nullptr) return {};
  sd_bus_message* reply = nullptr;
  std::string result;
  const char* icon = nullptr;
  const char* title = nullptr;
  const char* text = nullptr;
  if (sd_bus_get_property(bus, item.c_str(), kItemPath, kItemInterface, "ToolTip", nullptr, &reply,
                          "(sa(iiay)ss)") >= 0 &&
      sd_bus_message_enter_container(reply, 'r', "sa(iiay)ss") >= 0 && sd_bus_message_read(reply, "s", &icon) >= 0 &&
      sd_bus_message_skip(reply, "a(iiay)") >= 0 && sd_bus_message_read(reply, "ss", &title, &text) >= 0) {
    result = text;
  }
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return result;
}

bool FakeStatusNotifierWatcher::Call(const std::string& item, const char* method, int x, int y) const {
  sd_bus* bus = OpenBus(address_);
  if (bus == nullptr) return false;
  const bool ok =
      sd_bus_call_method(bus, item.c_str(), kItemPath, kItemInterface, method, nullptr, nullptr, "ii", x, y) >= 0;
  sd_bus_flush_close_unref(bus);
  return ok;
}

namespace {

// The text a call on the item's menu object answers in a variant.
template <typename Call>
std::optional<std::string> MenuText(const std::string& address, const std::string& item, Call call) {
  Connection connection(address);
  if (connection.bus == nullptr) return std::nullopt;
  const std::string path = MenuPathOf(connection.bus, item);
  sd_bus_message* reply = nullptr;
  std::string text;
  const bool ok = !path.empty() && call(connection.bus, path.c_str(), &reply) >= 0 && ReadVariantText(reply, text) >= 0;
  sd_bus_message_unref(reply);
  return ok ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

std::optional<std::string> FakeStatusNotifierWatcher::MenuProperty(const std::string& item,
                                                                  const char* property) const {
  return MenuText(address_, item, [&](sd_bus* bus, const char* path, sd_bus_message** reply) {
    return sd_bus_call_method(bus, item.c_str(), path, "org.freedesktop.DBus.Properties", "Get", nullptr, reply, "ss",
                              kMenuInterface, property);
  });
}

std::optional<MenuLayout> FakeStatusNotifierWatcher::GetMenuLayout(const std::string& item, std::int32_t parent,
                                                                   std::int32_t depth,
                                                                   const std::vector<std::string>& names) const {
  Connection connection(address_);
  if (connection.bus == nullptr) return std::nullopt;
  const std::string path = MenuPathOf(connection.bus, item);
  if (path.empty()) return std::nullopt;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  MenuLayout layout;
  int result = sd_bus_message_new_method_call(connection.bus, &call, item.c_str(), path.c_str(), kMenuInterface,
                                              "GetLayout");
  if (result >= 0) result = sd_bus_message_append(call, "ii", parent, depth);
  if (result >= 0) result = sd_bus_message_open_container(call, 'a', "s");
  for (const std::string& name : names) {
    if (result >= 0) result = sd_bus_message_append(call, "s", name.c_str());
  }
  if (result >= 0) result = sd_bus_message_close_container(call);
  if (result >= 0) result = sd_bus_call(connection.bus, call, 0, nullptr, &reply);
  if (result >= 0) result = sd_bus_message_read(reply, "u", &layout.revision);
  if (result >= 0) result = ReadLayoutNode(reply, layout.root, &layout.children);
  sd_bus_message_unref(call);
  sd_bus_message_unref(reply);
  return result >= 0 ? std::optional<MenuLayout>(std::move(layout)) : std::nullopt;
}

std::optional<std::vector<MenuItem>> FakeStatusNotifierWatcher::GetGroupProperties(
    const std::string& item, const std::vector<std::int32_t>& ids, const std::vector<std::string>& names) const {
  Connection connection(address_);
  if (connection.bus == nullptr) return std::nullopt;
  const std::string path = MenuPathOf(connection.bus, item);
  if (path.empty()) return std::nullopt;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  std::vector<MenuItem> items;
  int result = sd_bus_message_new_method_call(connection.bus, &call, item.c_str(), path.c_str(), kMenuInterface,
                                              "GetGroupProperties");
  if (result >= 0) result = sd_bus_message_append_array(call, 'i', ids.data(), ids.size() * sizeof(std::int32_t));
  if (result >= 0) result = sd_bus_message_open_container(call, 'a', "s");
  for (const std::string& name : names) {
    if (result >= 0) result = sd_bus_message_append(call, "s", name.c_str());
  }
  if (result >= 0) result = sd_bus_message_close_container(call);
  if (result >= 0) result = sd_bus_call(connection.bus, call, 0, nullptr, &reply);
  if (result >= 0) result = sd_bus_message_enter_container(reply, 'a', "(ia{sv})");
  while (result >= 0 && (result = sd_bus_message_enter_container(reply, 'r', "ia{sv}")) > 0) {
    MenuItem entry;
    result = sd_bus_message_read(reply, "i", &entry.id);
    if (result >= 0) result = ReadProperties(reply, entry.properties);
    if (result >= 0) result = sd_bus_message_exit_container(reply);
    if (result >= 0) items.push_back(std::move(entry));
  }
  sd_bus_message_unref(call);
  sd_bus_message_unref(reply);
  return result >= 0 ? std::optional<std::vector<MenuItem>>(std::move(items)) : std::nullopt;
}

std::optional<std::string> FakeStatusNotifierWatcher::GetItemProperty(const std::string& item, std::int32_t id,
                                                                      const char* name) const {
  return MenuText(address_, item, [&](sd_bus* bus, const char* path, sd_bus_message** reply) {
    return sd_bus_call_method(bus, item.c_str(), path, kMenuInterface, "GetProperty", nullptr, reply, "is", id, name);
  });
}

std::string FakeStatusNotifierWatcher::MenuEvent(const std::string& item, std::int32_t id, const char* event) const {
  Connection connection(address_);
  if (connection.bus == nullptr) return "no bus";
  const std::string path = MenuPathOf(connection.bus, item);
  if (path.empty()) return "no menu";
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int result = sd_bus_call_method(connection.bus, item.c_str(), path.c_str(), kMenuInterface, "Event", &error,
                                        nullptr, "isvu", id, event, "s", "", 0u);
  std::string name = result >= 0 ? "" : (error.name != nullptr ? error.name : "failed");
  sd_bus_error_free(&error);
  return name;
}

std::optional<std::vector<std::int32_t>> FakeStatusNotifierWatcher::MenuEventGroup(
    const std::string& item, const std::vector<std::pair<std::int32_t, std::string>>& events) const {
  Connection connection(address_);
  if (connection.bus == nullptr) return std::nullopt;
  const std::string path = MenuPathOf(connection.bus, item);
  if (path.empty()) return std::nullopt;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  std::vector<std::int32_t> unknown;
  int result = sd_bus_message_new_method_call(connection.bus, &call, item.c_str(), path.c_str(), kMenuInterface,
                                              "EventGroup");
  if (result >= 0) result = sd_bus_message_open_container(call, 'a', "(isvu)");
  for (const auto& [id, event] : events) {
    if (result >= 0) result = sd_bus_message_append(call, "(isvu)", id, event.c_str(), "s", "", 0u);
  }
  if (result >= 0) result = sd_bus_message_close_container(call);
  if (result >= 0) result = sd_bus_call(connection.bus, call, 0, nullptr, &reply);
  const void* data = nullptr;
  std::size_t bytes = 0;
  if (result >= 0) result = sd_bus_message_read_array(reply, 'i', &data, &bytes);
  if (result >= 0) {
    const auto* ids = static_cast<const std::int32_t*>(data);
    unknown.assign(ids, ids + bytes / sizeof(std::int32_t));
  }
  sd_bus_message_unref(call);
  sd_bus_message_unref(reply);
  return result >= 0 ? std::optional<std::vector<std::int32_t>>(std::move(unknown)) : std::nullopt;
}

std::optional<bool> FakeStatusNotifierWatcher::MenuAboutToShow(const std::string& item, std::int32_t id) const {
  Connection connection(address_);
  if (connection.bus == nullptr) return std::nullopt;
  const std::string path = MenuPathOf(connection.bus, item);
  sd_bus_message* reply = nullptr;
  int needUpdate = 0;
  const bool ok = !path.empty() &&
                  sd_bus_call_method(connection.bus, item.c_str(), path.c_str(), kMenuInterface, "AboutToShow",
                                     nullptr, &reply, "i", id) >= 0 &&
                  sd_bus_message_read(reply, "b", &needUpdate) >= 0;
  sd_bus_message_unref(reply);
  return ok ? std::optional<bool>(needUpdate != 0) : std::nullopt;
}

}  // namespace testsupport
