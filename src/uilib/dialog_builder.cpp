#include "uilib/dialog_builder.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "os/codepage.h"
#include "uilib/combo_ui.h"
#include "uilib/container_ui.h"
#include "uilib/draw_info.h"
#include "uilib/edit_ui.h"
#include "uilib/label_ui.h"
#include "uilib/list_ui.h"
#include "uilib/paint_manager.h"
#include "uilib/resource_manager.h"
#include "uilib/slider_ui.h"

namespace {

std::wstring Wide(const char* text) { return text != nullptr ? os::DecodeUtf8(text) : std::wstring(); }

bool IsWindowEntry(const char* name) {
  return std::strcmp(name, "Font") == 0 || std::strcmp(name, "Default") == 0 || std::strcmp(name, "Style") == 0 ||
         std::strcmp(name, "Image") == 0;
}

void ApplyWindowAttribute(CPaintManagerUI& pm, const std::wstring& name, const std::wstring& value) {
  const wchar_t* v = value.c_str();
  if (name == L"size") {
    const CDuiSize size = ParseSize(v).value_or(CDuiSize());
    pm.SetInitSize(static_cast<int>(size.cx), static_cast<int>(size.cy));
  } else if (name == L"sizebox") {
    pm.SetSizeBox(ParseRect(v).value_or(CDuiRect()));
  } else if (name == L"caption") {
    pm.SetCaptionRect(ParseRect(v).value_or(CDuiRect()));
  } else if (name == L"roundcorner") {
    const CDuiSize size = ParseSize(v).value_or(CDuiSize());
    pm.SetRoundCorner(static_cast<int>(size.cx), static_cast<int>(size.cy));
  } else if (name == L"mininfo") {
    const CDuiSize size = ParseSize(v).value_or(CDuiSize());
    pm.SetMinInfo(static_cast<int>(size.cx), static_cast<int>(size.cy));
  } else if (name == L"maxinfo") {
    const CDuiSize size = ParseSize(v).value_or(CDuiSize());
    pm.SetMaxInfo(static_cast<int>(size.cx), static_cast<int>(size.cy));
  } else if (name == L"opacity" || name == L"alpha") {
    const long alpha = ParseLong(v).value_or(255);
    pm.SetOpacity(static_cast<std::uint8_t>(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha)));
  } else if (name == L"layeredopacity") {
    const long alpha = ParseLong(v).value_or(255);
    pm.SetLayeredOpacity(static_cast<std::uint8_t>(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha)));
  } else if (name == L"layered" || name == L"bktrans") {
    pm.SetLayered(ParseBool(v));
  } else {
    pm.SetWindowAttribute(name.c_str(), v);
  }
}

}  // namespace

CDialogBuilder::CDialogBuilder() : m_doc(std::make_unique<tinyxml2::XMLDocument>()) {}

CDialogBuilder::~CDialogBuilder() = default;

CControlUI* CDialogBuilder::CreateBuiltinControl(const wchar_t* pstrClass) {
  const std::wstring tag = pstrClass != nullptr ? pstrClass : L"";
  if (tag == L"Control") return new CControlUI;
  if (tag == L"Container") return new CContainerUI;
  if (tag == L"VerticalLayout") return new CVerticalLayoutUI;
  if (tag == L"HorizontalLayout") return new CHorizontalLayoutUI;
  if (tag == L"TabLayout") return new CTabLayoutUI;
  if (tag == L"Label") return new CLabelUI;
  if (tag == L"Text") return new CTextUI;
  if (tag == L"Button") return new CButtonUI;
  if (tag == L"Option") return new COptionUI;
  if (tag == L"CheckBox") return new CCheckBoxUI;
  if (tag == L"Edit") return new CEditUI;
  if (tag == L"RichEdit") return new CRichEditUI;
  if (tag == L"Combo") return new CComboUI;
  if (tag == L"List") return new CListUI;
  if (tag == L"ListHeader") return new CListHeaderUI;
  if (tag == L"ListHeaderItem") return new CListHeaderItemUI;
  if (tag == L"ListLabelElement") return new CListLabelElementUI;
  if (tag == L"ListTextElement") return new CListTextElementUI;
  if (tag == L"ListContainerElement") return new CListContainerElementUI;
  if (tag == L"Progress") return new CProgressUI;
  if (tag == L"Slider") return new CSliderUI;
  return nullptr;
}

