#include "cloud/event_log.h"

#include <system_error>
#include <thread>

#include "cloud/api_request.h"
#include "cloud/model_config.h"
#include "config/api_hosts.h"
#include "config/app_config.h"
#include "config/system_helpers.h"
#include "config/text_helpers.h"
#include "os/seam.h"

std::string GbkToUtf8(const std::string& text) { return WideStringToUtf8(AnsiToWide(text)); }

void UsageEvent::Send() const {
  CAppConfig* config = CAppConfig::Instance();
  const std::string eventInfo = GbkToUtf8(info);
  RequestFields body;
  body.Add("eventTypeId", std::to_string(typeId))
      .Add("eventTarget", WideToAnsi(config->GetSn()))
      .Add("deviceVid", WideToAnsi(config->GetVid()))
      .Add("devicePid", WideToAnsi(config->GetPid()))
      .Add("clientMac", WideToAnsi(GetMacAddress()))
      .Add("clientVersion", config->GetMainVer())
      .Add("channelName", config->GetChannel())
      .Add("deviceType", "MOUSE")
      .Add("eventInfo", eventInfo)
      .Add("eventTypeName", eventInfo)
      .Add("eventInfo1", GbkToUtf8(info1));
  const std::string url = MakerApiUrl("/api/eventLog");
  if (url.empty()) return;  // no host configured: nothing is sent
  const std::string reply = CModelConfig::Instance()->HttpPostForm(url, body.Text());
  DebugLog(reply.empty() ? "=====eventLog failed=======\n" : "=====eventLog success===========\n");
}

namespace {

class ServerEventLog final : public IEventLog {
 public:
  void PostEventLog(const UsageEvent& event) override {
    try {
      std::thread([event] { event.Send(); }).detach();
    } catch (const std::system_error&) {
      // No thread: the event is dropped, as a failed transfer would be.
    }
  }
};

IEventLog& DefaultEventLog() {
  static ServerEventLog log;
  return log;
}

os::Seam<IEventLog> g_eventLog(DefaultEventLog);

}  // namespace

IEventLog& GetEventLog() { return g_eventLog.Get(); }
IEventLog* InstallEventLog(IEventLog* log) { return g_eventLog.Install(log); }

void PostEventLog(const UsageEvent& event) { GetEventLog().PostEventLog(event); }

void PostEventLog(int eventTypeId, const std::string& eventText, const std::string& secondText) {
  PostEventLog(UsageEvent{eventTypeId, eventText, secondText});
}
