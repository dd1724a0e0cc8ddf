// Start-up pieces of the program's entry that stand apart from the main
// window: first-run defaults, the start-up report, the USB scan thread, the
// trace stream and the relaunch.
#pragma once

#include <ostream>
#include <string>

class CAppConfig;

// The first-run settings for the detected UI language code: display and
// speech language, translation target, search engine, screen-translation
// target and input, word-translation target, written in that order.
void ApplyFirstRunDefaults(CAppConfig& config, const std::string& languageCode);

// Thread bodies; the parameter is ignored, the result is 0.
unsigned StartupReportThread(void* parameter);
unsigned UsbScanThread(void* parameter);

// The process-wide trace stream on "xf.json" in the current folder, opened
// for appending when the program loads; the voice flow appends to it.
std::ostream& XfTraceStream();

// Starts the executable again with " -reboot"; the new process is not waited
// for. False when it could not be started.
bool RelaunchProgram();

namespace startup_testing {
// The executable the relaunch starts; empty restores the running one.
void SetRelaunchExecutable(const std::string& path);
}  // namespace startup_testing
