// One running instance per channel, and the one notice that crosses
// processes.
//
// The lock is an exclusive lock on "<channel>.lock" in the user's runtime
// folder; the system drops it when the holder ends, however it ends. The
// holder may listen on the local socket "<channel>.sock" beside it; a second
// instance sends the fixed tray-click notice there. Nothing else is accepted
// (a notice carries no data, so no pointer ever crosses), and only from
// processes of the same user.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "os/window_system.h"

namespace os {

// $XDG_RUNTIME_DIR when it is an absolute path, else /tmp/talvex-<uid>
// (created with mode 0700). Empty when that folder cannot be made private:
// it is not a folder, or belongs to another user.
std::filesystem::path UserRuntimeFolder();

class SingleInstanceLock {
 public:
  // Tries to take the lock of the channel (os::SafeChannelFileName names the
  // files).
  explicit SingleInstanceLock(std::string_view channelUtf8);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // True when another process (or another lock object) holds the channel.
  bool AlreadyExists() const { return alreadyExists_; }
  // True while this object holds the lock.
  bool Held() const { return lockFd_ >= 0; }

  // Starts the listener thread; each tray-click notice that arrives calls
  // onTrayClick on it. False when the lock is not held or the socket cannot
  // be set up. Call once.
  bool ListenForTrayClicks(std::function<void()> onTrayClick);
  // The same, posting (message, wParam, lParam) to window for each notice.
  bool ListenForTrayClicks(WindowHandle window, unsigned message, Wparam wParam, Lparam lParam);

  // Stops the listener and drops the lock, so a new process can take it
  // (the relaunch). Idempotent.
  void Release();

 private:
  struct Listener;
  std::string channelFileName_;
  int lockFd_ = -1;
  bool alreadyExists_ = false;
  std::unique_ptr<Listener> listener_;
};

// Sends the tray-click notice to the instance that holds the channel. False
// when none listens, or the listener is not of this user.
bool SendTrayClickNotice(std::string_view channelUtf8);

namespace testing {
// Points UserRuntimeFolder elsewhere; an empty path restores the default.
// Call from one thread, while no lock is held.
void SetRuntimeFolderForTesting(const std::filesystem::path& folder);
}  // namespace testing

}  // namespace os
