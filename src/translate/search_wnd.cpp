#include "translate/search_wnd.h"

#include <exception>
#include <map>
#include <vector>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/clipboard.h"
#include "os/codepage.h"
#include "os/ini_file.h"
#include "os/input.h"
#include "os/seam.h"
#include "os/window_system.h"
#include "uilib/combo_ui.h"
#include "uilib/edit_ui.h"
#include "uilib/list_ui.h"
#include "uilib/render_engine.h"

namespace {

constexpr const wchar_t* kInProgress = L"Translation in progress...";
constexpr int kWidth = 310;
constexpr int kBaseHeight = 200;
constexpr int kMaxHeight = 500;
constexpr int kSourceWrap = 200;
constexpr int kResultWrap = 310;
constexpr int kEdgeGap = 10;
constexpr int kElementHeight = 34;
constexpr std::size_t kLanguageSectionChars = 2048;

class NoSearchWndNeighbours final : public ISearchWndNeighbours {
 public:
  void HideSearchIcon() override {}
};

ISearchWndNeighbours& TheNoSearchWndNeighbours() {
  static NoSearchWndNeighbours* const none = new NoSearchWndNeighbours();  // never destroyed
  return *none;
}

os::Seam<ISearchWndNeighbours> g_neighbours{TheNoSearchWndNeighbours};

// The display name of a language by UI language.
std::wstring DisplayName(const LanguageItem& item, const std::wstring& uiLanguage) {
  if (uiLanguage == L"ZH_TW") return item.nameTw;
  if (uiLanguage == L"EN_US") return item.nameEn;
  if (uiLanguage == L"JA_JP") return item.nameJp;
  if (uiLanguage == L"VI_VN") return item.nameVi_vn;
  return item.name;
}

int FontSize(CPaintManagerUI& pm) { return pm.GetDefaultFontInfo().iSize; }

}  // namespace

ISearchWndNeighbours& GetSearchWndNeighbours() { return g_neighbours.Get(); }
ISearchWndNeighbours* InstallSearchWndNeighbours(ISearchWndNeighbours* neighbours) {
  return g_neighbours.Install(neighbours);
}

CSearchWnd::CSearchWnd() : m_engine(std::make_unique<TranslateEngine>()) { m_engine->SetCallback(this); }

CSearchWnd::~CSearchWnd() = default;

const CNotifyPump::MessageMap* CSearchWnd::GetMessageMap() const {
  static const MessageMap map{WindowImplBase::GetMessageMap(),
                              {
                                  MapEntry<CSearchWnd>(DUI_MSGTYPE_CLICK, L"", &CSearchWnd::OnClick),
                                  MapEntry<CSearchWnd>(DUI_MSGTYPE_TEXTCHANGED, L"", &CSearchWnd::OnTextChanged),
                                  MapEntry<CSearchWnd>(DUI_MSGTYPE_ITEMSELECT, L"", &CSearchWnd::OnItemSelect),
                              }};
  return &map;
}

void CSearchWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}

LRESULT CSearchWnd::OnSysCommand(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;  // every system command goes to the default handling
  return 0;
}

void CSearchWnd::InitWindow() {
  m_edit = dynamic_cast<CRichEditUI*>(m_pm.FindControl(L"search_edit"));
  m_result = dynamic_cast<CRichEditUI*>(m_pm.FindControl(L"trans_result"));
  m_combo = dynamic_cast<CComboUI*>(m_pm.FindControl(L"getword_trans_combo"));
  m_pm.SetFocus(nullptr);
  FillLanguageCombo();
  Hide();
}

void CSearchWnd::Hide() {
  os::ShowWindow(m_hWnd, os::SW_HIDE);
  GetSearchWndNeighbours().HideSearchIcon();
}

void CSearchWnd::SetPlayState(const std::string& language) {
  CControlUI* play = m_pm.FindControl(L"btn_play");
  if (play == nullptr) return;
  const bool silent = language == "yue" || language == "wyw" || language == "bul" || language == "slo";
  play->SetVisible(!silent);
}

CDuiRect CSearchWnd::Placement(int x, int y, int w, int h, int hMax, int cx, int cy) {
  int left = x;
  if (cx - x < w) {
    left = cx - w - kEdgeGap;
  } else if (x < kEdgeGap) {
    left = 2 * x;
  }
  // Near the bottom the full maximum height goes above the edge, whatever h is.
  const int top = cy - y < h ? cy - hMax : y;
  return CDuiRect(left, top, left + w, top + h);
}

