#include "cloud/model_info_reader.h"

#include <json/json.h>

#include "cloud/json_rules.h"
#include "config/text_helpers.h"
#include "os/json_text.h"

namespace {

// The fourteen language codes of a "names" object, in reading order.
constexpr const char* kNameCodes[] = {"ZH_TW", "EN_US", "VI_VN", "ZH_CN", "JA_JP", "KO_KR", "DE_DE",
                                      "IT_IT", "ES_ES", "HI_IN", "FR_FR", "RU_RU", "ID_ID", "TR_TR"};

// The language keys of a picture object, tried in this order.
constexpr const char* kPictureLanguages[] = {"ZH_CN", "EN_US", "RU_RU", "ID_ID", "ZH_TW", "VI_VN", "KO_KR"};

// Reads values by the lenient rules and remembers whether the document
// turned out malformed; a reader that failed keeps returning defaults.
class LenientReader {
 public:
  bool ok() const { return ok_; }

  static const Json::Value& Member(const Json::Value& object, std::string_view key) {
    return JsonMember(object, key);
  }

  // An object, or null standing for an empty one.
  bool ObjectOrNull(const Json::Value& value) {
    if (value.isNull() || value.isObject()) return true;
    return Fail();
  }

  int Int(const Json::Value& object, std::string_view key) {
    const std::optional<int> value = JsonInt(Member(object, key));
    return value ? *value : FailWith(0);
  }

  // The value as UTF-8 text.
  std::string Utf8(const Json::Value& object, std::string_view key) {
    std::optional<std::string> value = JsonText(Member(object, key));
    return value ? std::move(*value) : FailWith(std::string());
  }

  std::wstring Wide(const Json::Value& object, std::string_view key) {
    return Utf8ToWide(Utf8(object, key).c_str());
  }
  // Code page 936 text for the settings store.
  std::string Narrow(const Json::Value& object, std::string_view key) {
    return WideToAnsi(Wide(object, key));
  }

  // The array under key when it holds at least one element, else null (the
  // section is skipped). Its elements count against the record budget.
  const Json::Value* List(const Json::Value& object, std::string_view key) {
    const Json::Value& value = Member(object, key);
    if (!value.isArray() || value.empty()) return nullptr;
    return Spend(value.size()) ? &value : nullptr;
  }

  bool Spend(std::size_t records) {
    if (records > kMaxModelInfoRecords - records_) return Fail();
    records_ += records;
    return true;
  }

  bool Fail() {
    ok_ = false;
    return false;
  }
  template <typename T>
  T FailWith(T value) {
    ok_ = false;
    return value;
  }

