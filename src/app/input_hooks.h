// The global input side of the shell that the voice flow and the hub read.
#pragma once

// True when the foreground window is the chat window: its title is exactly
// "NorbrookChat" or "chatcefwnd".
bool IsChatWindowForeground();
