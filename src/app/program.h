// The program's entry: start-up, the message loop and shut-down, in the
// order every process of the program takes them.
#pragma once

#include <functional>
#include <string_view>

// The entry of every process of the program (browser sub-processes
// included). Returns the process exit code.
int wWinMain(int argc, char** argv);

// Applies the first-run defaults, starts the start-up report and takes the
// single-instance lock of the channel. True when another instance already
// runs: it has been sent the tray-click notice and this process should end.
bool InitApplication();

// Selects the packed skin of the program's folder and loads its index.
void LoadSkinResource();

// No Windows version test matches on this system.
bool IsWindows81OrGreater();

// Ends a running program through its normal shut-down, from any thread
// (SIGINT and SIGTERM come here): the main window is destroyed on the UI
// thread, which ends the message loop.
void RequestShutdown();
// As RequestShutdown, releasing the single-instance lock on the UI thread
// first, so a program started to replace this one (the installer of an
// update) can take it at once.
void RequestShutdownReleasingInstanceLock();

// Blocks SIGINT and SIGTERM for every thread started afterwards and turns
// them into RequestShutdown on a waiter thread: no work is ever done inside a
// signal handler. Call first in main, before any thread starts.
void ShutDownOnEndingSignals();

namespace startup_testing {
// Called with the name of each start-up and shut-down step as it is taken.
void SetStepRecorder(std::function<void(std::string_view step)> recorder);
}  // namespace startup_testing
