// System settings and session checks: auto start, UI language, application
// scale, the pen colours, the tip windows, the previous-session check and the
// usage report.
#include <array>
#include <cstdio>
#include <mutex>

#include "config/app_config.h"
#include "config/session_services.h"
#include "config/system_helpers.h"
#include "config/text_helpers.h"
#include "os/autostart.h"
#include "os/clock.h"
#include "os/seam.h"
#include "os/system_info.h"
#include "uilib/dpi.h"

namespace {

struct UiLanguage {
  std::uint16_t id;
  const char* code;
};

constexpr std::array<UiLanguage, 16> kUiLanguages{{
    {0x0804, "ZH_CN"}, {0x0404, "ZH_TW"}, {0x0409, "EN_US"}, {0x0412, "KO_KR"},
    {0x0411, "JA_JP"}, {0x0421, "ID_ID"}, {0x0407, "DE_DE"}, {0x040C, "FR_Fr"},
    {0x0410, "IT_IT"}, {0x0416, "PT_BR"}, {0x0C0A, "ES_Es"}, {0x0419, "RU_RU"},
    {0x041F, "TR_TR"}, {0x042A, "VI_VN"}, {0x041E, "EN_TH"}, {0x0809, "EN_US"},
}};

struct ColourRun {
  int last;  // last index of the run
  std::uint32_t argb;
};

constexpr std::array<ColourRun, 12> kPenColourRuns{{
    {11, 0xFFF40687}, {25, 0xFFC010F3}, {32, 0xFF6234F8}, {40, 0xFF5625F5},
    {51, 0xFF390DC9}, {65, 0xFF0D4FC9}, {73, 0xFF75E1F8}, {83, 0xFF29C2E3},
    {93, 0xFF0ADDF6}, {102, 0xFF49F7A7}, {110, 0xFF39F66A}, {129, 0xFF3AF11B},
}};
constexpr std::uint32_t kPenColourFallback = 0xFFFF0000;

std::string ChannelFileName(const std::string& channel) {
  return WideStringToUtf8(AnsiToWide(channel));
}

}  // namespace

int GetPenColor(int index) {
  if (index < 0 || index > 129) return static_cast<int>(kPenColourFallback);
  for (const ColourRun& run : kPenColourRuns) {
    if (index <= run.last) return static_cast<int>(run.argb);
  }
  return static_cast<int>(kPenColourFallback);
}

bool CAppConfig::SetAutoStart() {
  // The entry runs the executable with " -auto"; the path is quoted in the
  // entry so a path holding blanks cannot start another program.
  if (!os::SetAutostartEntry(ChannelFileName(GetChannel()), os::ExecutablePath(), "-auto")) return false;
  SetStartup("on");
  return true;
}

bool CAppConfig::ClearAutoStart() {
  if (!os::ClearAutostartEntry(ChannelFileName(GetChannel()))) return false;
  SetStartup("off");
  return true;
}

std::string CAppConfig::DetectUiLanguage() {
  const std::uint16_t id = os::UserDefaultUiLanguage();
  for (const UiLanguage& language : kUiLanguages) {
    if (language.id == id) return language.code;
  }
  return "EN_US";
}

int CAppConfig::GetScreenDpi() {
  const int percent = GetAppDpi();
  const int monitorDpi = CDPI::GetMainMonitorDPI();
  switch (percent) {
    case 100: return 96;
    case 125: return 120;
    case 150: return 144;
    case 175: return 168;
    case 200: return 192;
    default: return monitorDpi;
  }
}

bool CAppConfig::IsWindows7() {
  const os::SystemVersion version = os::GetSystemVersion();
  return version.major == 6 && version.minor == 1;
}

bool CAppConfig::CheckPreviousSession() {
  if (GetAsrBackendKind() != kAsrBackendDeviceStream) return true;
  ISessionServices& services = GetSessionServices();
  if (services.IsSpeechConnected()) {
    services.DisconnectSpeech();
    os::Sleep(os::Milliseconds(100));
    DebugLog("********上次链接还在,放弃本次请求并断开连接********");
    services.StartTipHideTimers(2000);
    return false;
  }
  services.SetSpeechFrameStatus(0);
  services.ConnectSpeechAsync();
  return true;
}

unsigned UsageReportThread(void*) {
  CAppConfig* config = CAppConfig::Instance();
  const int isFirst = config->m_isFirst;
  const std::string startup = config->GetStartup();
  if (isFirst == 0) {
    config->SetAutoStart();
    GetSessionServices().PostEventLog(4, WideToAnsi(L"新装用户"), "");
  } else if (startup == "on") {
    config->SetAutoStart();
    GetSessionServices().PostEventLog(3, WideToAnsi(L"启动软件"), "");
  }
  return 0;
}

namespace {

// Before start-up installs the program's services: no connection, nothing
// recorded.
class NoSessionServices final : public ISessionServices {
 public:
  bool IsSpeechConnected() override { return false; }
  void DisconnectSpeech() override {}
  void SetSpeechFrameStatus(int) override {}
  void ConnectSpeechAsync() override {}
  void StartTipHideTimers(int) override {}
  void PostEventLog(int, const std::string&, const std::string&) override {}
};

ISessionServices& DefaultSessionServices() {
  // Never destroyed: a detached usage-report thread may still call it while
  // the process exits.
  static NoSessionServices& none = *new NoSessionServices;
  return none;
}

os::Seam<ISessionServices> g_sessionServices(DefaultSessionServices);

}  // namespace

ISessionServices& GetSessionServices() { return g_sessionServices.Get(); }
ISessionServices* InstallSessionServices(ISessionServices* services) {
  return g_sessionServices.Install(services);
}

std::string IntToStringStream(int value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%x", static_cast<unsigned>(value));
  return text;
}
