// The model-info document (the key file "Mouse/<serial>key.json", the
// shipped "Mouse/<product code>defaultkey.json" or the server's reply) and
// its reader: what one document says, read by the lenient rules, with no
// effect on the program until the model commits it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/custom_command.h"

// Display names per narrow language code ("ZH_CN", "EN_US", ...).
using LanguageNames = std::map<std::string, std::wstring>;

// One language of a language list.
struct LanguageItem {
  std::wstring code;  // the code the speech or translation service uses
  std::wstring name;
  std::wstring nameTw;
  std::wstring nameEn;
  std::wstring nameJp;
  std::wstring nameVi_vn;
  std::wstring nameIt_it;
  std::wstring nameEs_es;
  std::wstring nameAr_sa;
  std::wstring nameDe_de;
  std::wstring nameKo_kr;
  std::wstring nameHi_in;
  std::wstring nameFr_fr;
  std::wstring nameRu_ru;
  std::wstring nameId_id;
  std::wstring nameTr_tr;

  // The display name in the UI language ([display_language] dlanguage, or
  // the language given), as it stands, empty or not (localized_names.cpp).
  std::wstring GetLocalizedName() const;
  std::wstring GetLocalizedName(const std::wstring& uiLanguage) const;

  bool operator==(const LanguageItem&) const = default;
};

// One command that can be assigned to a key and press kind; first == 1 marks
// the assigned one.
struct KeyCommand {
  int id = 0;
  int opId = 0;
  int keyId = 0;
  int parentId = 0;
  int cmdId = 0;
  int edit = 0;
  int first = 0;
  int productModelId = 0;
  std::wstring opName;
  std::wstring cmdName;
  std::wstring name;
  std::wstring keyName;
  std::wstring cmd;    // the action name
  std::wstring attr0;  // the action's parameter
  std::wstring attr1;
  std::wstring attr2;
  LanguageNames names;

  // names' text of the UI language when the record type shows that language
  // and the text is not empty, else name (localized_names.cpp).
  std::wstring GetLocalizedName() const;

  bool operator==(const KeyCommand&) const = default;
};

// One press kind of a key.
struct KeyOperation {
  int id = 0;
  int opId = 0;
  int edit = 0;
  int keyId = 0;
  int parentId = 0;
  int cmdId = 0;
  int productModelId = 0;
  int first = 0;
  std::wstring opName;
  std::wstring keyName;
  std::wstring name;
  std::wstring operation;  // "sk", "lk" or "dk"
  std::vector<KeyCommand> childs;
  LanguageNames names;

  // names' text of the UI language when the record type shows that language
  // and the text is not empty, else name (localized_names.cpp).
  std::wstring GetLocalizedName() const;

  bool operator==(const KeyOperation&) const = default;
};

// One mouse key.
struct KeyInfo {
  int id = 0;
  int edit = 0;
  int first = 0;
  int productModelId = 0;
  int cmdId = 0;
  int keyId = 0;
  int opId = 0;
  std::wstring name;
  std::wstring keyName;
  std::wstring keyUp;
  std::wstring keyDown;
  std::wstring key;  // "voice_key", "search_key", ...
  std::vector<KeyOperation> childs;
  LanguageNames names;

  // names' text of the UI language when the record type shows that language
  // and the text is not empty, else name (localized_names.cpp).
  std::wstring GetLocalizedName() const;

  bool operator==(const KeyInfo&) const = default;
};

// The product record with its key tree.
struct ProductInfo {
  int id = 0;
  int first = 0;
  int memberId = 0;
  int productId = 0;
  int productModelId = 0;
  std::wstring name;
  std::wstring type;
  std::wstring appkey;
  std::wstring region;
  std::vector<KeyInfo> keyInfos;

  bool operator==(const ProductInfo&) const = default;
};

// The assignment of one command of the key tree, keyed by its path
// key + "|" + operation + "|" + cmd (case as in the document).
struct CommandBinding {
  std::wstring path;
  std::wstring cmd;
  std::wstring attr0;
  int first = 0;

  bool operator==(const CommandBinding&) const = default;
};

// The addresses of one picture set (UTF-8).
struct ModelPictureSet {
  std::string img;       // 200 %
  std::string thumbImg;  // 100 %
  std::string pic125;
  std::string pic150;
  std::string pic175;

  bool operator==(const ModelPictureSet&) const = default;
};

// The picture sets of one picture object, under the first language key that
// holds any.
struct ModelPicture {
  std::wstring language;  // "ZH_CN", "EN_US", ...
  std::vector<ModelPictureSet> sets;

  bool operator==(const ModelPicture&) const = default;
};

// Everything one model-info document says, read by the lenient rules.
struct ModelInfoDocument {
  ProductInfo product;
  // Narrow (code page 936) values for the settings store.
  std::string appkey;
  std::string pLevel;
  std::string lives;
  std::string chatIeUrl;
  std::string chatChromeUrl;
  // Set only when the document holds a non-empty array.
  std::optional<std::vector<LanguageItem>> languages;
  std::optional<std::vector<LanguageItem>> transLanguages;
  std::vector<CustomCommand> phrases;                   // "cmds" whose cmdType is "phrase"
  std::vector<CustomCommand> seeds;                     // the other "cmds"
  bool speechChip = false;                              // function "IFlytekChip" with code "YES"
  std::optional<std::vector<std::string>> reportRates;  // the last "ReportRate" function
  std::vector<ModelPicture> pictures;
  std::vector<CommandBinding> bindings;  // one per command of the key tree, in document order

  bool operator==(const ModelInfoDocument&) const = default;
};

// Bounds that keep a hostile document from exhausting memory or stack; a
// document beyond them is malformed.
inline constexpr std::size_t kMaxModelInfoBytes = 2 * 1024 * 1024;
inline constexpr std::size_t kMaxModelInfoRecords = 20000;  // list elements of all kinds together
inline constexpr int kMaxModelInfoDepth = 64;

// Reads a model-info document (UTF-8 JSON, comments allowed). Returns false
// and leaves out untouched when the text does not parse or the document is
// malformed: a root or "data" that is not an object, a value of a kind the
// reading rules do not cover (text for an integer, an integer beyond 32 bits,
// an array or object for text, a list element that is not an object, "names"
// not an object, "cmds" not an array) or a document beyond the bounds above.
bool ReadModelInfo(std::string_view text, ModelInfoDocument& out);
