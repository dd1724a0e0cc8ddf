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

}  // namespace testsupport
