// Feeds arbitrary bytes to the model-info reader and checks what must hold
// for every input: nothing crashes, a read that fails leaves its output as
// it was, a read that succeeds gives a key tree whose bindings and names
// follow the document, and a document that does not read is not committed
// either: the model and the settings stay as they were.
//
// Each input is read once. Documents that read are not committed: the
// model's bindings only grow, so committing them would make every later
// input slower and its outcome depend on the inputs before it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/model_config.h"
#include "cloud/model_info_reader.h"
#include "config/app_config.h"
#include "os/paths.h"
#include "fuzz_input.h"

using fuzzing::Check;

namespace {

// What an earlier load left behind.
constexpr std::string_view kEarlierDocument =
    R"({"status":0,"data":{"name":"earlier","appkey":"k","lives":"1",
  "languages":[{"code":"ZH_CN","name":"普通话"}],"transLanguages":[{"code":"EN_US"}],
  "functions":[{"name":"ReportRate","code":"125,250"}],
  "images":[{"ZH_CN":[{"img":""}]}],
  "keyInfos":[{"key":"voice_key","names":{"EN_US":"Voice"},"childs":[{"operation":"sk","childs":[
    {"cmd":"Action_VI","first":1},{"cmd":"Action_OF","attr0":"/tmp/x"}]}]}]}})";

struct ModelState {
  ProductInfo product;
  std::vector<LanguageItem> languages, transLanguages;
  std::wstring imagePath;
  std::map<std::wstring, std::wstring> imagePaths;
  std::map<std::wstring, CommandBinding> bindings;
  std::string appKey, pLevel, lives, chatIeUrl, chatChromeUrl;
  std::vector<std::string> reportRates;

  static ModelState Take() {
    CModelConfig* model = CModelConfig::Instance();
    CAppConfig* config = CAppConfig::Instance();
    return {model->GetProduct(),          model->GetLanguages(),         model->GetTransLanguages(),
            model->GetImagePath(),        model->GetImagePaths(),        model->GetCommandBindings(),
            config->m_serverAppKey.Get(), config->m_pLevel.Get(),        config->m_lives.Get(),
            config->m_chatIeUrl.Get(),    config->m_chatChromeUrl.Get(), config->m_reportRates.Get()};
  }
  bool operator==(const ModelState&) const = default;
};

// Set once before the first input.
const ModelInfoDocument* earlierDocument = nullptr;
const ModelState* earlierState = nullptr;

void CheckReadDocument(const ModelInfoDocument& doc) {
  std::size_t commands = 0;
  for (const KeyInfo& key : doc.product.keyInfos) {
    Check(key.names.size() == 14);
    for (const KeyOperation& operation : key.childs) {
      Check(operation.names.size() == 14);
      for (const KeyCommand& command : operation.childs) {
        Check(command.names.size() == 14);
        const CommandBinding& binding = doc.bindings.at(commands++);
        Check(binding.path == key.key + L"|" + operation.operation + L"|" + command.cmd);
        Check(binding.cmd == command.cmd && binding.attr0 == command.attr0 && binding.first == command.first);
      }
    }
  }
  Check(commands == doc.bindings.size());
  Check(!doc.languages || !doc.languages->empty());
  Check(!doc.transLanguages || !doc.transLanguages->empty());
  for (const CustomCommand& phrase : doc.phrases) Check(phrase.cmdType == L"phrase");
  for (const ModelPicture& picture : doc.pictures) Check(!picture.sets.empty());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Keep the settings file and "Mouse/" of the loads out of the build tree.
  os::SetProgramFolderForTesting(fuzzing::RunFolder());
  static ModelInfoDocument doc;
  Check(ReadModelInfo(kEarlierDocument, doc));
  earlierDocument = &doc;
  Check(CModelConfig::Instance()->LoadDocument(kEarlierDocument, "50"));
  static const ModelState state = ModelState::Take();
  earlierState = &state;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ModelInfoDocument doc = *earlierDocument;
  if (ReadModelInfo(input, doc)) {
    CheckReadDocument(doc);
    return 0;
  }
  Check(doc == *earlierDocument);
  Check(!CModelConfig::Instance()->LoadDocument(input, "50"));
  Check(ModelState::Take() == *earlierState);
  return 0;
}
