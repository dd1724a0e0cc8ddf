// The usage event log of the maker's server: installation and program-start
// events, sent as a form POST on a thread of their own; the result is
// reported to nobody.
#pragma once

#include <cstdint>
#include <string>

struct UsageEvent {
  int32_t typeId = 0;
  std::string info;   // code page 936
  std::string info1;  // code page 936

  // Builds the body from the record and the settings read now and posts it
  // to the test host's "/api/eventLog"; blocks for at most the form POST's
  // time-out.
  void Send() const;
};

// Copies the event and returns at once; a detached thread sends it.
void PostEventLog(const UsageEvent& event);
void PostEventLog(int eventTypeId, const std::string& eventText, const std::string& secondText);

// Code page 936 text to UTF-8 (through wide text).
std::string GbkToUtf8(const std::string& text);

// The log behind both PostEventLog: the server's (a detached thread sends
// the event) by default; tests install a recording twin.
class IEventLog {
 public:
  virtual ~IEventLog() = default;
  virtual void PostEventLog(const UsageEvent& event) = 0;
};

IEventLog& GetEventLog();
IEventLog* InstallEventLog(IEventLog* log);
