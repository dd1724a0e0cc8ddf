// The global input side of the shell: the low-level keyboard and mouse hooks
// that watch the voice trigger, and the chat-window test the voice flow and
// the hub read.
#pragma once

#include "os/window_system.h"

// True when the foreground window is the chat window: its title is exactly
// "NorbrookChat" or "chatcefwnd".
bool IsChatWindowForeground();

// True when the trigger is Ctrl and the pressed key is either Ctrl.
bool IsCtrlTrigger(unsigned pressedKey, unsigned triggerKey);

// The low-level hook procedures the main window installs. The keyboard hook
// swallows the trigger key's presses and releases; the mouse hook never
// swallows. Both act only while [device] gl_function is 0.
os::Lresult KeyboardHookProc(int code, os::Wparam wParam, os::Lparam lParam);
os::Lresult MouseHookProc(int code, os::Wparam wParam, os::Lparam lParam);