CDuiRect CSearchWnd::ComputePlacement(bool withTranslation) {
  const int fontSize = m_pm.ScaleValue(FontSize(m_pm));
  const int w = m_pm.ScaleValue(kWidth);
  const int hMax = m_pm.ScaleValue(kMaxHeight);
  long text = CRenderEngine::GetTextSize(m_edit != nullptr ? m_edit->GetText().GetData() : L"", fontSize,
                                         m_pm.ScaleValue(kSourceWrap))
                  .cy;
  if (withTranslation) {
    text += CRenderEngine::GetTextSize(m_result != nullptr ? m_result->GetText().GetData() : L"", fontSize,
                                       m_pm.ScaleValue(kResultWrap))
                .cy;
  }
  const int h = std::min(static_cast<int>(m_pm.ScaleValue(kBaseHeight) + text), hMax);
  return Placement(m_x, m_y, w, h, hMax, os::GetScreenWidth(), os::GetScreenHeight());
}

void CSearchWnd::ShowText(os::WindowHandle zOrder, int x, int y, const CDuiString& text) {
  if (m_edit == nullptr || m_result == nullptr) return;
  try {
    m_result->SetText(kInProgress);
    // The previous word's translation is gone: copy and play wait for this one.
    m_translation.clear();
    m_translationBytes.clear();
    m_edit->SetText(text.GetData());
    const CDuiString shown = m_edit->GetText();
    if (!shown.IsEmpty()) m_engine->TranslateOwnServerAsync(shown.str());
    m_sourceText = shown;
    m_x = x;
    m_y = y;
    m_zOrder = zOrder;
    m_editing = false;
    const CDuiRect rc = ComputePlacement(false);
    os::SetWindowPos(m_hWnd, zOrder, static_cast<int>(rc.left), static_cast<int>(rc.top),
                     static_cast<int>(rc.GetWidth()), static_cast<int>(rc.GetHeight()),
                     os::SWP_SHOWWINDOW | os::SWP_FRAMECHANGED);
    m_pm.Invalidate();
  } catch (const std::exception&) {
    // ends silently, as a failed step would
  }
}

bool CSearchWnd::OnTranslateResult(std::string utf8Text) {
  os::SendMessageW(m_hWnd, UM_TRANSLATION_RESULT, reinterpret_cast<WPARAM>(&utf8Text), 0);
  return true;
}

void CSearchWnd::OnTranslationArrived(const std::string& bytes) {
  m_translationBytes = bytes;
  if (bytes.empty() || m_result == nullptr) return;
  try {
    m_translation = Utf8ToWide(bytes.c_str());
    m_result->SetText(m_translation.c_str());
    const CDuiRect rc = ComputePlacement(true);
    os::SetWindowPos(m_hWnd, m_zOrder, static_cast<int>(rc.left), static_cast<int>(rc.top),
                     static_cast<int>(rc.GetWidth()), static_cast<int>(rc.GetHeight()), os::SWP_FRAMECHANGED);
    m_pm.Invalidate();
  } catch (const std::exception&) {
    // ends silently
  }
}

// ---- editing and the target language ------------------------------------------------

void CSearchWnd::OnTextChanged(TNotifyUI& msg) {
  if (msg.pSender != m_edit || m_edit == nullptr || !m_editing) return;
  const CDuiString text = m_edit->GetText();
  if (text.IsEmpty()) {
    if (m_result != nullptr) m_result->SetText(L"");
    return;
  }
  // Each change pushes the next translation back.
  if (text.CompareNoCase(m_sourceText.GetData()) != 0) os::SetTimer(m_hWnd, kEditTimer, kEditDelayMs);
}

void CSearchWnd::OnEditTimeout() {
  if (m_edit == nullptr) return;
  const CDuiString text = m_edit->GetText();
  if (text.IsEmpty() || text.CompareNoCase(m_sourceText.GetData()) == 0) return;
  m_sourceText = text;
  m_engine->BaiduTranslateAsyncW(text.str());
}

void CSearchWnd::OnItemSelect(TNotifyUI& msg) {
  if (msg.pSender != m_combo || m_combo == nullptr) return;
  CControlUI* selected = m_combo->GetItemAt(m_combo->GetCurSel());
  if (selected == nullptr) return;
  CAppConfig::Instance()->SetGetwordTarget(EscapeUnicode(selected->GetName().str()));
  if (m_edit != nullptr && !m_edit->GetText().IsEmpty()) m_engine->TranslateOwnServerAsync(m_edit->GetText().str());
}

