// The frame-animation control of the voice tips ("AniImage" in a layout): it
// paints one frame of an image sequence as its background. An intro plays
// once (13 frames at 50 ms) and then leaves the control on its own
// background image; the loop (39 frames at 30 ms) repeats until stopped.
//
// Threads: like every control, used on the thread that owns its window.
#pragma once

#include <string>

#include "uilib/control_ui.h"

class CAniImageUI : public CControlUI {
 public:
  static constexpr UINT kIntroTimerId = 101;
  static constexpr UINT kLoopTimerId = 102;
  static constexpr UINT kIntroPeriodMs = 50;
  static constexpr UINT kLoopPeriodMs = 30;

  CAniImageUI();

  const wchar_t* GetClass() const override { return L"AniImageUI"; }
  void* GetInterface(const wchar_t* pstrName) override;

  // Resets the loop to the start sequence and, for kinds 1 (say), 2 (search)
  // and 3 (translate), picks that intro; other kinds keep the intro they had.
  void SetAnimation(int kind);
  // Each starts its sequence at frame 0 unless it already plays, stopping
  // the other one.
  void PlayIntro();
  void PlayLoop();
  // Stops both sequences: the control shows its own background image.
  void StopAnimation();

  bool IsIntroPlaying() const { return m_introPlaying; }
  bool IsLoopPlaying() const { return m_loopPlaying; }
  // What PaintBkImage draws now: the image of the current frame, or the
  // control's own background image (empty when it has none).
  CDuiString GetCurrentImage() const;

  void DoEvent(TEventUI& event) override;
  void PaintBkImage(HDC hDC) override;

 private:
  void StopIntro();
  void StopLoop();
  static CDuiString FrameName(const std::wstring& pattern, int frame);

  std::wstring m_loopPattern;
  int m_loopFrameCount = 0;
  int m_loopFrame = 0;
  bool m_loopPlaying = false;
  std::wstring m_introPattern;
  int m_introFrameCount = 0;
  int m_introFrame = 0;
  bool m_introPlaying = false;
};
