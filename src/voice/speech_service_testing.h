// What tests need to see of the speech-service client's threads: a test
// waits until the connection threads have ended before it lets go of what
// their handlers reach (the callback, the fake service).
#pragma once

#include <chrono>

namespace speech_service_testing {

// Connection threads that have been started and have not ended yet.
int ConnectionThreadCount();
// Waits until at most count connection threads run; false on time-out.
bool WaitForConnectionThreads(int count, std::chrono::milliseconds timeout);

}  // namespace speech_service_testing