void CSearchWnd::FillLanguageCombo() {
  Hide();
  if (m_combo == nullptr) return;
  CAppConfig* config = CAppConfig::Instance();
  const std::wstring uiLanguage = config->GetDisplayLanguage();
  m_combo->RemoveAll();
  auto add = [this](const std::wstring& name, const std::wstring& text, bool resource) {
    auto* element = new CListLabelElementUI();
    element->SetName(name.c_str());
    element->SetResourceText(resource);
    element->SetText(text.c_str());
    element->SetMinHeight(kElementHeight);
    if (!m_combo->Add(element)) delete element;
  };
  const std::vector<LanguageItem> languages = CModelConfig::Instance()->GetTransLanguages();
  if (!languages.empty()) {
    for (const LanguageItem& item : languages) add(item.code, DisplayName(item, uiLanguage), false);
  } else {
    for (const std::string& line :
         os::IniReadSection(config->GetLanguagesIniPath(), "get_translate_lans", kLanguageSectionChars)) {
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      add(AnsiToWide(UnescapeUnicode(line.substr(0, equals))), AnsiToWide(UnescapeUnicode(line.substr(equals + 1))),
          true);
    }
  }
  const CDuiString target(AnsiToWide(UnescapeUnicode(config->GetGetwordTarget())));
  int selected = m_combo->GetCount() > 0 ? 0 : -1;
  for (int i = 0; i < m_combo->GetCount(); ++i) {
    if (m_combo->GetItemAt(i)->GetName().CompareNoCase(target.GetData()) == 0) {
      selected = i;
      break;
    }
  }
  if (selected >= 0) m_combo->SelectItemEx(selected, false);
}

// ---- clicks and messages -------------------------------------------------------------

void CSearchWnd::CopyToClipboard(const std::wstring& text) {
  if (text.empty()) return;
  if (!os::OpenClipboard(nullptr)) return;
  if (os::EmptyClipboard()) os::SetClipboardData(os::CF_UNICODETEXT, os::MakeUnicodeTextBlock(text));
  os::CloseClipboard();
}

void CSearchWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CDuiString name = msg.pSender->GetName();
  if (name.CompareNoCase(L"close_btn") == 0) {
    if (m_edit != nullptr) m_edit->SetReadOnly(true);
    Hide();
    os::KillTimer(m_hWnd, kEditTimer);
  } else if (name.CompareNoCase(L"btn_edit") == 0) {
    if (m_edit != nullptr) m_edit->SetReadOnly(false);
    m_editing = true;
  } else if (name.CompareNoCase(L"btn_copy") == 0) {
    if (m_edit != nullptr) CopyToClipboard(m_edit->GetText().str());
  } else if (name.CompareNoCase(L"btn_copy_trn") == 0) {
    if (m_result != nullptr && !m_result->GetText().IsEmpty()) CopyToClipboard(m_translation);
  } else if (name.CompareNoCase(L"btn_play") == 0) {
    if (!m_translationBytes.empty()) m_engine->SpeakAsync(m_translationBytes);
  }
}

LRESULT CSearchWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  bHandled = false;  // every message also goes to the default handling
  switch (uMsg) {
    case os::WM_LBUTTONDOWN:
    case os::WM_KILLFOCUS:
    case os::WM_NCLBUTTONDOWN:
      GetSearchWndNeighbours().HideSearchIcon();
      break;
    case os::WM_KEYDOWN:
      if (wParam == os::VK_ESCAPE) {
        m_sourceText.Empty();
        if (m_edit != nullptr) m_edit->SetReadOnly(true);
        Hide();
        os::KillTimer(m_hWnd, kEditTimer);
      }
      break;
    case os::WM_TIMER:
      if (wParam == kEditTimer) os::PostMessageW(m_hWnd, UM_SEARCH_WND_TIMEOUT, 0, 0);
      break;
    case UM_SEARCH_WND_TIMEOUT:
      OnEditTimeout();
      break;
    case UM_LANGUAGES_CHANGED:
      FillLanguageCombo();
      break;
    case UM_TRANSLATION_RESULT:
      if (wParam != 0) OnTranslationArrived(*reinterpret_cast<const std::string*>(wParam));
      break;
    default:
      break;
  }
  return 0;
}