 private:
  bool ok_ = true;
  std::size_t records_ = 0;
};

LanguageNames ReadNames(LenientReader& reader, const Json::Value& object) {
  const Json::Value& names = LenientReader::Member(object, "names");
  LanguageNames result;
  if (!reader.ObjectOrNull(names)) return result;
  for (const char* code : kNameCodes) result[code] = reader.Wide(names, code);
  return result;
}

LanguageItem ReadLanguage(LenientReader& reader, const Json::Value& object) {
  LanguageItem item;
  item.code = reader.Wide(object, "code");
  item.name = reader.Wide(object, "name");
  item.nameTw = reader.Wide(object, "nameTw");
  item.nameEn = reader.Wide(object, "nameEn");
  item.nameJp = reader.Wide(object, "nameJp");
  item.nameVi_vn = reader.Wide(object, "nameVi_vn");
  item.nameIt_it = reader.Wide(object, "nameIt_it");
  item.nameEs_es = reader.Wide(object, "nameEs_es");
  item.nameAr_sa = reader.Wide(object, "nameAr_sa");
  item.nameDe_de = reader.Wide(object, "nameDe_de");
  item.nameKo_kr = reader.Wide(object, "nameKo_kr");
  item.nameHi_in = reader.Wide(object, "nameHi_in");
  item.nameFr_fr = reader.Wide(object, "nameFr_fr");
  item.nameRu_ru = reader.Wide(object, "nameRu_ru");
  item.nameId_id = reader.Wide(object, "nameId_id");
  item.nameTr_tr = reader.Wide(object, "nameTr_tr");
  return item;
}

// The objects of the list under key, read one by one until the first element
// that is not an object; nullopt when there is no such list.
template <typename Record, typename ReadOne>
std::optional<std::vector<Record>> ReadObjects(LenientReader& reader, const Json::Value& data, std::string_view key,
                                               ReadOne readOne) {
  const Json::Value* list = reader.List(data, key);
  if (!list) return std::nullopt;
  std::vector<Record> records;
  for (const Json::Value& element : *list) {
    if (!reader.ObjectOrNull(element)) break;
    records.push_back(readOne(reader, element));
  }
  return records;
}

std::optional<std::vector<LanguageItem>> ReadLanguages(LenientReader& reader, const Json::Value& data,
                                                       std::string_view key) {
  return ReadObjects<LanguageItem>(reader, data, key, ReadLanguage);
}

void ReadCommands(LenientReader& reader, const Json::Value& data, ModelInfoDocument& doc) {
  const Json::Value& cmds = LenientReader::Member(data, "cmds");
  if (cmds.isNull()) return;
  if (!cmds.isArray() || !reader.Spend(cmds.size())) {
    reader.Fail();
    return;
  }
  for (const Json::Value& element : cmds) {
    if (!reader.ObjectOrNull(element)) return;
    CustomCommand command;
    command.id = reader.Int(element, "id");
    command.customName = reader.Wide(element, "customName");
    command.customCmd = reader.Wide(element, "customCmd");
    command.cmdType = reader.Wide(element, "cmdType");
    command.isShow = L"1";
    (command.cmdType == L"phrase" ? doc.phrases : doc.seeds).push_back(std::move(command));
  }
}

std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == ',') {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

void ReadFunctions(LenientReader& reader, const Json::Value& data, ModelInfoDocument& doc) {
  const Json::Value* list = reader.List(data, "functions");
  if (!list) return;
  for (const Json::Value& element : *list) {
    if (!reader.ObjectOrNull(element)) return;
    const std::string name = reader.Utf8(element, "name");
    const std::string code = reader.Utf8(element, "code");
    if (name == "IFlytekChip" && code == "YES") {
      doc.speechChip = true;
    } else if (name == "ReportRate") {
      std::vector<std::string> rates;
      for (const std::string& piece : SplitAtCommas(code))
        rates.push_back(WideToAnsi(Utf8ToWide(piece.c_str())));
      doc.reportRates = std::move(rates);
    }
  }
}

void ReadPictures(LenientReader& reader, const Json::Value& data, ModelInfoDocument& doc) {
  const Json::Value* list = reader.List(data, "images");
  if (!list) return;
  for (const Json::Value& element : *list) {
    if (!reader.ObjectOrNull(element)) return;
    for (const char* language : kPictureLanguages) {
      const Json::Value* sets = reader.List(element, language);
      if (!sets) continue;
      ModelPicture picture;
      picture.language = Utf8ToWide(language);
      for (const Json::Value& set : *sets) {
        if (!reader.ObjectOrNull(set)) return;
        picture.sets.push_back({reader.Utf8(set, "img"), reader.Utf8(set, "thumbImg"),
                                reader.Utf8(set, "pic125"), reader.Utf8(set, "pic150"),
                                reader.Utf8(set, "pic175")});
      }
      doc.pictures.push_back(std::move(picture));
      break;
    }
  }
}

KeyCommand ReadKeyCommand(LenientReader& reader, const Json::Value& object) {
  KeyCommand command;
  command.attr0 = reader.Wide(object, "attr0");
  command.attr1 = reader.Wide(object, "attr1");
  command.attr2 = reader.Wide(object, "attr2");
  command.opName = reader.Wide(object, "opName");
  command.cmdName = reader.Wide(object, "cmdName");
  command.name = reader.Wide(object, "name");
  command.keyName = reader.Wide(object, "keyName");
  command.cmd = reader.Wide(object, "cmd");
  command.id = reader.Int(object, "id");
  command.opId = reader.Int(object, "opId");
  command.edit = reader.Int(object, "edit");
  command.keyId = reader.Int(object, "keyId");
  command.parentId = reader.Int(object, "parentId");
  command.cmdId = reader.Int(object, "cmdId");
  command.productModelId = reader.Int(object, "productModelId");
  command.first = reader.Int(object, "first");
  command.names = ReadNames(reader, object);
  return command;
}

KeyOperation ReadKeyOperation(LenientReader& reader, const Json::Value& object) {
  KeyOperation operation;
  operation.opName = reader.Wide(object, "opName");
  operation.keyName = reader.Wide(object, "keyName");
  operation.name = reader.Wide(object, "name");
  operation.operation = reader.Wide(object, "operation");
  operation.id = reader.Int(object, "id");
  operation.opId = reader.Int(object, "opId");
  operation.edit = reader.Int(object, "edit");
  operation.keyId = reader.Int(object, "keyId");
  operation.parentId = reader.Int(object, "parentId");
  operation.cmdId = reader.Int(object, "cmdId");
  operation.productModelId = reader.Int(object, "productModelId");
  operation.first = reader.Int(object, "first");
  operation.names = ReadNames(reader, object);
  if (auto childs = ReadObjects<KeyCommand>(reader, object, "childs", ReadKeyCommand)) {
    operation.childs = std::move(*childs);
  }
  return operation;
}

KeyInfo ReadKeyInfo(LenientReader& reader, const Json::Value& object) {
  KeyInfo key;
  key.name = reader.Wide(object, "name");
  key.keyName = reader.Wide(object, "keyName");
  key.keyUp = reader.Wide(object, "keyUp");
  key.keyDown = reader.Wide(object, "keyDown");
  key.key = reader.Wide(object, "key");
  key.id = reader.Int(object, "id");
  key.first = reader.Int(object, "first");
  key.opId = reader.Int(object, "opId");
  key.cmdId = reader.Int(object, "cmdId");
  key.productModelId = reader.Int(object, "productModelId");
  key.edit = reader.Int(object, "edit");
  key.keyId = reader.Int(object, "keyId");
  key.names = ReadNames(reader, object);
  if (auto childs = ReadObjects<KeyOperation>(reader, object, "childs", ReadKeyOperation)) {
    key.childs = std::move(*childs);
  }
  return key;
}

void ReadKeyTree(LenientReader& reader, const Json::Value& data, ModelInfoDocument& doc) {
  const Json::Value* list = reader.List(data, "keyInfos");
  if (!list) return;
  for (const Json::Value& element : *list) {
    if (!reader.ObjectOrNull(element)) return;
    doc.product.keyInfos.push_back(ReadKeyInfo(reader, element));
  }
  for (const KeyInfo& key : doc.product.keyInfos) {
    for (const KeyOperation& operation : key.childs) {
      for (const KeyCommand& command : operation.childs) {
        const std::wstring path = key.key + L"|" + operation.operation + L"|" + command.cmd;
        doc.bindings.push_back({path, command.cmd, command.attr0, command.first});
      }
    }
  }
}

void ReadProductValues(LenientReader& reader, const Json::Value& data, ModelInfoDocument& doc) {
  ProductInfo& product = doc.product;
  product.name = reader.Wide(data, "name");
  product.type = reader.Wide(data, "type");
  product.id = reader.Int(data, "id");
  product.first = reader.Int(data, "first");
  product.memberId = reader.Int(data, "memberId");
  product.productId = reader.Int(data, "productId");
  product.productModelId = reader.Int(data, "productModelId");
  product.appkey = reader.Wide(data, "appkey");
  product.region = reader.Wide(data, "region");
  doc.appkey = reader.Narrow(data, "appkey");
  doc.pLevel = reader.Narrow(data, "pLevel");
  doc.lives = reader.Narrow(data, "lives");
  doc.chatIeUrl = reader.Narrow(data, "chatIeUrl");
  doc.chatChromeUrl = reader.Narrow(data, "chatChromeUrl");
}

const Json::CharReaderBuilder& JsonReaderSettings() {
  // Built once: only its const newCharReader is called afterwards.
  static const Json::CharReaderBuilder builder = [] {
    Json::CharReaderBuilder settings;
    settings["collectComments"] = false;
    settings["stackLimit"] = kMaxModelInfoDepth;
    return settings;
  }();
  return builder;
}

bool ParseJson(std::string_view text, Json::Value& root) {
  if (text.size() > kMaxModelInfoBytes) return false;
  return os::ParseJson(text, root, JsonReaderSettings());
}

}  // namespace

bool ReadModelInfo(std::string_view text, ModelInfoDocument& out) {
  Json::Value root;
  if (!ParseJson(text, root) || !root.isObject()) return false;
  LenientReader reader;
  const Json::Value& data = LenientReader::Member(root, "data");
  if (!reader.ObjectOrNull(data)) return false;

  ModelInfoDocument doc;
  ReadProductValues(reader, data, doc);
  doc.languages = ReadLanguages(reader, data, "languages");
  doc.transLanguages = ReadLanguages(reader, data, "transLanguages");
  ReadCommands(reader, data, doc);
  ReadFunctions(reader, data, doc);
  ReadPictures(reader, data, doc);
  ReadKeyTree(reader, data, doc);
  if (!reader.ok()) return false;
  out = std::move(doc);
  return true;
}
