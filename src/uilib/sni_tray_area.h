// The tray area of a freedesktop session: each shown icon is a
// StatusNotifierItem on the session bus, registered with the session's
// StatusNotifierWatcher. Its icon name follows the icon id, its tooltip the
// icon's tooltip; the host's activation is the left click and its context
// request the right click, each posted to the icon's window as its callback
// message (the product's own tray menu then opens at the pointer). Each
// item also exports the tray menu's entries (uilib/tray_menu_model.h) as a
// DBusMenu, for hosts that draw the menu themselves, and registers again
// whenever a watcher takes the watcher's name (one that starts late or
// restarts).
//
// Threads: the bus connection belongs to one thread of the area's own, which
// makes every bus call, posts the click notices and reads the menu model;
// ShowIcon, HideIcon and MenuChanged only record what is wanted (under the
// area's lock) and wake that thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "os/thread_annotations.h"
#include "uilib/tray_icon.h"

class SniTrayArea final : public ITrayArea {
 public:
  using Report = std::function<void(std::string_view)>;

  // Connects to the bus at address (empty: the user's session bus); icon ids
  // missing from iconNames show the first entry's name. Without a bus, report
  // is told why and the result is nullptr. report also hears, once, that no
  // watcher runs (the icons then stay unseen until one starts). The default
  // report prints to stderr.
  static std::unique_ptr<SniTrayArea> Connect(const std::string& address, std::map<UINT, std::string> iconNames,
                                              Report report = {});
  ~SniTrayArea() override;

  void ShowIcon(const void* key, const TrayIconData& data) override;
  void HideIcon(const void* key) override;
  void MenuChanged() override;

 private:
  struct Bus;
  SniTrayArea(std::unique_ptr<Bus> bus);
  void Wake();
  void Run();

  std::unique_ptr<Bus> bus_;  // used only by thread_ once it runs
  os::Mutex mutex_;
  std::map<const void*, TrayIconData> wanted_ GUARDED_BY(mutex_);
  bool menuChanged_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};
