// The usage event log of the maker's server.
#pragma once

#include <string>

// Copies the values and returns at once; a background thread posts the
// event. Texts are in code page 936.
void PostEventLog(int eventTypeId, const std::string& eventText, const std::string& secondText);

// The log behind PostEventLog: the server's by default; tests install a
// recording twin.
class IEventLog {
 public:
  virtual ~IEventLog() = default;
  virtual void PostEventLog(int eventTypeId, const std::string& eventText, const std::string& secondText) = 0;
};

IEventLog& GetEventLog();
IEventLog* InstallEventLog(IEventLog* log);
