// The local load of the key configuration: the key file, else the shipped
// default file, committed to the model, the settings store, the voice-command
// manager and the windows.
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "messages/window_messages.h"
#include "cloud/model_config.h"
#include "cloud/model_load_neighbours.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "os/paths.h"
#include "os/seam.h"
#include "os/window_system.h"

namespace {

constexpr const wchar_t* kScreenTranslationWindowClass = L"ScrTransWnd";
constexpr const wchar_t* kSearchWindowClass = L"SearchWnd";

// Found through the window system: the shell's own finder lives above this layer.
os::WindowHandle SettingsWindow() { return FindSettingsWindow(); }

// The picture files of one set, in download order: address and file suffix.
struct PictureFile {
  std::string ModelPictureSet::*address;
  const wchar_t* suffix;
};
constexpr PictureFile kPictureFiles[] = {
    {&ModelPictureSet::img, L"@200.jpg"},    {&ModelPictureSet::thumbImg, L".jpg"},
    {&ModelPictureSet::pic125, L"@125.jpg"}, {&ModelPictureSet::pic150, L"@150.jpg"},
    {&ModelPictureSet::pic175, L"@175.jpg"},
};

void CreateModelFolder() {
  std::error_code error;
  std::filesystem::create_directories(ModelFolder(), error);
}

// The path to read a file in "Mouse/" from (the user's copy, else the
// shipped file); none when the name is not a plain name.
std::optional<std::filesystem::path> ModelFile(const std::wstring& name) {
  if (!IsPlainFileName(name)) return std::nullopt;
  return os::ProgramFileForReading(std::filesystem::path("Mouse") / os::PathFromWide(name));
}

// The whole file, or none when it is missing, not a regular file, larger
// than a model-info document may be, or unreadable.
std::optional<std::string> ReadModelFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxModelInfoBytes) return std::nullopt;
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad() || bytes.size() > kMaxModelInfoBytes) return std::nullopt;
  return bytes;
}

void Post(os::WindowHandle window, unsigned message) {
  if (window) os::PostMessageW(window, message, 0, 0);
}

bool IsProductWithLateModelNotice(const std::string& productCode) {
  return productCode == "84" || productCode == "83" || productCode == "88";
}

}  // namespace

void CModelConfig::LoadAsync(bool loadLocalFirst) {
  CAppConfig* config = CAppConfig::Instance();
  const std::string productCode = config->GetMouseType();
  if (productCode == "-1") return;
  if (loadLocalFirst) Load(productCode, WideToAnsi(config->GetDisplayLanguage()), true);
  std::thread([] { CModelConfig::Instance()->LoadFromServer(); }).detach();
}

void CModelConfig::Load(const std::string& productCode, const std::string& languageCode, bool local) {
  if (local) {
    LoadLocal(productCode);
  } else {
    LoadServer(productCode, languageCode);
  }
}

bool CModelConfig::LoadLocal(const std::string& productCode) {
  CreateModelFolder();
  // A key file that cannot be read or is malformed gives way to the default
  // file, so a damaged download never leaves the mouse without actions.
  std::vector<std::filesystem::path> candidates;
  if (auto keyFile = ModelFile(CAppConfig::Instance()->GetSn() + L"key.json")) candidates.push_back(*keyFile);
  const std::wstring product = AnsiToWide(productCode);
  if (!product.empty()) {
    if (auto defaultFile = ModelFile(product + L"defaultkey.json")) candidates.push_back(*defaultFile);
  }
  for (const std::filesystem::path& candidate : candidates) {
    const std::optional<std::string> text = ReadModelFile(candidate);
    if (text && LoadDocument(*text, productCode)) return true;
  }
  return false;
}

