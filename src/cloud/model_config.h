// The key configuration of the connected mouse: its product record with the
// key tree, the language lists, the product pictures and the command
// bindings, filled from the model-info document (see model_info_reader.h).
//
// Locking: CModelConfig::m_mutex guards every member of the model. Readers
// get copies taken under it; it is never held while a file is read or
// written, a device command is sent or a window message is posted.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/model_info_reader.h"
#include "os/thread_annotations.h"

// Whether a model-info reply is kept as the key file: it parses, its
// "status" is an integer other than -1 (or absent), "data" holds "keyInfos"
// as a non-empty array, and the document reads as a whole (a reply the
// local load would refuse never replaces a good key file).
bool IsAcceptedModelReply(std::string_view reply);

// True when the name can be a file name inside "Mouse/": not empty, no "/",
// "\", ".." and no control character. Names built from device-reported
// texts (serial number, product code) are checked before any file is opened.
bool IsPlainFileName(std::wstring_view name);

class CModelConfig {
 public:
  // The one model of the process, created empty on the first call (safe from
  // several threads at once), never freed.
  static CModelConfig* Instance();

  CModelConfig(const CModelConfig&) = delete;
  CModelConfig& operator=(const CModelConfig&) = delete;

  // ---- loading --------------------------------------------------------------
  // For the current product (no load for mouse type "-1"): with
  // loadLocalFirst, the local load on the calling thread; then a detached
  // worker runs LoadFromServer.
  void LoadAsync(bool loadLocalFirst);
  // local: parse the key file (else the default file of the product code)
  // and commit it; otherwise fetch and save the key file (server branch).
  void Load(const std::string& productCode, const std::string& languageCode, bool local);
  // The server branch on the worker thread of LoadAsync.
  void LoadFromServer();
  // Fetch, save and reload at once on the calling thread.
  void RefreshFromServer();
  // read: the product record and key tree (no names, no bindings) of the
  // product's default file replace the model's; otherwise only "Mouse/" is
  // made. languageCode is not used.
  void LoadDefaultKeys(const std::string& productCode, const std::string& languageCode, bool read);
  // Reads the document and commits it as the local load does (settings,
  // model, command manager, windows); false, with nothing changed, when it
  // is malformed. productCode names the product pictures.
  bool LoadDocument(std::string_view text, const std::string& productCode);

  // ---- queries ----------------------------------------------------------------
  // The binding of the lower-cased path, else the path's section of
  // "Mouse/<serial>mouse.ini" (keys "cmdType" and "cmdValue"). True only for
  // a binding.
  bool GetCommandConfig(const std::wstring& path, std::wstring& command, std::wstring& value);
  // The attr0 of the first command cmd under "key|operation"; false, param
  // unchanged, when there is none or the path has no "|".
  bool GetCommandParam(const std::wstring& path, const std::wstring& cmd, std::wstring& param);
  // The assigned command of a key and press kind: in document order the first
  // command with first == 1 under every press kind equal to kind of every key
  // equal to key (exact comparisons). None when there is none.
  std::optional<KeyCommand> GetAssignedCommand(const std::wstring& key, const std::wstring& kind);

  // ---- key actions (cloud/key_action_executor.cpp: the effects are the
  // executor's of cloud/key_action_executor.h) --------------------------------
  // The action name assigned to the key and press kind, empty when none. With
  // no key configuration loaded it first has the device polled again (timer
  // 110 restarted with 1000 ms).
  std::wstring GetKeyAction(std::wstring key, std::wstring kind);
  // Runs the assigned action on the calling thread; nothing for no action or
  // a name outside the vocabulary.
  void ExecuteKeyAction(std::wstring key, std::wstring kind);
  // The repeat delete of a held delete key: a Backspace key-down every period
  // on the main window's own repeat-delete timer; Stop sends the one key-up.
  void StartRepeatDelete(int periodMs);
  void StopRepeatDelete();

