// Language lists, product languages and pictures, and the member
// information: requests of the model's interface that the model-info
// document also covers. Nothing in the program calls them yet.
#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

#include "cloud/api_request.h"
#include "cloud/json_rules.h"
#include "cloud/model_config.h"
#include "config/api_hosts.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/clock.h"
#include "os/download.h"
#include "os/file_io.h"
#include "os/paths.h"
#include "os/window_system.h"

namespace {

constexpr int kLanguageListRetries = 3;
constexpr os::Milliseconds kLanguageListRetryPause{1000};
constexpr std::size_t kMaxListFileBytes = 2 * 1024 * 1024;

// One per list; the start of a fetch sets it to 0.
std::atomic<int> g_recognitionRetries{0};
std::atomic<int> g_translationRetries{0};

std::string RequestAppKey() {
  CAppConfig* config = CAppConfig::Instance();
  const std::string productKey = config->m_serverAppKey.Get();
  return productKey.empty() ? config->GetApiAppKey() : productKey;
}

std::wstring TextOf(const Json::Value& object, std::string_view key) {
  return Utf8StringToWide(JsonText(JsonMember(object, key)).value_or(""));
}

// The language objects of "data" in order; an element that is no object is
// left out.
std::vector<LanguageItem> ReadLanguageItems(const Json::Value& reply) {
  std::vector<LanguageItem> items;
  const Json::Value& data = JsonMember(reply, "data");
  if (!data.isArray()) return items;
  for (const Json::Value& element : data) {
    if (!element.isObject()) continue;
    LanguageItem item;
    // A code is a plain code-page text; the names are UTF-8.
    item.code = AnsiToWide(JsonText(JsonMember(element, "code")).value_or(""));
    item.name = TextOf(element, "name");
    item.nameEn = TextOf(element, "nameEn");
    item.nameJp = TextOf(element, "nameJp");
    item.nameTw = TextOf(element, "nameTw");
    items.push_back(std::move(item));
  }
  return items;
}

bool HasElements(const Json::Value& reply) {
  const Json::Value& data = JsonMember(reply, "data");
  return data.isArray() && !data.empty();
}

void PostIfExists(os::WindowHandle window, unsigned message) {
  if (window) os::PostMessageW(window, message, 0, 0);
}

std::filesystem::path ModelFile(const std::string& name) {
  std::error_code error;
  std::filesystem::create_directories(ModelFolder(), error);
  return ModelFolder() / os::PathFromAnsi(name);
}

// The reply and a line feed, written whole or not at all.
void SaveReply(const std::filesystem::path& file, const std::string& reply) {
  os::ReplaceFileAtomically(file, reply + "\n", 0644);
}

}  // namespace

void CModelConfig::FetchRecognitionLanguagesAsync() {
  g_recognitionRetries = 0;
  std::thread([] { CModelConfig::Instance()->FetchRecognitionLanguages(); }).detach();
}

void CModelConfig::FetchTranslationLanguagesAsync() {
  g_translationRetries = 0;
  std::thread([] { CModelConfig::Instance()->FetchTranslationLanguages(); }).detach();
}

void CModelConfig::FetchRecognitionLanguages() { FetchLanguageList(LanguageList::kRecognition); }
void CModelConfig::FetchTranslationLanguages() { FetchLanguageList(LanguageList::kTranslation); }

