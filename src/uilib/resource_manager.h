// The skin's index of named resources (res.xml) and the UI language: text
// ids mapped to the texts of the loaded language file.
//
// Threads: any thread may call; the maps are guarded inside.
#pragma once

#include <map>
#include <mutex>
#include <optional>

#include "os/thread_annotations.h"
#include "uilib/dui_string.h"
#include "uilib/ui_defs.h"

class CResourceManager {
 public:
  static CResourceManager* GetInstance();

  // Loads the index of named resources from a skin file (or XML text when it
  // starts with '<'):
  //   <Resources><Xml id="XML_MAIN" file="main.xml"/><Image id="logo" file="set/logo.png"/></Resources>
  // An id (not a name) or a malformed index gives false and keeps the old index.
  bool LoadResource(STRINGorID xml, const wchar_t* type = nullptr);
  void ResetResourceMap();
  // The file of a named resource; empty when unknown.
  CDuiString GetXmlPath(const wchar_t* pstrId) const;
  CDuiString GetImagePath(const wchar_t* pstrId) const;

  // The name of the UI language ("en", "cn_zh", ...), recorded.
  void SetLanguage(const wchar_t* pstrLanguage);
  CDuiString GetLanguage() const;
  // Loads a language file from the skin (or XML text starting with '<'),
  // replacing the texts of the previous one:
  //   <Language><Text id="id_x" value="..."/></Language>
  // A missing or malformed file gives false and keeps the old texts.
  bool LoadLanguage(const wchar_t* pstrXml);
  void ResetTextMap();
  // Asked for the ids the language file does not hold (not owned; null to clear).
  void SetTextQueryInterface(IQueryControlText* pInterface);

  // The text of an id: the language file's, else the query interface's;
  // nullopt when neither has it.
  std::optional<CDuiString> FindText(const wchar_t* lpstrId, const wchar_t* lpstrType = nullptr) const;
  // FindText, or the empty string.
  CDuiString GetText(const wchar_t* lpstrId, const wchar_t* lpstrType = nullptr) const;
  // Makes every window show the texts of the current language (controls
  // whose text is a text id are updated and repainted).
  void ReloadText();

 private:
  CResourceManager() = default;

  mutable os::Mutex m_mutex;
  std::map<CDuiString, CDuiString> m_xmlFiles GUARDED_BY(m_mutex);
  std::map<CDuiString, CDuiString> m_imageFiles GUARDED_BY(m_mutex);
  std::map<CDuiString, CDuiString> m_texts GUARDED_BY(m_mutex);
  CDuiString m_sLanguage GUARDED_BY(m_mutex);
  IQueryControlText* m_pQuery GUARDED_BY(m_mutex) = nullptr;
};