bool CModelConfig::LoadDocument(std::string_view text, const std::string& productCode) {
  ModelInfoDocument doc;
  if (!ReadModelInfo(text, doc)) return false;

  CAppConfig* config = CAppConfig::Instance();
  config->m_serverAppKey.Set(doc.appkey);
  config->m_pLevel.Set(doc.pLevel);
  config->m_lives.Set(doc.lives);
  config->m_chatIeUrl.Set(doc.chatIeUrl);
  config->m_chatChromeUrl.Set(doc.chatChromeUrl);
  {
    os::MutexLock lock(m_mutex);
    if (doc.languages) m_languages = std::move(*doc.languages);
    if (doc.transLanguages) m_transLanguages = std::move(*doc.transLanguages);
  }

  // The chip's data leads to the speech-token request once the device answers.
  if (doc.speechChip && config->GetToken().empty()) GetModelLoadNeighbours().RequestSpeechChipData();
  if (doc.reportRates) {
    config->m_reportRateSupported = true;
    config->m_reportRates.Set(std::move(*doc.reportRates));
  }

  if (!doc.pictures.empty()) CommitPictures(doc.pictures, productCode);
  {
    os::MutexLock lock(m_mutex);
    for (CommandBinding& binding : doc.bindings) m_commandBindings[binding.path] = std::move(binding);
  }

  IModelLoadNeighbours& commands = GetModelLoadNeighbours();
  if (!doc.seeds.empty()) commands.SeedCustomCommands(doc.seeds);
  commands.SetPhrases(doc.phrases);

  const os::WindowHandle settings = SettingsWindow();
  const os::WindowHandle screenTranslation = os::FindWindowW(kScreenTranslationWindowClass, nullptr);
  const os::WindowHandle search = os::FindWindowW(kSearchWindowClass, nullptr);

  // A record with keys is committed whether or not the settings window is
  // there to be told: the key actions depend on it.
  const bool hasKeys = !doc.product.keyInfos.empty();
  bool haveLanguages = false;
  bool haveTransLanguages = false;
  {
    os::MutexLock lock(m_mutex);
    if (hasKeys) {
      m_product = std::move(doc.product);
      m_keysProductCode = productCode;
    }
    haveLanguages = !m_languages.empty();
    haveTransLanguages = !m_transLanguages.empty();
  }
  if (hasKeys) Post(settings, UM_SET_MODEL_INFO_LOADED);
  if (haveTransLanguages) {
    Post(settings, UM_SET_TRANSLATION_LANGUAGES);
    Post(screenTranslation, UM_LANGUAGES_CHANGED);
    Post(search, UM_LANGUAGES_CHANGED);
  }
  if (settings && haveLanguages) {
    Post(settings, UM_SET_RECOGNITION_LANGUAGES);
    if (IsProductWithLateModelNotice(config->GetMouseType())) Post(settings, UM_SET_MODEL_INFO_LOADED);
  }

  commands.LoadCustomCommands();
  if (commands.HasCustomCommands() || !doc.phrases.empty()) Post(settings, UM_SET_COMMANDS_CHANGED);

  bool havePictures = false;
  {
    os::MutexLock lock(m_mutex);
    havePictures = !m_imagePaths.empty();
  }
  if (havePictures) Post(SettingsWindow(), UM_SET_KEY_CONFIG_CHANGED);
  return true;
}

void CModelConfig::CommitPictures(const std::vector<ModelPicture>& pictures, const std::string& productCode) {
  CreateModelFolder();
  const std::wstring product = AnsiToWide(productCode);
  if (product.empty()) return;
  for (const ModelPicture& picture : pictures) {
    const std::wstring baseName = product + picture.language;
    if (!IsPlainFileName(baseName + L".jpg")) return;
    const std::filesystem::path base = ModelFolder() / os::PathFromWide(baseName);
    const std::wstring defaultPicture = os::PathToWide(base) + L".jpg";
    {
      os::MutexLock lock(m_mutex);
      if (picture.language == L"ZH_CN") m_imagePath = defaultPicture;
      m_imagePaths.emplace(picture.language, defaultPicture);
    }
    for (const ModelPictureSet& set : picture.sets) {
      for (const PictureFile& file : kPictureFiles) {
        const std::string& address = set.*file.address;
        if (!address.empty()) DownloadPicture(address, os::PathFromWide(os::PathToWide(base) + file.suffix));
      }
    }
  }
}

namespace {

class NoModelLoadNeighbours final : public IModelLoadNeighbours {
 public:
  void SeedCustomCommands(const std::vector<CustomCommand>&) override {}
  void SetPhrases(std::vector<CustomCommand>) override {}
  void LoadCustomCommands() override {}
  bool HasCustomCommands() override { return false; }
  void RequestSpeechChipData() override {}
  void SendDpiLevel(const std::string&) override {}
};

IModelLoadNeighbours& DefaultModelLoadNeighbours() {
  static NoModelLoadNeighbours none;
  return none;
}

os::Seam<IModelLoadNeighbours> g_modelLoadNeighbours(DefaultModelLoadNeighbours);

}  // namespace

IModelLoadNeighbours& GetModelLoadNeighbours() { return g_modelLoadNeighbours.Get(); }
IModelLoadNeighbours* InstallModelLoadNeighbours(IModelLoadNeighbours* neighbours) {
  return g_modelLoadNeighbours.Install(neighbours);
}
