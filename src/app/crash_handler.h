// The crash report: on a fatal signal the program writes a report file
// named "v1.0-YYYYMMDD-HHMMSS-<pid>-<tid>.dmp" in the current folder (mode
// 0600) and ends. The handler does only what is safe inside a signal
// handler: it formats with its own code and writes a backtrace with
// backtrace_symbols_fd.
#pragma once

#include <csignal>
#include <cstddef>

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT.
void InstallCrashHandler();

// The handler: returns 0 (let the signal take its course untouched) when a
// debugger is attached, else the result of WriteCrashDump.
int CrashExceptionFilter(int signal, siginfo_t* info, void* context);

// Writes the report to fd, or, when fd is -1, to a new file under the name
// above; the tag is not used. Returns 1.
int WriteCrashDump(int fd, const siginfo_t* info, const char* tag);

// The report's file name for a time (seconds since the epoch plus the local
// offset), process and thread; written into buffer (at least 64 bytes).
// Exposed for tests.
void FormatCrashDumpName(long localSeconds, long processId, long threadId, char* buffer, std::size_t size);
