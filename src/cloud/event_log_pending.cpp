// Not yet built: the event-log request needs the program's HTTP helpers.
// Until they come, usage events are dropped.
#include "cloud/event_log.h"
#include "os/seam.h"

namespace {

class ServerEventLog final : public IEventLog {
 public:
  void PostEventLog(int, const std::string&, const std::string&) override {}
};

IEventLog& DefaultEventLog() {
  static ServerEventLog log;
  return log;
}

os::Seam<IEventLog> g_eventLog(DefaultEventLog);

}  // namespace

IEventLog& GetEventLog() { return g_eventLog.Get(); }
IEventLog* InstallEventLog(IEventLog* log) { return g_eventLog.Install(log); }

void PostEventLog(int eventTypeId, const std::string& eventText, const std::string& secondText) {
  GetEventLog().PostEventLog(eventTypeId, eventText, secondText);
}
