// Recording doubles of the voice and cloud services that the settings store
// calls. A test binary links these in place of the subsystems.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct NeighbourLog {
  // What the speech-service connection answers and was told.
  bool connected = false;
  std::vector<std::string> calls;  // "disconnect", "frame_status 0", "connect_async", ...
  // Tip windows: "smart create", "voice hide_timer 2000", ...
  std::vector<std::string> tipCalls;
  bool tipWindowsAlive = true;
  // Usage events as "type|text|second".
  std::vector<std::string> events;
};

// The log of the current test; reset at the start of each test.
NeighbourLog& Neighbours();

}  // namespace testsupport
