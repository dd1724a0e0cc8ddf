#include "translate/scr_trans_wnd.h"

#include <algorithm>
#include <vector>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/clipboard.h"
#include "os/ini_file.h"
#include "os/input.h"
#include "os/window_system.h"
#include "translate/language_names.h"
#include "uilib/combo_ui.h"
#include "uilib/edit_ui.h"
#include "uilib/list_ui.h"

namespace {

constexpr int kWidth = 310;
constexpr int kBaseHeight = 200;
constexpr int kMaxHeight = 500;
constexpr int kWrapWidth = 212;
constexpr std::size_t kSectionBufferChars = 2048;

void SetControlText(CControlUI* control, const wchar_t* text) {
  if (control != nullptr) control->SetText(text);
}

CDuiString ControlText(const CControlUI* control) { return control != nullptr ? control->GetText() : CDuiString(); }

}  // namespace

CScrTransWnd::CScrTransWnd() : m_engine(std::make_unique<TranslateEngine>()) { m_engine->SetCallback(this); }

CScrTransWnd::~CScrTransWnd() {
  // The window is gone by now, so a worker's send fails at once; the engine
  // waits only for a delivery already under way.
  m_engine.reset();
}

void CScrTransWnd::OnFinalMessage(HWND hWnd) {
  m_window = nullptr;
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}

void CScrTransWnd::InitWindow() {
  m_window = m_hWnd;
  m_pm.SetFocus(nullptr);
  FillLanguageCombo();
}

CRichEditUI* CScrTransWnd::SearchEdit() const {
  CControlUI* control = m_pm.FindControl(L"search_edit");
  return control != nullptr ? static_cast<CRichEditUI*>(control->GetInterface(L"RichEdit")) : nullptr;
}

CRichEditUI* CScrTransWnd::TransResult() const {
  CControlUI* control = m_pm.FindControl(L"trans_result");
  return control != nullptr ? static_cast<CRichEditUI*>(control->GetInterface(L"RichEdit")) : nullptr;
}

CComboUI* CScrTransWnd::LanguageCombo() const {
  CControlUI* control = m_pm.FindControl(L"trans_langs_combo");
  return control != nullptr ? static_cast<CComboUI*>(control->GetInterface(L"Combo")) : nullptr;
}

const CNotifyPump::MessageMap* CScrTransWnd::GetMessageMap() const {
  static const MessageMap map{WindowImplBase::GetMessageMap(),
                              {
                                  MapEntry<CScrTransWnd>(DUI_MSGTYPE_CLICK, L"", &CScrTransWnd::OnClick),
                                  MapEntry<CScrTransWnd>(DUI_MSGTYPE_TEXTCHANGED, L"", &CScrTransWnd::OnTextChanged),
                                  MapEntry<CScrTransWnd>(DUI_MSGTYPE_ITEMSELECT, L"", &CScrTransWnd::OnItemSelect),
                              }};
  return &map;
}

// ---- the language combo ----------------------------------------------------------

void CScrTransWnd::FillLanguageCombo() {
  CComboUI* combo = LanguageCombo();
  if (combo == nullptr) return;
  CAppConfig* config = CAppConfig::Instance();
  const std::wstring uiLanguage = config->GetDisplayLanguage();
  combo->RemoveAll();
  const std::vector<LanguageItem> languages = CModelConfig::Instance()->GetTransLanguages();
  if (!languages.empty()) {
    for (const LanguageItem& item : languages) {
      combo->Add(NewLanguageElement(item.code, LanguageDisplayName(item, uiLanguage)));
    }
  } else if (const std::string engine = config->GetTranslateEngine(); engine == "baidu" || engine == "google") {
    for (const std::string& line : os::IniReadSection(config->GetLanguagesIniPath(), "translate_lans", kSectionBufferChars)) {
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      CListLabelElementUI* element = NewLanguageElement(AnsiToWide(UnescapeUnicode(line.substr(0, equals))),
                                                        AnsiToWide(UnescapeUnicode(line.substr(equals + 1))));
      // The value names a text of the language file.
      element->SetResourceText(true);
      combo->Add(element);
    }
  }
  SelectTargetLanguage(true);
}

void CScrTransWnd::SelectTargetLanguage(bool fallBackToFirst) {
  CComboUI* combo = LanguageCombo();
  if (combo == nullptr || combo->GetCount() == 0) return;
  const std::wstring target = AnsiToWide(CAppConfig::Instance()->GetScreenTargetLan());
  for (int i = 0; i < combo->GetCount(); ++i) {
    if (combo->GetItemAt(i)->GetName().CompareNoCase(target.c_str()) == 0) {
      // Filling is silent: the pick handler is the user's choice only.
      combo->SelectItemEx(i, false);
      return;
    }
  }
  if (fallBackToFirst) combo->SelectItemEx(0, false);
}

// ---- showing and translating -----------------------------------------------------

