// The server side of the key configuration: the model request, the accepted
// reply kept as the key file, the refresh (also the one after a key reset),
// the default-file reload and the product-picture downloads.
#include <filesystem>
#include <system_error>

#include "cloud/api_request.h"
#include "cloud/model_config.h"
#include "config/api_hosts.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/download.h"
#include "os/file_io.h"
#include "os/paths.h"
#include "os/window_system.h"

namespace {

// The key file as the system's text mode writes it: the reply and a line
// feed, each line feed as CR LF.
std::string KeyFileBytes(const std::string& reply) {
  std::string bytes;
  bytes.reserve(reply.size() + reply.size() / 16 + 2);
  for (const char c : reply + "\n") {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

constexpr std::string_view kModelInfoPath = "/api/getModelInfo.json";

RequestFields ModelRequestQuery(const std::string& productCode, const std::string& languageCode,
                                const std::string& sno) {
  RequestFields query;
  query.Add("productCode", productCode).Add("languageCode", languageCode).Add("sno", sno);
  return query;
}

std::string ModelRequestUrl(const std::string& productCode, const std::string& languageCode, const std::string& sno) {
  return WithQuery(MakerModelApiUrl(kModelInfoPath), ModelRequestQuery(productCode, languageCode, sno));
}

void SaveKeyFile(const std::wstring& serial, const std::string& reply) {
  const std::wstring name = serial + L"key.json";
  if (!IsPlainFileName(name)) return;
  // Whole or not at all: a failed write keeps the previous key file.
  os::ReplaceFileAtomically(ModelFolder() / os::PathFromWide(name), KeyFileBytes(reply), 0644);
}

void ClearNames(std::vector<KeyInfo>& keys) {
  for (KeyInfo& key : keys) {
    key.names.clear();
    for (KeyOperation& operation : key.childs) {
      operation.names.clear();
      for (KeyCommand& command : operation.childs) command.names.clear();
    }
  }
}

}  // namespace

bool IsAcceptedModelReply(std::string_view reply) {
  const std::optional<Json::Value> root = ParseReplyObject(reply);
  if (!root) return false;
  const std::optional<int> status = ReplyInt(*root, "status");
  if (!status || *status == -1) return false;
  ModelInfoDocument doc;
  return ReadModelInfo(reply, doc) && !doc.product.keyInfos.empty();
}

void CModelConfig::LoadFromServer() {
  CAppConfig* config = CAppConfig::Instance();
  Load(config->GetMouseType(), WideToAnsi(config->GetDisplayLanguage()), false);
}

std::optional<std::string> CModelConfig::FetchAndSaveModelInfo(const std::string& productCode,
                                                               const std::string& languageCode,
                                                               const std::wstring& serial) {
  std::string reply = HttpGet(ModelRequestUrl(productCode, languageCode, WideToAnsi(serial)));
  if (!IsAcceptedModelReply(reply)) return std::nullopt;
  SaveKeyFile(serial, reply);
  return reply;
}

void CModelConfig::LoadServer(const std::string& productCode, const std::string& languageCode) {
  CAppConfig* config = CAppConfig::Instance();
  const std::wstring serial = config->GetSn();
  std::error_code error;
  std::filesystem::create_directories(ModelFolder(), error);
  if (serial.empty() || config->GetMouseType() == "-1") return;
  if (!FetchAndSaveModelInfo(productCode, languageCode, serial)) return;
  // A model that has keys meets the saved file at its next local load.
  if (!HasKeys()) Load(productCode, languageCode, true);
}

void CModelConfig::RefreshFromServer() {
  CAppConfig* config = CAppConfig::Instance();
  const std::string languageCode = WideToAnsi(config->GetDisplayLanguage());
  const std::wstring serial = config->GetSn();
  const std::string productCode = config->GetMouseType();
  std::error_code error;
  std::filesystem::create_directories(ModelFolder(), error);
  if (serial.empty() || productCode == "-1") return;
  if (FetchAndSaveModelInfo(productCode, languageCode, serial)) Load(productCode, languageCode, true);
}

void CModelConfig::RefreshAfterKeyReset() {
  CAppConfig* config = CAppConfig::Instance();
  const std::string languageCode = WideToAnsi(config->GetDisplayLanguage());
  const std::string productCode = config->GetMouseType();
  const std::wstring serial = config->GetSn();
  if (serial.empty() || productCode == "-1") return;
  // Unlike the model loads, the refresh always asks the test host and keeps
  // any reply whose status is not -1, keys or none.
  const std::string reply = HttpGet(
      WithQuery(MakerApiUrl(kModelInfoPath), ModelRequestQuery(productCode, languageCode, WideToAnsi(serial))));
  std::error_code error;
  std::filesystem::create_directories(ModelFolder(), error);
  const std::optional<Json::Value> root = ParseReplyObject(reply);
  if (!root) return;
  const std::optional<int> status = ReplyInt(*root, "status");
  if (!status || *status == -1) return;
  if (!IsPlainFileName(serial + L"key.json")) return;
  SaveKeyFile(serial, reply);
  Load(productCode, languageCode, true);
}

void CModelConfig::LoadDefaultKeys(const std::string& productCode, const std::string&, bool read) {
  std::error_code error;
  std::filesystem::create_directories(ModelFolder(), error);
  if (!read) return;
  const std::wstring name = AnsiToWide(productCode) + L"defaultkey.json";
  if (productCode.empty() || !IsPlainFileName(name)) return;
  const std::optional<std::string> text = os::ReadRegularFile(
      os::ProgramFileForReading(std::filesystem::path("Mouse") / os::PathFromWide(name)), kMaxModelInfoBytes);
  ModelInfoDocument doc;
  if (!text || !ReadModelInfo(*text, doc)) return;
  ProductInfo product = std::move(doc.product);
  product.appkey.clear();
  product.region.clear();
  ClearNames(product.keyInfos);
  const bool hasKeys = !product.keyInfos.empty();
  {
    os::MutexLock lock(m_mutex);
    m_product = std::move(product);
    m_keysProductCode = productCode;
  }
  const os::WindowHandle settings = FindSettingsWindow();
  if (settings && hasKeys) os::PostMessageW(settings, UM_SET_MODEL_INFO_LOADED, 0, 0);
}

void CModelConfig::DownloadPicture(const std::string& url, const std::filesystem::path& file) {
  // The address comes from a remote reply: the download takes http and
  // https only and replaces the file only with a whole picture.
  os::DownloadUrlToFile(url, file);
}
