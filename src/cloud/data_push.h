// The device data push: the connected device's serial number reported to a
// data-push service with a signed request. Nothing in the program sets the
// timer that runs it, so no push is sent unless a later version starts it.
#pragma once

#include <cstdint>

#include "os/window_handle.h"

// The main window's timer that would run the push.
inline constexpr std::uintptr_t kDataPushTimerId = 555;

// One push on the calling thread ([data_push] of the settings; nothing is
// sent while the address, the application id or the secret is empty, or the
// address is not "https://"). The reply is only traced.
void PushDeviceData();

// The procedure of timer kDataPushTimerId: one push per tick.
void DataPushTimerProc(os::WindowHandle window, unsigned message, std::uintptr_t id, std::uint32_t time);
