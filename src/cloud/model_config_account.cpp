// The account calls of the settings window's account page and user.ini.
//
// The values travel in the query string, as the maker's API reads them (the
// password too: it is encrypted on the way over an "https://" host). The
// password is never stored, logged or shown; the token is kept protected.
#include "cloud/api_request.h"
#include "cloud/json_rules.h"
#include "cloud/model_config.h"
#include "config/api_hosts.h"
#include "config/protected_text.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/dialogs.h"
#include "os/ini_file.h"
#include "os/paths.h"

namespace {

constexpr int kSuccess = 200;
constexpr const wchar_t* kUserFile = L"user.ini";
constexpr const wchar_t* kUserSection = L"User";

std::string AccountKind(const std::wstring& account) {
  return account.find(L'@') != std::wstring::npos ? "EMAIL" : "PHONE";
}

// The reply of the request; nothing when it does not parse.
std::optional<Json::Value> PostAccountRequest(CModelConfig& model, std::string_view path, const RequestFields& query) {
  return ParseReplyObject(model.HttpPostForm(WithQuery(MakerApiUrl(path), query), ""));
}

bool Succeeded(const Json::Value& reply) { return ReplyInt(reply, "statusCode") == kSuccess; }

std::wstring DataText(const Json::Value& data, std::string_view key) {
  return Utf8StringToWide(ReplyText(data, key).value_or(""));
}

// Keeps the account of a successful reply, one write per key.
void StoreAccount(const std::wstring& file, const Json::Value& reply) {
  const Json::Value& data = JsonMember(reply, "data");
  os::IniWriteString(file, kUserSection, L"account", DataText(data, "account"));
  os::IniWriteString(file, kUserSection, L"type", DataText(data, "type"));
  const std::string token = WideStringToUtf8(DataText(data, "token"));
  if (token.empty()) {
    os::IniWriteString(file, kUserSection, L"token", L"");
  } else if (const std::optional<std::string> stored = ProtectForStorage(token)) {
    // Without the per-user key the token is not kept: never in the clear.
    os::IniWriteString(file, kUserSection, L"token", AnsiToWide(*stored));
  }
}

}  // namespace

std::wstring CModelConfig::GetUserFilePath(const std::wstring& fileName) {
  return os::PathToWide(os::ProgramFileForWriting(os::PathFromWide(fileName)));
}

bool CModelConfig::RequestVerificationCode(const std::wstring& account) {
  RequestFields query;
  query.Add("account", WideToAnsi(account)).Add("accountType", AccountKind(account)).Add("codeType", "REGISTER");
  const std::optional<Json::Value> reply = PostAccountRequest(*this, "/api/getCode", query);
  if (!reply) return false;
  const std::wstring message = Utf8StringToWide(ReplyText(*reply, "message").value_or(""));
  os::MessageBoxW(FindSettingsWindow(), message, L"验证码", os::MB_OK);
  return Succeeded(*reply);
}

bool CModelConfig::Register(const std::wstring& account, const std::wstring& code, const std::wstring& password) {
  RequestFields query;
  query.Add("account", WideToAnsi(account))
      .Add("code", WideToAnsi(code))
      .Add("password", WideToAnsi(password))
      .Add("type", AccountKind(account));
  const std::optional<Json::Value> reply = PostAccountRequest(*this, "/api/register", query);
  if (!reply || !Succeeded(*reply)) return false;
  StoreAccount(GetUserFilePath(kUserFile), *reply);
  return true;
}

bool CModelConfig::Login(const std::wstring& account, const std::wstring& code, const std::wstring& password) {
  RequestFields query;
  query.Add("account", WideToAnsi(account))
      .Add("code", WideToAnsi(code))
      .Add("password", WideToAnsi(password))
      .Add("openid", "")
      .Add("serialNo", "")
      .Add("unionid", "");
  const std::optional<Json::Value> reply = PostAccountRequest(*this, "/api/login", query);
  if (!reply || !Succeeded(*reply)) return false;
  StoreAccount(GetUserFilePath(kUserFile), *reply);
  return true;
}

// Read back by the member-information request.
std::string StoredUserToken() {
  constexpr std::size_t kStoredChars = 64 * 1024;
  constexpr std::size_t kTokenChars = 2047;
  const std::wstring file = CModelConfig::Instance()->GetUserFilePath(kUserFile);
  const std::string stored = WideToAnsi(os::IniReadString(file, kUserSection, L"token", L"", kStoredChars));
  if (stored.empty()) return stored;
  std::string token = UnprotectStored(stored);
  if (token.size() > kTokenChars) token.resize(kTokenChars);
  return token;
}
