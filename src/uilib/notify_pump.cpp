#include "uilib/notify_pump.h"

#include "uilib/control_ui.h"

const CNotifyPump::MessageMap* CNotifyPump::GetMessageMap() const {
  static const MessageMap map{};
  return &map;
}

bool CNotifyPump::LoopDispatch(TNotifyUI& msg) {
  const CDuiString name = msg.pSender != nullptr ? msg.pSender->GetName() : CDuiString();
  for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
    const MessageMapEntry* any = nullptr;
    for (const MessageMapEntry& entry : map->entries) {
      if (entry.sType != msg.sType || !entry.handler) continue;
      if (!entry.sName.IsEmpty() && entry.sName == name) {
        entry.handler(*this, msg);
        return true;
      }
      if (entry.sName.IsEmpty() && any == nullptr) any = &entry;
    }
    if (any != nullptr) {
      any->handler(*this, msg);
      return true;
    }
  }
  return false;
}