  // Copies of the members.
  ProductInfo GetProduct();
  std::vector<KeyInfo> GetKeyInfos();
  bool HasKeys();
  // Keys loaded for this product code: a configuration loaded before the
  // device's own type was read is another product's.
  bool HasKeysFor(const std::string& productCode);
  std::vector<LanguageItem> GetLanguages();
  std::vector<LanguageItem> GetTransLanguages();
  std::vector<LanguageItem> GetRecognitionLanguages();
  std::vector<LanguageItem> GetProductLanguages();
  std::wstring GetImagePath();
  std::map<std::wstring, std::wstring> GetImagePaths();
  // The picture path of a UI language; empty (and nothing added) without one.
  std::wstring GetImagePathFor(const std::wstring& language);
  std::map<std::wstring, CommandBinding> GetCommandBindings();

  // ---- changes by other parts -------------------------------------------------
  // The device readers drop the key list and the language list when they
  // open a new device.
  void ClearKeysAndLanguages();
  // The main window's language reload: the language list becomes a copy of
  // the recognition languages.
  void CopyRecognitionLanguagesToLanguages();

  // ---- HTTP helpers (cloud/http_helpers.cpp) -----------------------------------
  // One blocking transfer each on a handle of its own (any thread may call
  // them at once); the reply body as text, empty or partial when the
  // transfer failed. An empty address sends nothing. GET and the form POST
  // give up after 3 s, connection included, and follow no redirect; the JSON
  // POST has no time-outs and follows redirects.
  std::string HttpGet(const std::string& url);
  // An empty body is a POST with content length 0. A completed transfer to
  // an address containing "resetCustomerKey" runs RefreshAfterKeyReset
  // before the call returns.
  std::string HttpPostForm(const std::string& url, const std::string& body);
  // With "Content-Type: application/json". A completed transfer whose reply
  // is an object with a "token" of more than 2 characters stores it with
  // CAppConfig::SetToken.
  std::string HttpPostJson(const std::string& url, const std::string& body);
  // The JSON POST without the "token" rule; true when the transfer completed.
  bool HttpPostJsonNoTokenRule(const std::string& url, const std::string& body, std::string& reply);
  // The write callback of every transfer: appends size * count bytes to the
  // std::string at target; a missing data or target aborts the transfer.
  static std::size_t CurlWriteToString(char* data, std::size_t size, std::size_t count, void* target);
  // The model fetch after the server reset the key assignments; runs on the
  // reset's worker thread.
  void RefreshAfterKeyReset();

  // ---- key assignment on the server (cloud/model_config_keys.cpp) -----------
  // Marks cmd as the assigned command of the path's press kind ("key|kind";
  // every other command of that press kind loses "first"), sends the
  // assignment on a detached thread, and records it in the bindings and in
  // "Mouse/<serial>mouse.ini". A command the press kind does not offer still
  // clears "first" there and is recorded. Returns true.
  bool AddCustomerKey(const std::wstring& path, const std::wstring& cmd, const std::wstring& attr0);
  // Asks the server on a detached thread to restore the product's default
  // assignments (RefreshAfterKeyReset follows once it answered), stores and
  // sends resolution level "3" and tells the settings window. Returns true.
  bool ResetCustomerKeysAsync();

  // ---- account (cloud/model_config_account.cpp) -------------------------------
  // Blocking requests on the calling thread. The verification code shows the
  // server's message in a box owned by the settings window; register and
  // login keep the account in user.ini [User] (the token protected, never
  // the password). True for a reply with "statusCode" 200.
  bool RequestVerificationCode(const std::wstring& account);
  bool Register(const std::wstring& account, const std::wstring& code, const std::wstring& password);
  bool Login(const std::wstring& account, const std::wstring& code, const std::wstring& password);
  // The file beside the executable (the user's copy where the program folder
  // cannot be written).
  std::wstring GetUserFilePath(const std::wstring& fileName);

  // ---- lists, pictures and member information (cloud/model_config_lists.cpp)
  // Set the list's retry counter to 0 and fetch on a detached thread.
  void FetchRecognitionLanguagesAsync();
  void FetchTranslationLanguagesAsync();
  // Up to four attempts, 1 s apart, until the reply holds a language; then
  // the list is replaced and the windows are told.
  void FetchRecognitionLanguages();
  void FetchTranslationLanguages();
  // The product's languages, through "Mouse/lan.json" (fetched first unless
  // fromFile).
  void FetchProductLanguages(const std::string& productCode, bool fromFile);
  // The product picture "Mouse/<code>mouse.jpg" from the first picture of
  // the reply, kept as "Mouse/<code>pic.json".
  void FetchProductImage(const std::string& productCode, const std::string& languageCode, bool fromFile);
  // An empty token means the one in user.ini.
  bool FetchMemberInfo(const std::wstring& token);

