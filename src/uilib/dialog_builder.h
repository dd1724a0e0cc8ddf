// Builds a control tree from a layout (XML). The root element is either
// <Window> (window attributes, then <Font>, <Default>, <Style> entries and
// the controls) or a control itself (the row layouts). Controls are named by
// tag ("VerticalLayout", "Button", "Option", ...); other tags go to the
// callback's CreateControl and are skipped, with their children, when it
// returns null.
#pragma once

#include <memory>

#include "uilib/control_ui.h"
#include "uilib/dui_string.h"
#include "uilib/ui_defs.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

class CDialogBuilder {
 public:
  CDialogBuilder();
  ~CDialogBuilder();
  CDialogBuilder(const CDialogBuilder&) = delete;
  CDialogBuilder& operator=(const CDialogBuilder&) = delete;

  // Builds the layout named by xml: XML text when it starts with '<', else
  // an id of res.xml ("XML_MAIN") or a file of the skin ("main.xml"). With
  // a manager, the <Window> attributes apply to it and the controls join
  // it; with a parent (a container) the tree is added to it. Null when the
  // layout is missing or malformed, or holds no control.
  CControlUI* Create(STRINGorID xml, const wchar_t* type = nullptr, IDialogBuilderCallback* pCallback = nullptr,
                     CPaintManagerUI* pManager = nullptr, CControlUI* pParent = nullptr);
  // Builds another tree from the layout the last Create loaded.
  CControlUI* Create(IDialogBuilderCallback* pCallback = nullptr, CPaintManagerUI* pManager = nullptr,
                     CControlUI* pParent = nullptr);
  // Why the last Create failed or what it skipped; empty when all went well.
  CDuiString GetLastErrorMessage() const { return m_sError; }

  // A control of the library by its layout tag; null for other tags.
  static CControlUI* CreateBuiltinControl(const wchar_t* pstrClass);

 private:
  // Deeper layouts are refused, against unbounded recursion on hostile input.
  static constexpr int kMaxDepth = 200;

  void ApplyWindowEntries(const tinyxml2::XMLElement* window, CPaintManagerUI* pManager);
  CControlUI* ParseChildren(const tinyxml2::XMLElement* node, CControlUI* pParent, CPaintManagerUI* pManager,
                            int depth);
  CControlUI* ParseControl(const tinyxml2::XMLElement* element, CControlUI* pParent, CPaintManagerUI* pManager,
                           int depth);

  std::unique_ptr<tinyxml2::XMLDocument> m_doc;
  bool m_bLoaded = false;
  IDialogBuilderCallback* m_pCallback = nullptr;
  CDuiString m_sError;
};
