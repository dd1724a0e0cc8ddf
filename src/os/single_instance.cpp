#include "os/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "os/autostart.h"
#include "os/thread_annotations.h"

namespace os {
namespace {

// The whole notice. Anything else a client sends is dropped unread.
constexpr std::string_view kTrayClickNotice = "talvex-tray-click\n";
// A client gets this long to send the notice before the listener hangs up.
constexpr int kClientReadTimeoutMs = 1000;

// The folder tests put the socket in instead of the user's runtime folder.
struct RuntimeFolderOverride {
  Mutex mutex;
  std::filesystem::path folder GUARDED_BY(mutex);
};

RuntimeFolderOverride& Override() {
  static RuntimeFolderOverride state;
  return state;
}

// The fallback folder must be ours and private: another user could have made
// it first to catch our socket.
bool MakePrivateFolder(const std::filesystem::path& folder) {
  if (mkdir(folder.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
  if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

std::string Hex64(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Long channel names do not fit a socket address; they get a stable short
// name (FNV-1a of the file name) instead.
std::filesystem::path SocketPath(const std::filesystem::path& folder, const std::string& fileName) {
  std::filesystem::path path = folder / (fileName + ".sock");
  if (path.native().size() < sizeof(sockaddr_un{}.sun_path)) return path;
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : fileName) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return folder / ("talvex-" + Hex64(hash) + ".sock");
}

bool FillAddress(const std::filesystem::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  return true;
}

bool PeerIsSameUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer) return false;
  return peer.uid == getuid();
}

// Reads at most one byte more than the notice, so a longer message is told
// apart; stops early when stopFd becomes readable.
bool ReceiveNotice(int client, int stopFd) {
  std::string received;
  char buffer[64];
  while (received.size() <= kTrayClickNotice.size()) {
    pollfd fds[2] = {{client, POLLIN, 0}, {stopFd, POLLIN, 0}};
    const int ready = poll(fds, 2, kClientReadTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (fds[1].revents & POLLIN) != 0) return false;
    const std::size_t wanted = std::min(sizeof buffer, kTrayClickNotice.size() + 1 - received.size());
    const ssize_t count = read(client, buffer, wanted);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    received.append(buffer, static_cast<std::size_t>(count));
  }
  return received == kTrayClickNotice;
}

}  // namespace

std::filesystem::path UserRuntimeFolder() {
  {
    RuntimeFolderOverride& state = Override();
    MutexLock lock(state.mutex);
    if (!state.folder.empty()) return state.folder;
  }
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  std::filesystem::path folder = "/tmp/talvex-" + std::to_string(getuid());
  if (!MakePrivateFolder(folder)) return {};
  return folder;
}

struct SingleInstanceLock::Listener {
  int socketFd = -1;
  int stopFd = -1;
  std::filesystem::path path;
  std::function<void()> onTrayClick;
  std::thread thread;

  ~Listener() {
    if (thread.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = write(stopFd, &one, sizeof one);
      thread.join();
    }
    if (socketFd >= 0) {
      close(socketFd);
      unlink(path.c_str());
    }
    if (stopFd >= 0) close(stopFd);
  }

  bool Open() {
    sockaddr_un address{};
    if (!FillAddress(path, address)) return false;
    stopFd = eventfd(0, EFD_CLOEXEC);
    socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (stopFd < 0 || socketFd < 0) return false;
    unlink(path.c_str());  // left by a holder that ended; the lock says none runs now
    if (bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
    return chmod(path.c_str(), 0600) == 0 && listen(socketFd, 4) == 0;
  }

  void Run() {
    for (;;) {
      pollfd fds[2] = {{socketFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if ((fds[1].revents & POLLIN) != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      const int client = accept4(socketFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const bool notice = PeerIsSameUser(client) && ReceiveNotice(client, stopFd);
      close(client);
      if (notice) onTrayClick();
    }
  }
};

SingleInstanceLock::SingleInstanceLock(std::string_view channelUtf8)
    : channelFileName_(SafeChannelFileName(channelUtf8)) {
  const std::filesystem::path folder = UserRuntimeFolder();
  if (folder.empty()) return;
  const std::filesystem::path path = folder / (channelFileName_ + ".lock");
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    lockFd_ = fd;
    return;
  }
  alreadyExists_ = errno == EWOULDBLOCK;
  close(fd);
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

bool SingleInstanceLock::ListenForTrayClicks(std::function<void()> onTrayClick) {
  if (!Held() || listener_ || !onTrayClick) return false;
  auto listener = std::make_unique<Listener>();
  listener->path = SocketPath(UserRuntimeFolder(), channelFileName_);
  listener->onTrayClick = std::move(onTrayClick);
  if (!listener->Open()) return false;
  Listener* running = listener.get();
  listener->thread = std::thread([running] { running->Run(); });
  listener_ = std::move(listener);
  return true;
}

bool SingleInstanceLock::ListenForTrayClicks(WindowHandle window, unsigned message, Wparam wParam,
                                             Lparam lParam) {
  return ListenForTrayClicks([=] { PostMessageW(window, message, wParam, lParam); });
}

void SingleInstanceLock::Release() {
  listener_.reset();
  if (lockFd_ >= 0) {
    close(lockFd_);
    lockFd_ = -1;
  }
}

bool SendTrayClickNotice(std::string_view channelUtf8) {
  const std::filesystem::path folder = UserRuntimeFolder();
  if (folder.empty()) return false;
  sockaddr_un address{};
  if (!FillAddress(SocketPath(folder, SafeChannelFileName(channelUtf8)), address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && PeerIsSameUser(fd);
  for (std::size_t done = 0; sent && done < kTrayClickNotice.size();) {
    const std::string_view rest = kTrayClickNotice.substr(done);
    const ssize_t count = send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    sent = count > 0;
    if (sent) done += static_cast<std::size_t>(count);
  }
  close(fd);
  return sent;
}

namespace testing {

void SetRuntimeFolderForTesting(const std::filesystem::path& folder) {
  RuntimeFolderOverride& state = Override();
  MutexLock lock(state.mutex);
  state.folder = folder;
}

}  // namespace testing

}  // namespace os
