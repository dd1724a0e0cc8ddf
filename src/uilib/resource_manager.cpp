#include "uilib/resource_manager.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "os/codepage.h"
#include "uilib/container_ui.h"
#include "uilib/paint_manager.h"

namespace {

CDuiString Attr(const tinyxml2::XMLElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value != nullptr ? CDuiString(os::DecodeUtf8(value)) : CDuiString();
}

// XML text itself, or the bytes of a skin file.
std::optional<std::string> XmlSource(const wchar_t* pstrXml) {
  if (pstrXml == nullptr || *pstrXml == L'\0') return std::nullopt;
  if (*pstrXml == L'<') return os::EncodeUtf8(pstrXml);
  return CPaintManagerUI::LoadSkinFile(CDuiString(pstrXml));
}

bool ParseDocument(tinyxml2::XMLDocument& doc, const std::optional<std::string>& bytes) {
  return bytes && doc.Parse(bytes->data(), bytes->size()) == tinyxml2::XML_SUCCESS && doc.RootElement() != nullptr;
}

}  // namespace

CResourceManager* CResourceManager::GetInstance() {
  static CResourceManager instance;
  return &instance;
}

bool CResourceManager::LoadResource(STRINGorID xml, const wchar_t*) {
  if (xml.IsId()) return false;  // resources of the module are not used on this platform
  tinyxml2::XMLDocument doc;
  if (!ParseDocument(doc, XmlSource(xml.m_lpstr))) return false;
  std::map<CDuiString, CDuiString> xmlFiles;
  std::map<CDuiString, CDuiString> imageFiles;
  for (const tinyxml2::XMLElement* item = doc.RootElement()->FirstChildElement(); item != nullptr;
       item = item->NextSiblingElement()) {
    const CDuiString id = Attr(item, "id");
    const CDuiString file = Attr(item, "file");
    if (id.IsEmpty() || file.IsEmpty()) continue;
    if (std::strcmp(item->Name(), "Xml") == 0) xmlFiles[id] = file;
    if (std::strcmp(item->Name(), "Image") == 0) imageFiles[id] = file;
  }
  os::MutexLock lock(m_mutex);
  m_xmlFiles = std::move(xmlFiles);
  m_imageFiles = std::move(imageFiles);
  return true;
}

void CResourceManager::ResetResourceMap() {
  os::MutexLock lock(m_mutex);
  m_xmlFiles.clear();
  m_imageFiles.clear();
}

CDuiString CResourceManager::GetXmlPath(const wchar_t* pstrId) const {
  os::MutexLock lock(m_mutex);
  const auto it = m_xmlFiles.find(CDuiString(pstrId));
  return it == m_xmlFiles.end() ? CDuiString() : it->second;
}

CDuiString CResourceManager::GetImagePath(const wchar_t* pstrId) const {
  os::MutexLock lock(m_mutex);
  const auto it = m_imageFiles.find(CDuiString(pstrId));
  return it == m_imageFiles.end() ? CDuiString() : it->second;
}

void CResourceManager::SetLanguage(const wchar_t* pstrLanguage) {
  os::MutexLock lock(m_mutex);
  m_sLanguage = pstrLanguage;
}

CDuiString CResourceManager::GetLanguage() const {
  os::MutexLock lock(m_mutex);
  return m_sLanguage;
}

bool CResourceManager::LoadLanguage(const wchar_t* pstrXml) {
  tinyxml2::XMLDocument doc;
  if (!ParseDocument(doc, XmlSource(pstrXml))) return false;
  std::map<CDuiString, CDuiString> texts;
  for (const tinyxml2::XMLElement* item = doc.RootElement()->FirstChildElement("Text"); item != nullptr;
       item = item->NextSiblingElement("Text")) {
    const CDuiString id = Attr(item, "id");
    if (!id.IsEmpty()) texts[id] = Attr(item, "value");
  }
  os::MutexLock lock(m_mutex);
  m_texts = std::move(texts);
  return true;
}

void CResourceManager::ResetTextMap() {
  os::MutexLock lock(m_mutex);
  m_texts.clear();
}

void CResourceManager::SetTextQueryInterface(IQueryControlText* pInterface) {
  os::MutexLock lock(m_mutex);
  m_pQuery = pInterface;
}

std::optional<CDuiString> CResourceManager::FindText(const wchar_t* lpstrId, const wchar_t* lpstrType) const {
  if (lpstrId == nullptr || *lpstrId == L'\0') return std::nullopt;
  IQueryControlText* query = nullptr;
  {
    os::MutexLock lock(m_mutex);
    const auto it = m_texts.find(CDuiString(lpstrId));
    if (it != m_texts.end()) return it->second;
    query = m_pQuery;
  }
  // Asked outside the lock: the answer may itself look texts up.
  const wchar_t* answer = query != nullptr ? query->QueryControlText(lpstrId, lpstrType) : nullptr;
  if (answer == nullptr) return std::nullopt;
  return CDuiString(answer);
}

CDuiString CResourceManager::GetText(const wchar_t* lpstrId, const wchar_t* lpstrType) const {
  return FindText(lpstrId, lpstrType).value_or(CDuiString());
}

void CResourceManager::ReloadText() {
  // Controls look their texts up when asked, so showing the new language is
  // a matter of repainting those whose text is a text id.
  CPaintManagerUI::ForEachPaintManager([](CPaintManagerUI& manager) {
    CControlUI* root = manager.GetRoot();
    if (root == nullptr) return;
    root->FindControl(
        [](CControlUI* control) -> CControlUI* {
          if (control->IsResourceText()) control->NeedUpdate();
          return nullptr;
        },
        UIFIND_ALL);
  });
}
