#include "ui/set_wnd.h"

// Only the message numbers and the block type are used: the block's owner
// type frees it, with nothing to link from the shell.
#include "messages/window_messages.h"

LRESULT CSetWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  bHandled = false;  // the library's default handling always follows
  switch (uMsg) {
    case UM_WORD_CAPTURE_SWITCH:
    case UM_AUTO_START_SWITCH:
    case UM_SCREEN_TRANS_SWITCH: {
      // The switches of the basic page come with that page; the block is
      // ours and freed on every path.
      ParamBlockPtr block(reinterpret_cast<MessageParamBlock*>(wParam));
      break;
    }
    default:
      break;
  }
  return 0;
}

void CSetWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}
