#include "app/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// The local time's offset from UTC, taken when the handler is installed:
// the time-zone functions are not safe inside a signal handler.
std::atomic<long> g_utcOffsetSeconds{0};

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// ---- signal-safe formatting -------------------------------------------------

class Writer {
 public:
  Writer(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {
    if (size_ > 0) buffer_[0] = '\0';
  }
  void Text(const char* text) {
    while (*text != '\0') Char(*text++);
  }
  void Number(long value, int minDigits = 1) {
    char digits[24];
    int count = 0;
    const bool negative = value < 0;
    unsigned long magnitude = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0 && count < 24);
    while (count < minDigits && count < 24) digits[count++] = '0';
    if (negative) Char('-');
    while (count > 0) Char(digits[--count]);
  }
  std::size_t length() const { return length_; }

 private:
  void Char(char c) {
    if (length_ + 1 >= size_) return;
    buffer_[length_++] = c;
    buffer_[length_] = '\0';
  }
  char* buffer_;
  std::size_t size_;
  std::size_t length_ = 0;
};

// Civil date from days since the epoch (Howard Hinnant's algorithm).
void CivilFromDays(long days, long& year, long& month, long& day) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long dayOfEra = days - era * 146097;
  const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long mp = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// A debugger (any tracer) is attached when /proc/self/status names a tracer.
bool IsDebuggerPresent() {
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char status[4096];
  const ssize_t got = read(fd, status, sizeof(status) - 1);
  close(fd);
  if (got <= 0) return false;
  status[got] = '\0';
  const char* tracer = strstr(status, "TracerPid:");
  if (tracer == nullptr) return false;
  tracer += 10;
  while (*tracer == ' ' || *tracer == '\t') ++tracer;
  return *tracer != '0';
}

void WriteText(int fd, const char* text) {
  std::size_t left = strlen(text);
  while (left > 0) {
    const ssize_t put = write(fd, text, left);
    if (put <= 0) return;
    text += put;
    left -= static_cast<std::size_t>(put);
  }
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  CrashExceptionFilter(signal, info, context);
  // The handler was installed with SA_RESETHAND: raising again ends the
  // process with the signal's own default action.
  raise(signal);
}

}  // namespace

void FormatCrashDumpName(long localSeconds, long processId, long threadId, char* buffer, std::size_t size) {
  long days = localSeconds / 86400;
  long secondsOfDay = localSeconds % 86400;
  if (secondsOfDay < 0) {
    secondsOfDay += 86400;
    --days;
  }
  long year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  Writer name(buffer, size);
  name.Text("v1.0-");
  name.Number(year, 4);
  name.Number(month, 2);
  name.Number(day, 2);
  name.Text("-");
  name.Number(secondsOfDay / 3600, 2);
  name.Number(secondsOfDay / 60 % 60, 2);
  name.Number(secondsOfDay % 60, 2);
  name.Text("-");
  name.Number(processId);
  name.Text("-");
  name.Number(threadId);
  name.Text(".dmp");
}

int WriteCrashDump(int fd, const siginfo_t* info, const char*) {
  bool opened = false;
  if (fd < 0) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char name[96];
    FormatCrashDumpName(static_cast<long>(now.tv_sec) + g_utcOffsetSeconds.load(), static_cast<long>(getpid()),
                        static_cast<long>(syscall(SYS_gettid)), name, sizeof(name));
    // A new file only: a link planted under the name is neither followed nor
    // truncated, and an existing file is never overwritten.
    fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    opened = fd >= 0;
  }
  if (fd >= 0) {
    char line[128];
    Writer header(line, sizeof(line));
    header.Text("talvex crash: signal ");
    header.Number(info != nullptr ? info->si_signo : 0);
    header.Text(", code ");
    header.Number(info != nullptr ? info->si_code : 0);
    header.Text("\nbacktrace:\n");
    WriteText(fd, line);
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    if (opened) close(fd);
  }
  return 1;
}

int CrashExceptionFilter(int signal, siginfo_t* info, void*) {
  (void)signal;
  if (IsDebuggerPresent()) return 0;
  return WriteCrashDump(-1, info, "v1.0");
}

void InstallCrashHandler() {
  // Load the unwinder now: its first use allocates, which a handler must not.
  void* frame[1];
  backtrace(frame, 1);
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) != nullptr) g_utcOffsetSeconds = local.tm_gmtoff;

  // A stack of its own, so a stack overflow can still be reported; a stack
  // the thread already has (a sanitizer's, which it frees as the thread
  // ends) is kept.
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) != 0) {
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    sigaltstack(&stack, nullptr);
  }

  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}