CControlUI* CDialogBuilder::Create(STRINGorID xml, const wchar_t*, IDialogBuilderCallback* pCallback,
                                   CPaintManagerUI* pManager, CControlUI* pParent) {
  m_bLoaded = false;
  m_sError.Empty();
  m_doc->Clear();
  std::optional<std::string> bytes;
  if (xml.IsId()) {
    m_sError = L"layouts are loaded by name, not by resource id";
    return nullptr;
  }
  const CDuiString source(xml.m_lpstr);
  if (source.Left(1) == L"<") {
    bytes = os::EncodeUtf8(source.str());
  } else {
    const CDuiString mapped = CResourceManager::GetInstance()->GetXmlPath(source.GetData());
    bytes = CPaintManagerUI::LoadSkinFile(mapped.IsEmpty() ? source : mapped);
  }
  if (!bytes) {
    m_sError = CDuiString(L"layout not found: ") + source;
    return nullptr;
  }
  if (m_doc->Parse(bytes->data(), bytes->size()) != tinyxml2::XML_SUCCESS || m_doc->RootElement() == nullptr) {
    m_sError = CDuiString(L"malformed layout: ") + source + L": " + CDuiString(Wide(m_doc->ErrorStr()));
    m_doc->Clear();
    return nullptr;
  }
  m_bLoaded = true;
  return Create(pCallback, pManager, pParent);
}

CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager,
                                   CControlUI* pParent) {
  if (!m_bLoaded) return nullptr;
  m_pCallback = pCallback;
  const tinyxml2::XMLElement* root = m_doc->RootElement();
  CControlUI* result = nullptr;
  if (std::strcmp(root->Name(), "Window") == 0) {
    if (pManager != nullptr) ApplyWindowEntries(root, pManager);
    result = ParseChildren(root, pParent, pManager, 0);
  } else {
    result = ParseControl(root, pParent, pManager, 0);
  }
  if (result == nullptr && m_sError.IsEmpty()) m_sError = L"the layout holds no control";
  return result;
}

void CDialogBuilder::ApplyWindowEntries(const tinyxml2::XMLElement* window, CPaintManagerUI* pManager) {
  for (const tinyxml2::XMLAttribute* a = window->FirstAttribute(); a != nullptr; a = a->Next()) {
    ApplyWindowAttribute(*pManager, Wide(a->Name()), Wide(a->Value()));
  }
  for (const tinyxml2::XMLElement* e = window->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    const bool shared = e->BoolAttribute("shared", false);
    if (std::strcmp(e->Name(), "Font") == 0) {
      const int id = e->IntAttribute("id", -1);
      const std::wstring name = Wide(e->Attribute("name"));
      const int size = e->IntAttribute("size", 12);
      const bool bold = e->BoolAttribute("bold", false);
      const bool underline = e->BoolAttribute("underline", false);
      const bool italic = e->BoolAttribute("italic", false);
      if (id >= 0) pManager->AddFont(id, name.c_str(), size, bold, underline, italic, shared);
      if (e->BoolAttribute("default", false)) pManager->SetDefaultFont(name.c_str(), size, bold, underline, italic);
    } else if (std::strcmp(e->Name(), "Default") == 0) {
      pManager->AddDefaultAttributeList(Wide(e->Attribute("name")).c_str(), Wide(e->Attribute("value")).c_str(),
                                        shared);
    } else if (std::strcmp(e->Name(), "Style") == 0) {
      pManager->AddStyle(Wide(e->Attribute("name")).c_str(), Wide(e->Attribute("value")).c_str(), shared);
    }
  }
}

CControlUI* CDialogBuilder::ParseChildren(const tinyxml2::XMLElement* node, CControlUI* pParent,
                                          CPaintManagerUI* pManager, int depth) {
  CControlUI* first = nullptr;
  for (const tinyxml2::XMLElement* e = node->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    if (depth == 0 && IsWindowEntry(e->Name())) continue;
    CControlUI* control = ParseControl(e, pParent, pManager, depth);
    if (first == nullptr) first = control;
    // Without a parent only the first top-level control is kept.
    if (pParent == nullptr && first != nullptr) break;
  }
  return first;
}

CControlUI* CDialogBuilder::ParseControl(const tinyxml2::XMLElement* element, CControlUI* pParent,
                                         CPaintManagerUI* pManager, int depth) {
  if (depth >= kMaxDepth) {
    m_sError = L"layout nested too deeply";
    return nullptr;
  }
  const std::wstring tag = Wide(element->Name());
  CControlUI* control = CreateBuiltinControl(tag.c_str());
  if (control == nullptr && m_pCallback != nullptr) control = m_pCallback->CreateControl(tag.c_str());
  if (control == nullptr) {
    m_sError = CDuiString(L"unknown control skipped: ") + CDuiString(tag);
    return nullptr;
  }
  // The manager first, so "style" attributes find the window's styles.
  if (pManager != nullptr) control->SetManager(pManager, nullptr, false);
  if (element->FirstChildElement() != nullptr && control->GetInterface(L"IContainer") != nullptr) {
    ParseChildren(element, control, pManager, depth + 1);
  }
  if (pManager != nullptr) {
    if (const wchar_t* defaults = pManager->GetDefaultAttributeList(tag.c_str())) control->ApplyAttributeList(defaults);
  }
  for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
    control->SetAttribute(Wide(a->Name()).c_str(), Wide(a->Value()).c_str());
  }
  if (pParent != nullptr) {
    auto* container = static_cast<IContainerUI*>(pParent->GetInterface(L"IContainer"));
    if (container == nullptr || !container->Add(control)) {
      delete control;
      return nullptr;
    }
  }
  return control;
}
