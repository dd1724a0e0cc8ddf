// The firmware download. The image is flashed into the device and carries
// no digest or signature, so what protects it is where it comes from: the
// request goes to the maker's API over verified TLS, and the image itself
// is fetched only from an HTTPS address, again with the peer verified (the
// download stand-in verifies every TLS peer).
#include "device/firmware_download.h"

#include <atomic>
#include <strings.h>
#include <system_error>
#include <thread>

#include <json/json.h>

#include "cloud/timed_get.h"
#include "config/api_hosts.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "os/download.h"
#include "os/json_text.h"
#include "os/paths.h"
#include "os/seam.h"

namespace {

constexpr int kRequestSeconds = 3;

std::atomic<int> g_running{0};
// One download per image at a time: two overlapping pairs would delete and
// rewrite the same file under each other.
std::atomic<bool> g_mouseBusy{false};
std::atomic<bool> g_dongleBusy{false};

std::atomic<bool>& BusyFlag(FirmwareTarget target) {
  return target == FirmwareTarget::kMouse ? g_mouseBusy : g_dongleBusy;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// data.downloadUrl when it is text; empty otherwise.
std::string DownloadAddress(const std::string& body) {
  Json::Value root;
  if (!os::ParseJson(body, root)) return {};
  if (!root.isObject()) return {};
  const Json::Value& data = root["data"];
  if (!data.isObject()) return {};
  const Json::Value& url = data["downloadUrl"];
  return url.isString() ? url.asString() : std::string();
}

void DownloadFirmware(FirmwareTarget target) {
  const std::filesystem::path image = os::ProgramFileForWriting(FirmwareImageFile(target));
  std::error_code ignored;
  std::filesystem::remove(image, ignored);  // an image of an earlier check

  const std::string request = FirmwareRequestUrl(target);
  if (request.empty()) return;
  std::string body;
  HttpGetWithTimeout(request.c_str(), body, kRequestSeconds);
  const std::string address = DownloadAddress(body);
  if (address.empty() || !StartsWithNoCase(address, "https://")) return;
  // The stand-in writes a temporary file and renames it only when the whole
  // body arrived: a failed or partial download leaves no image.
  os::DownloadUrlToFile(address, image);
}

void RunDownloadThread(FirmwareTarget target) {
  std::atomic<bool>& busy = BusyFlag(target);
  if (busy.exchange(true)) return;
  ++g_running;
  std::thread([target, &busy] {
    DownloadFirmware(target);
    busy = false;
    --g_running;
  }).detach();
}

class ServerFirmwareDownload final : public IFirmwareDownload {
 public:
  void StartFirmwareDownload() override {
    RunDownloadThread(FirmwareTarget::kMouse);
    RunDownloadThread(FirmwareTarget::kDongle);
  }
};

IFirmwareDownload& DefaultFirmwareDownload() {
  static ServerFirmwareDownload download;
  return download;
}

os::Seam<IFirmwareDownload> g_firmwareDownload(DefaultFirmwareDownload);

}  // namespace

IFirmwareDownload& GetFirmwareDownload() { return g_firmwareDownload.Get(); }
IFirmwareDownload* InstallFirmwareDownload(IFirmwareDownload* download) {
  return g_firmwareDownload.Install(download);
}

void StartFirmwareDownload() { GetFirmwareDownload().StartFirmwareDownload(); }

const char* FirmwareImageFile(FirmwareTarget target) {
  return target == FirmwareTarget::kMouse ? "Talvex_Mouse_FM.dat" : "Talvex_Dongle_FM.dat";
}

std::string FirmwareRequestUrl(FirmwareTarget target) {
  const std::string request = MakerSecureApiUrl("/api/upgrade");
  if (request.empty()) return {};
  CAppConfig* config = CAppConfig::Instance();
  // The device reports these texts: encoded, they cannot add parameters.
  const std::string productCode = WideToAnsi(AnsiToWide(config->GetMouseType()));
  const std::string version = WideToAnsi(config->GetFirmwareVersion());
  return request + "?planCode=PLAN001&type=" + (target == FirmwareTarget::kMouse ? "MOUSE" : "USB") +
         "&productCode=" + UrlEncode(productCode) + "&num=" + UrlEncode(version);
}

void DownloadMouseFirmwareThread() { DownloadFirmware(FirmwareTarget::kMouse); }
void DownloadDongleFirmwareThread() { DownloadFirmware(FirmwareTarget::kDongle); }

int RunningFirmwareDownloads() { return g_running.load(); }