void CScrTransWnd::ShowResult(HWND, int x, int y, const CDuiString& text) {
  SelectTargetLanguage(false);
  SetControlText(SearchEdit(), text.GetData());
  SetControlText(TransResult(), L"");
  if ((x == 0 || y == 0) && !os::IsWindowVisible(m_hWnd)) CenterWindow();

  auto textHeight = [this](const CRichEditUI* edit) {
    return edit != nullptr ? edit->CalcTextSize(m_pm.ScaleValue(kWrapWidth)).cy : 0L;
  };
  const long wanted = m_pm.ScaleValue(kBaseHeight) + textHeight(SearchEdit()) + textHeight(TransResult());
  const int height = static_cast<int>(std::min<long>(wanted, m_pm.ScaleValue(kMaxHeight)));
  // Placed at the top, sized and shown where it is: x and y only chose the
  // centring above.
  os::SetWindowPos(m_hWnd, os::HWND_TOP, 0, 0, m_pm.ScaleValue(kWidth), height,
                   os::SWP_NOMOVE | os::SWP_SHOWWINDOW);
  m_pm.Invalidate();

  if (m_kind != kKindRecognising && text.CompareNoCase(kNoRecognitionResult) != 0) {
    SetControlText(TransResult(), kTranslationInProgress);
    m_sourceText = text;
    Translate();
  }
}

void CScrTransWnd::Translate() {
  m_editing = true;
  if (m_kind == kKindRecognising) return;
  const CDuiString text = ControlText(SearchEdit());
  if (text.IsEmpty()) return;
  m_sourceText = text;
  m_engine->TranslateOwnServerAsync(text.str());
}

void CScrTransWnd::HideAndReset() {
  m_kind = kKindIdle;
  m_editing = false;
  SetControlText(TransResult(), L"");
  ShowWindow(false);
}

void CScrTransWnd::SetSearchEditable() {
  if (CRichEditUI* edit = SearchEdit()) edit->SetReadOnly(false);
  m_editing = true;
}

bool CScrTransWnd::OnTranslateResult(std::string utf8Text) {
  os::SendMessageW(m_window.load(), UM_TRANSLATION_RESULT, reinterpret_cast<os::Wparam>(&utf8Text), 0);
  return true;
}

// ---- notifications and messages --------------------------------------------------

void CScrTransWnd::OnTextChanged(TNotifyUI& msg) {
  if (msg.pSender == nullptr || msg.pSender->GetName().CompareNoCase(L"search_edit") != 0) return;
  if (!m_editing || m_kind == kKindRecognising) return;
  try {
    const CDuiString text = ControlText(SearchEdit());
    if (text.IsEmpty()) {
      SetControlText(TransResult(), L"");
    } else if (text.CompareNoCase(m_sourceText.GetData()) != 0) {
      Translate();
    }
  } catch (...) {
    // A failed edit leaves the shown translation as it is.
  }
}

void CScrTransWnd::OnItemSelect(TNotifyUI& msg) {
  if (msg.pSender == nullptr || msg.pSender->GetName().CompareNoCase(L"trans_langs_combo") != 0) return;
  SetSearchEditable();
  CComboUI* combo = LanguageCombo();
  if (combo == nullptr || combo->GetCurSel() < 0) return;
  const CDuiString code = combo->GetItemAt(combo->GetCurSel())->GetName();
  CAppConfig::Instance()->SetScreenTargetLan(EscapeUnicode(code.str()));
  // The edited text as it stands, in the new language; the last source is
  // kept, so the case-only rule still compares against it.
  if (const CDuiString text = ControlText(SearchEdit()); !text.IsEmpty()) m_engine->TranslateOwnServerAsync(text.str());
}

void CScrTransWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CDuiString name = msg.pSender->GetName();
  if (name.CompareNoCase(L"close_btn") == 0) {
    HideAndReset();
  } else if (name.CompareNoCase(L"btn_original_copy") == 0) {
    CopyTextToClipboard(ControlText(SearchEdit()));
  } else if (name.CompareNoCase(L"btn_translation_copy") == 0) {
    CopyTextToClipboard(ControlText(TransResult()));
  }
  // "btn_translation_play" has no action.
}

void CScrTransWnd::CopyTextToClipboard(const CDuiString& text) {
  if (text.IsEmpty()) return;
  if (!os::OpenClipboard(nullptr)) return;
  if (os::EmptyClipboard()) os::SetClipboardData(os::CF_UNICODETEXT, os::MakeUnicodeTextBlock(text.str()));
  os::CloseClipboard();
}

LRESULT CScrTransWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  // Every message also goes on to the default handling.
  bHandled = false;
  switch (uMsg) {
    case UM_LANGUAGES_CHANGED:
      FillLanguageCombo();
      break;
    case os::WM_KEYDOWN:
      if (wParam == os::VK_ESCAPE) {
        HideAndReset();
      } else if (wParam == os::VK_SPACE || wParam == os::VK_PAUSE) {
        // The session counts as ended (the voice tip hides).
        PostParamBlock(os::FindWindowW(kMainWindowClass, nullptr), UM_DEVICE_STATE, 0);
      }
      break;
    case os::WM_LBUTTONUP:
      SetSearchEditable();
      break;
    case UM_TRANSLATION_RESULT:
      if (wParam != 0) {
        const std::wstring text = Utf8StringToWide(*reinterpret_cast<const std::string*>(wParam));
        SetControlText(TransResult(), text.c_str());
      }
      break;
    default:
      break;
  }
  return 0;
}
