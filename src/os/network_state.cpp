#include "os/network_state.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include "os/seam.h"

namespace os {
namespace {

class InterfaceNetworkState final : public INetworkState {
 public:
  bool IsConnected() override {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (const ifaddrs* entry = list; entry != nullptr && !connected; entry = entry->ifa_next) {
      if (entry->ifa_addr == nullptr) continue;
      const int family = entry->ifa_addr->sa_family;
      const bool hasAddress = family == AF_INET || family == AF_INET6;
      connected = hasAddress && (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_LOOPBACK) == 0;
    }
    freeifaddrs(list);
    return connected;
  }
};

INetworkState& DefaultNetworkState() {
  static InterfaceNetworkState state;
  return state;
}

Seam<INetworkState> networkStateSeam(&DefaultNetworkState);

}  // namespace

INetworkState& GetNetworkState() { return networkStateSeam.Get(); }
INetworkState* InstallNetworkState(INetworkState* state) { return networkStateSeam.Install(state); }

}  // namespace os
