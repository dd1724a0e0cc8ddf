// Progress bars and sliders: a value between a minimum and a maximum.
#pragma once

#include "uilib/label_ui.h"

class CProgressUI : public CLabelUI {
 public:
  const wchar_t* GetClass() const override { return L"ProgressUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
  bool IsHorizontal() const { return m_bHorizontal; }
  void SetHorizontal(bool bHorizontal = true);
  int GetMinValue() const { return m_nMin; }
  void SetMinValue(int nMin);
  int GetMaxValue() const { return m_nMax; }
  void SetMaxValue(int nMax);
  int GetValue() const { return m_nValue; }
  // Clamped into [min, max]; no notification.
  void SetValue(int nValue);
  CDuiString GetForeImage() const { return m_sForeImage; }
  void SetForeImage(const wchar_t* pStrImage);
  void SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) override;

 protected:
  bool m_bHorizontal = true;
  int m_nMin = 0;
  int m_nMax = 100;
  int m_nValue = 0;
  CDuiString m_sForeImage;
};

// The user drags the thumb or clicks the track; releasing the mouse sends
// "valuechanged" when the value changed.
class CSliderUI : public CProgressUI {
 public:
  const wchar_t* GetClass() const override { return L"SliderUI"; }
  void* GetInterface(const wchar_t* pstrName) override;
  unsigned GetControlFlags() const override { return IsEnabled() ? UIFLAG_SETCURSOR : 0; }
  int GetChangeStep() const { return m_nStep; }
  void SetChangeStep(int step) { m_nStep = step > 0 ? step : 1; }
  CDuiSize GetThumbSize() const { return m_szThumb; }
  void SetThumbSize(CDuiSize szXY) { m_szThumb = szXY; }
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) override;

 private:
  int ValueAt(const CDuiPoint& pt) const;

  int m_nStep = 1;
  CDuiSize m_szThumb{10, 10};
  bool m_bDragging = false;
  int m_nValueAtPress = 0;
};
