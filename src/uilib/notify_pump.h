// Routing of notifications to member handlers through a message map: each
// entry names a notification type and a control name (empty: any control).
// A class's map is built once (a function-local static) and chains to its
// base class's map.
//
//   const CNotifyPump::MessageMap* CMyWnd::GetMessageMap() const {
//     static const MessageMap map{WindowImplBase::GetMessageMap(), {
//         MapEntry<CMyWnd>(DUI_MSGTYPE_CLICK, L"", &CMyWnd::OnClick),
//         MapEntry<CMyWnd>(DUI_MSGTYPE_SELECTCHANGED, L"option_auto", &CMyWnd::OnAutoStart),
//     }};
//     return &map;
//   }
#pragma once

#include <functional>
#include <vector>

#include "uilib/dui_string.h"
#include "uilib/ui_defs.h"

class CNotifyPump {
 public:
  using Handler = std::function<void(CNotifyPump&, TNotifyUI&)>;
  struct MessageMapEntry {
    CDuiString sType;
    CDuiString sName;  // empty: any control
    Handler handler;
  };
  struct MessageMap {
    const MessageMap* base = nullptr;
    std::vector<MessageMapEntry> entries;
  };

  virtual ~CNotifyPump() = default;

  // An entry calling a member handler of T (a class derived from this one).
  template <typename T>
  static MessageMapEntry MapEntry(const wchar_t* type, const wchar_t* name, void (T::*handler)(TNotifyUI&)) {
    return MessageMapEntry{CDuiString(type), CDuiString(name),
                           [handler](CNotifyPump& pump, TNotifyUI& msg) { (static_cast<T&>(pump).*handler)(msg); }};
  }

  // This class's map; the base map is empty.
  virtual const MessageMap* GetMessageMap() const;
  // Runs the one handler for the notification: the map of the most derived
  // class first, and in each map an entry for the sender's name before an
  // entry for any name. False when no entry matches.
  bool LoopDispatch(TNotifyUI& msg);
  void NotifyPump(TNotifyUI& msg) { LoopDispatch(msg); }
};