void CModelConfig::FetchLanguageList(LanguageList list) {
  const bool recognition = list == LanguageList::kRecognition;
  std::atomic<int>& retries = recognition ? g_recognitionRetries : g_translationRetries;
  const std::string_view path = recognition ? "/api/languages" : "/api/transLanguages";
  for (;;) {
    RequestFields query;
    query.Add("appkey", RequestAppKey());
    const std::optional<Json::Value> reply = ParseReplyObject(HttpGet(WithQuery(MakerApiUrl(path), query)));
    std::vector<LanguageItem> items;
    if (reply) items = ReadLanguageItems(*reply);
    if (!items.empty()) {
      {
        os::MutexLock lock(m_mutex);
        (recognition ? m_recognitionLanguages : m_transLanguages) = std::move(items);
      }
      if (recognition) {
        // The main window copies the list on its own thread before the
        // settings window refills from it.
        if (const os::WindowHandle main = FindMainWindow()) os::SendMessageW(main, UM_KEY_CONFIG_RELOAD, 0, 0);
        PostIfExists(FindSettingsWindow(), UM_SET_RECOGNITION_LANGUAGES);
      } else {
        PostIfExists(FindSettingsWindow(), UM_SET_TRANSLATION_LANGUAGES);
        PostIfExists(os::FindWindowW(L"TransWnd", nullptr), UM_LANGUAGES_CHANGED);
        PostIfExists(os::FindWindowW(L"SearchWnd", nullptr), UM_LANGUAGES_CHANGED);
      }
      return;
    }
    if (retries >= kLanguageListRetries) return;
    ++retries;
    os::Sleep(kLanguageListRetryPause);
  }
}

void CModelConfig::FetchProductLanguages(const std::string& productCode, bool fromFile) {
  const std::filesystem::path file = ModelFile("lan.json");
  if (!fromFile) {
    RequestFields query;
    query.Add("productCode", productCode);
    const std::string reply = HttpGet(WithQuery(MakerApiUrl("/api/productLanguage"), query));
    if (!ParseReplyObject(reply)) return;
    SaveReply(file, reply);
  }
  const std::optional<std::string> text = os::ReadRegularFile(file, kMaxListFileBytes);
  if (!text) return;
  const std::optional<Json::Value> document = ParseReplyObject(*text);
  if (!document || !HasElements(*document)) return;
  {
    os::MutexLock lock(m_mutex);
    m_productLanguages = ReadLanguageItems(*document);
  }
  PostIfExists(FindSettingsWindow(), UM_SET_LANGUAGES_LOADED);
}

void CModelConfig::FetchProductImage(const std::string& productCode, const std::string& languageCode, bool fromFile) {
  // The product code names files: one that is no plain file name (it may
  // come from the device) fetches and writes nothing.
  if (!IsPlainFileName(AnsiToWide(productCode) + L"mouse.jpg")) return;
  const std::filesystem::path picture = ModelFile(productCode + "mouse.jpg");
  const std::filesystem::path record = ModelFile(productCode + "pic.json");
  {
    os::MutexLock lock(m_mutex);
    m_imagePath = os::PathToWide(picture);
  }
  // The kept record is not used by anything, so from file there is nothing
  // more to do.
  if (fromFile) return;
  RequestFields query;
  query.Add("productCode", productCode).Add("languageCode", languageCode);
  const std::string reply = HttpGet(WithQuery(MakerApiUrl("/api/productImg"), query));
  const std::optional<Json::Value> document = ParseReplyObject(reply);
  if (!document) return;
  SaveReply(record, reply);
  if (!HasElements(*document)) return;
  const std::string address = JsonText(JsonMember(JsonMember(*document, "data")[0], "img")).value_or("");
  // The address comes from a remote reply: the download takes http and
  // https only and replaces the file only with a whole picture.
  os::DownloadUrlToFile(address, picture);
  PostIfExists(FindMainWindow(), UM_KEY_CONFIG_CHANGED);
}

bool CModelConfig::FetchMemberInfo(const std::wstring& token) {
  RequestFields query;
  query.Add("token", token.empty() ? StoredUserToken() : WideToAnsi(token));
  const std::optional<Json::Value> reply = ParseReplyObject(HttpGet(WithQuery(MakerApiUrl("/api/memberInfo"), query)));
  if (!reply || ReplyInt(*reply, "statusCode") != 200) return false;
  PostIfExists(FindSettingsWindow(), UM_SET_MEMBER_INFO);
  return true;
}