  // ---- requests -------------------------------------------------------------
  // Requests the speech-service token for the device's speech chip on a
  // detached thread (from [device] device_sn, authData and the time last sent
  // to the device) and stores a usable reply with CAppConfig::SetToken. The
  // device readers pass an empty text and ignore the result.
  bool RequestSpeechTokenAsync(const std::string& text);
  // Asks the AI-search partner for a key for the spoken phrase (UTF-8) on a
  // detached thread of its own (RequestAiSearchKey); returns true at once.
  bool StartAiSearch(const std::string& utf8Phrase);
  // The AI search's thread work: posts the body to the partner's certificate
  // endpoint; with a key of more than 2 characters opens the configured
  // engine's prefix followed by the key, otherwise the "baidu" search of the
  // phrase. A failed transfer or a reply that does not parse opens nothing.
  void RequestAiSearchKey(const std::string& url, const std::string& body, const std::string& utf8Phrase);

 private:
  CModelConfig() = default;
  ~CModelConfig() = default;

  bool LoadLocal(const std::string& productCode);
  void LoadServer(const std::string& productCode, const std::string& languageCode);
  // The accepted model-info reply for the product, saved as the key file of
  // the serial; none when nothing was accepted.
  std::optional<std::string> FetchAndSaveModelInfo(const std::string& productCode, const std::string& languageCode,
                                                   const std::wstring& serial);
  void CommitPictures(const std::vector<ModelPicture>& pictures, const std::string& productCode);
  int ProductId();
  enum class LanguageList { kRecognition, kTranslation };
  void FetchLanguageList(LanguageList list);
  // Marks the assignment in the product tree; the matched command's ids, or
  // none when the press kind does not offer the command.
  std::optional<KeyCommand> MarkAssigned(const std::wstring& key, const std::wstring& kind, const std::wstring& cmd,
                                         const std::wstring& attr0);
  // Downloads one product picture, replacing the file; the result is ignored.
  static void DownloadPicture(const std::string& url, const std::filesystem::path& file);

  os::Mutex m_mutex;
  std::wstring m_imagePath GUARDED_BY(m_mutex);
  std::vector<LanguageItem> m_productLanguages GUARDED_BY(m_mutex);
  ProductInfo m_product GUARDED_BY(m_mutex);
  // The product code m_product's keys were loaded for.
  std::string m_keysProductCode GUARDED_BY(m_mutex);
  std::vector<LanguageItem> m_languages GUARDED_BY(m_mutex);
  std::vector<LanguageItem> m_transLanguages GUARDED_BY(m_mutex);
  std::map<std::wstring, std::wstring> m_imagePaths GUARDED_BY(m_mutex);  // entries are never replaced or removed
  std::vector<LanguageItem> m_recognitionLanguages GUARDED_BY(m_mutex);
  std::map<std::wstring, CommandBinding> m_commandBindings GUARDED_BY(m_mutex);  // only grows
};

// The folder "Mouse" the program writes its key files and pictures to:
// beside the executable, or the user's copy of it (os::ProgramFileForWriting).
std::filesystem::path ModelFolder();

// Writes "cmdType" and "cmdValue" under the section of the local choice
// file "Mouse/<serial>mouse.ini" (the folder made first). A value the file
// cannot hold (several lines) leaves "cmdValue" empty rather than beside an
// older command. Nothing is written for a serial that makes no plain file
// name; false then.
bool WriteLocalKeyChoice(const std::wstring& section, const std::wstring& cmd, const std::wstring& attr0);

// The token kept in user.ini [User], its protection undone; empty when none.
std::string StoredUserToken();

// The JSON body of the speech-token request: the chip's authentication data
// ("checksum"), the time last sent to the device ("curtime", a number), the
// chip's serial ("deviceId") and the product id the service issued.
std::string BuildSpeechTokenRequest();
// The JSON body of the AI-search request: the partner's access code, the
// device serial, the phrase and "timestampEx", the time in milliseconds plus
// 100 s as a string of digits.
std::string BuildAiSearchRequest(const std::string& utf8Phrase);
// The clock's time as decimal milliseconds since 1970-01-01 UTC.
std::string GetTimestampMs();
