// Recording doubles of the voice and cloud services that the settings store
// calls. A test binary links these in place of the subsystems.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

struct NeighbourLog {
  // What the speech-service connection answers and was told.
  bool connected = false;
  std::vector<std::string> calls;  // "disconnect", "frame_status 0", "connect_async", ...
  // Tip windows, one entry per operation: "smart create ...", "smart show_status 4",
  // "voice hide_timer 2000", "voice play_loop", ...
  std::vector<std::string> tipCalls;
  bool tipWindowsAlive = true;
  // Usage events as "type|text|second".
  std::vector<std::string> events;
};

// The log of the current test; reset at the start of each test.
NeighbourLog& Neighbours();

// For tests whose calls are recorded on other threads too: copies and a
// clear under the recording lock, and a wait (real time) until the tip log
// holds entry; false when timeout passed first.
std::vector<std::string> RecordedTipCalls();
std::vector<std::string> RecordedCalls();
void ClearRecordedCalls();
bool WaitForTipCall(const std::string& entry, std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace testsupport
