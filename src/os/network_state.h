// Whether the computer has a network connection: the stand-in for the
// system's connected-state query. Tests force either answer by installing
// their own INetworkState.
#pragma once

namespace os {

class INetworkState {
 public:
  virtual ~INetworkState() = default;
  // True when an interface other than loopback is up and has an address.
  virtual bool IsConnected() = 0;
};

INetworkState& GetNetworkState();
INetworkState* InstallNetworkState(INetworkState* state);

}  // namespace os
