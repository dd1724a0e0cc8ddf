#include "uilib/slider_ui.h"

#include <algorithm>
#include <cwchar>

#include "uilib/draw_info.h"

namespace {

bool Is(const wchar_t* a, const wchar_t* b) { return a != nullptr && std::wcscmp(a, b) == 0; }

}  // namespace

void* CProgressUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"Progress")) return static_cast<CProgressUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}

void CProgressUI::SetHorizontal(bool bHorizontal) {
  m_bHorizontal = bHorizontal;
  Invalidate();
}

void CProgressUI::SetMinValue(int nMin) {
  m_nMin = nMin;
  if (m_nMax < m_nMin) m_nMax = m_nMin;
  SetValue(m_nValue);
}

void CProgressUI::SetMaxValue(int nMax) {
  m_nMax = nMax;
  if (m_nMin > m_nMax) m_nMin = m_nMax;
  SetValue(m_nValue);
}

void CProgressUI::SetValue(int nValue) {
  const int value = std::clamp(nValue, m_nMin, m_nMax);
  if (value == m_nValue) return;
  m_nValue = value;
  Invalidate();
}

void CProgressUI::SetForeImage(const wchar_t* pStrImage) {
  m_sForeImage = pStrImage;
  Invalidate();
}

void CProgressUI::SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) {
  const wchar_t* v = pstrValue != nullptr ? pstrValue : L"";
  if (Is(pstrName, L"min")) {
    SetMinValue(static_cast<int>(ParseLong(v).value_or(0)));
  } else if (Is(pstrName, L"max")) {
    SetMaxValue(static_cast<int>(ParseLong(v).value_or(100)));
  } else if (Is(pstrName, L"value")) {
    SetValue(static_cast<int>(ParseLong(v).value_or(0)));
  } else if (Is(pstrName, L"hor")) {
    SetHorizontal(ParseBool(v));
  } else if (Is(pstrName, L"foreimage")) {
    SetForeImage(v);
  } else {
    CLabelUI::SetAttribute(pstrName, pstrValue);
  }
}

void* CSliderUI::GetInterface(const wchar_t* pstrName) {
  if (Is(pstrName, L"Slider")) return static_cast<CSliderUI*>(this);
  return CProgressUI::GetInterface(pstrName);
}

int CSliderUI::ValueAt(const CDuiPoint& pt) const {
  const long length = m_bHorizontal ? m_rcItem.GetWidth() - m_szThumb.cx : m_rcItem.GetHeight() - m_szThumb.cy;
  if (length <= 0) return m_nValue;
  const long offset = m_bHorizontal ? pt.x - m_rcItem.left - m_szThumb.cx / 2
                                    : m_rcItem.bottom - pt.y - m_szThumb.cy / 2;
  const long clamped = std::clamp(offset, 0L, length);
  const long range = static_cast<long>(m_nMax) - m_nMin;
  long value = m_nMin + (clamped * range + length / 2) / length;
  value = m_nMin + (value - m_nMin) / m_nStep * m_nStep;
  return static_cast<int>(value);
}

void CSliderUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (IsEnabled()) {
        m_bDragging = true;
        m_nValueAtPress = m_nValue;
        SetValue(ValueAt(event.ptMouse));
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_bDragging) SetValue(ValueAt(event.ptMouse));
      return;
    case UIEVENT_BUTTONUP:
      if (m_bDragging) {
        m_bDragging = false;
        SetValue(ValueAt(event.ptMouse));
        if (m_nValue != m_nValueAtPress) SendNotify(DUI_MSGTYPE_VALUECHANGED);
      }
      return;
    case UIEVENT_SCROLLWHEEL: {
      if (!IsEnabled()) return;
      const int before = m_nValue;
      // The wheel's delta is in the high word of wParam; forward turns raise the value.
      const auto delta = static_cast<short>((event.wParam >> 16) & 0xFFFF);
      SetValue(m_nValue + (delta > 0 ? m_nStep : -m_nStep));
      if (m_nValue != before) SendNotify(DUI_MSGTYPE_VALUECHANGED);
      return;
    }
    default:
      CProgressUI::DoEvent(event);
  }
}

void CSliderUI::SetAttribute(const wchar_t* pstrName, const wchar_t* pstrValue) {
  const wchar_t* v = pstrValue != nullptr ? pstrValue : L"";
  if (Is(pstrName, L"step")) {
    SetChangeStep(static_cast<int>(ParseLong(v).value_or(1)));
  } else if (Is(pstrName, L"thumbsize")) {
    SetThumbSize(ParseSize(v).value_or(CDuiSize(10, 10)));
  } else {
    CProgressUI::SetAttribute(pstrName, pstrValue);
  }
}
