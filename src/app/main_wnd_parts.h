// What the main window's files share: the hub's own timer ids on the main
// window and a few small helpers (main_wnd.cpp defines them).
#pragma once

#include <cstdint>
#include <string>

namespace mainwnd {

// The hub's own timers on the main window (they arrive as WM_TIMER).
inline constexpr std::uintptr_t kDoublePressTimer = 2000;
inline constexpr std::uintptr_t kPenCountdownTimer = 400;
inline constexpr std::uintptr_t kLaserTimer = 1234;
inline constexpr std::uintptr_t kMagnifierTimer = 1235;
inline constexpr std::uintptr_t kSpotlightTimer = 1236;

// The tip text of that code; empty when there is none.
std::wstring TipText(int code);
// The function tip of that kind.
void PopupFunctionTip(int kind);
void StartDetached(unsigned (*body)(void*), void* parameter);

}  // namespace mainwnd
