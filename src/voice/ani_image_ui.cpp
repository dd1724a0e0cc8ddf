#include "voice/ani_image_ui.h"

#include <cstdio>
#include <cwchar>

#include "uilib/paint_manager.h"

namespace {

constexpr const wchar_t* kLoopPattern = L"ani/start/start_%05d.png";
constexpr int kLoopFrames = 39;
constexpr int kIntroFrames = 13;

// The intro of a kind; null for a kind that has none.
const wchar_t* IntroPatternOf(int kind) {
  switch (kind) {
    case 1: return L"ani/say/say_%05d.png";
    case 2: return L"ani/search/search_%05d.png";
    case 3: return L"ani/trans/trans_%05d.png";
    default: return nullptr;
  }
}

}  // namespace

CAniImageUI::CAniImageUI() : m_loopPattern(kLoopPattern), m_loopFrameCount(kLoopFrames), m_introFrameCount(kIntroFrames) {}

void* CAniImageUI::GetInterface(const wchar_t* pstrName) {
  if (pstrName != nullptr && std::wcscmp(pstrName, L"AniImage") == 0) return this;
  return CControlUI::GetInterface(pstrName);
}

void CAniImageUI::SetAnimation(int kind) {
  m_loopPattern = kLoopPattern;
  m_loopFrameCount = kLoopFrames;
  m_loopFrame = 0;
  m_introFrame = 0;
  if (const wchar_t* intro = IntroPatternOf(kind)) {
    m_introPattern = intro;
    m_introFrameCount = kIntroFrames;
  }
}

void CAniImageUI::PlayIntro() {
  if (m_introPlaying) return;
  StopLoop();
  m_introFrame = 0;
  m_introPlaying = true;
  if (m_pManager != nullptr) m_pManager->SetTimer(this, kIntroTimerId, kIntroPeriodMs);
  Invalidate();
}

void CAniImageUI::PlayLoop() {
  if (m_loopPlaying) return;
  StopIntro();
  m_loopFrame = 0;
  m_loopPlaying = true;
  if (m_pManager != nullptr) m_pManager->SetTimer(this, kLoopTimerId, kLoopPeriodMs);
  Invalidate();
}

void CAniImageUI::StopAnimation() {
  StopIntro();
  StopLoop();
  Invalidate();
}

void CAniImageUI::StopIntro() {
  if (m_pManager != nullptr) m_pManager->KillTimer(this, kIntroTimerId);
  m_introFrame = 0;
  m_introPlaying = false;
}

void CAniImageUI::StopLoop() {
  if (m_pManager != nullptr) m_pManager->KillTimer(this, kLoopTimerId);
  m_loopFrame = 0;
  m_loopPlaying = false;
}

CDuiString CAniImageUI::FrameName(const std::wstring& pattern, int frame) {
  wchar_t name[260] = {};
  // The patterns are this control's own, each with one %05d.
  if (std::swprintf(name, sizeof(name) / sizeof(name[0]), pattern.c_str(), frame) < 0) return CDuiString();
  return CDuiString(name);
}

CDuiString CAniImageUI::GetCurrentImage() const {
  if (m_introPlaying && !m_introPattern.empty()) return FrameName(m_introPattern, m_introFrame);
  if (m_loopPlaying && !m_loopPattern.empty()) return FrameName(m_loopPattern, m_loopFrame);
  return m_sBkImage;
}

void CAniImageUI::DoEvent(TEventUI& event) {
  if (event.Type != UIEVENT_TIMER || (event.wParam != kIntroTimerId && event.wParam != kLoopTimerId)) {
    CControlUI::DoEvent(event);
    return;
  }
  if (event.wParam == kLoopTimerId) {
    m_loopFrame = m_loopFrame + 1 < m_loopFrameCount ? m_loopFrame + 1 : 0;
  } else if (++m_introFrame >= m_introFrameCount) {
    StopIntro();  // the loop does not follow: it starts with the first result
  }
  Invalidate();
}

void CAniImageUI::PaintBkImage(HDC hDC) {
  const CDuiString image = GetCurrentImage();
  if (!image.IsEmpty()) DrawImage(hDC, image.GetData());
}
