// The base of the program's windows: a window whose content is a layout of
// the skin (GetSkinFile), built when the window is created, after which
// InitWindow runs. Notifications of its controls reach Notify, which routes
// them through the message map; window messages the base leaves reach
// HandleCustomMessage (with the handled flag starting false), then the
// controls, then the default processing.
#pragma once

#include "uilib/dialog_builder.h"
#include "uilib/notify_pump.h"
#include "uilib/paint_manager.h"
#include "uilib/window_wnd.h"

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback,
                       public IQueryControlText {
 public:
  WindowImplBase() = default;
  ~WindowImplBase() override = default;

  // Called once the layout is built and attached, during creation.
  virtual void InitWindow() {}
  void OnFinalMessage(HWND hWnd) override;
  void Notify(TNotifyUI& msg) override;
  const MessageMap* GetMessageMap() const override;

  CPaintManagerUI& GetPaintManager() { return m_pm; }

 protected:
  virtual CDuiString GetSkinFolder() { return CDuiString(); }
  virtual CDuiString GetSkinFile() = 0;
  const wchar_t* GetWindowClassName() const override = 0;
  UINT GetClassStyle() const override { return CS_DBLCLKS; }

  // IDialogBuilderCallback: custom layout tags; none by default.
  CControlUI* CreateControl(const wchar_t* pstrClass) override;
  // IQueryControlText: no texts of its own by default.
  const wchar_t* QueryControlText(const wchar_t* lpstrId, const wchar_t* lpstrType) override;
  // IMessageFilterUI: sees the window's messages before the controls.
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  // The window style set once the layout is built; the current style by default.
  virtual DWORD GetStyle();
  // The "click" handler of the base map; does nothing.
  virtual void OnClick(TNotifyUI& msg);

  CPaintManagerUI m_pm;
};
