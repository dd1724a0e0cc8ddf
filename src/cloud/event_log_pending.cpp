// Not yet built: the event-log request needs the program's HTTP helpers.
// Until they come, usage events are dropped.
#include "cloud/event_log.h"

void PostEventLog(int, const std::string&, const std::string&) {}
