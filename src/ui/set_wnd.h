// CSetWnd: the settings window. One top-level window of class
// "NorbrookMouse", created hidden while the main window starts and shown on
// request; other threads and windows find it by its class and post it the
// notices of what it shows. The object deletes itself when its window goes.
//
// Its handlers follow one convention: each reads the sender's control name
// in lower case (SenderName) and compares it with the names it knows in a
// fixed order; the first match decides, an unknown name does nothing.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "uilib/window_impl_base.h"

class CComboUI;
class CContainerUI;
class COptionUI;

// What a key row posts to its own window to finish a selection once the
// notification has returned: target is the key path (followed by "|" and cmd
// for the command-editor kinds), cmd the action name. The receiver frees it.
struct KeySelectionRecord {
  std::string target;
  std::string cmd;
};

class CSetWnd : public WindowImplBase {
 public:
  CSetWnd() = default;

  // Page refreshes that the shell calls when it brings the window up.
  void ShowVersionInfo();
  void InitSwitches();
  void ShowLightingPage();
  void LoadCustomCommands();
  void LoadReciteWords();
  void LoadSoftwareList();
  void FillReportRateCombo();
  void ShowLogo();

  // The basic page's options (set_wnd_basic_page.cpp) and the pen page.
  void InitOptions();
  void ShowPenPage();
  // The basic page's combos from the settings, selected silently.
  void FillUiCombos();
  void FillSearchCombo();
  void FillTypeCombo();

  // ---- language combos (set_wnd_languages.cpp) ----
  // Fills the combo of that name from the model's language lists, the
  // built-in screen-source list or a section of languages.ini, and selects
  // the current value silently.
  void FillLanguageCombos(const std::wstring& name);
  // 0: the source languages, 1: the targets, any other: all seven (not the
  // UI language's combo).
  void FillLanguageCombosByKind(int kind);

  // The hot-key editor for the keystroke name, modal over owner: 1 after
  // confirmation (custom.ini then holds the new keystroke), 2 otherwise.
  static UINT OpenQuickKeyWnd(HWND owner, const CDuiString& name);

  // ---- basic page switches (set_wnd_switches.cpp) ----
  // name is the switch's lower-cased control name, selected its new state;
  // fromUser is false for a change the hub passes on from the tray menu.
  void OnAsrLangSwitch(const CDuiString& name, bool selected);
  void OnAsrPttSwitch(const CDuiString& name, bool selected);
  void OnAutoStartSwitch(const CDuiString& name, bool selected, bool fromUser);
  void OnLightSwitch(const CDuiString& name, bool selected);
  void OnGetwordSwitch(const CDuiString& name, bool selected, bool fromUser);
  void OnScreenTransSwitch(const CDuiString& name, bool selected, bool fromUser);
  void OnSaveDataSwitch(const CDuiString& name, bool selected);
  void OnTranslateSwitch(const CDuiString& name, bool selected);
  // The receiver's light frame; nothing without an open receiver.
  void SendLightSwitch(bool on);

  // ---- mouse page key rows (set_wnd_device_panel.cpp) ----
  // Rebuilds the key rows from the key configuration (then the CPI and
  // report-rate rows); without force only a page that has no rows yet. A
  // receiver, pen or speech-only device shows its own page instead.
  void RefreshDevicePanel(bool force);

  // ---- mouse page (set_wnd_mouse_panel.cpp) ----
  // Appends the title, CPI, report-rate and switch rows to "mouse_panel".
  void ShowMousePanel();
  // Refills the CPI row's combo.
  void FillDpiCombo();
  // Empties "mouse_panel" and forgets its CPI and report-rate combos: the one
  // way the page's rows go, so a later refill never reaches a freed combo.
  void ClearMousePanel();

  // ---- account page and click routing ----
  // The payment window, modal over owner; the opener frees it after the run.
  static UINT OpenPayWnd(HWND owner);

  // ---- command, software and recite-word lists ----
  // The command editor, modal over owner: word empty to add, a command word
  // to edit, or a key path from the key rows; presetType -1 for no preset.
  // 1 when a command was saved, 0 otherwise.
  static UINT OpenAddCommandWnd(HWND owner, const CDuiString& word, int presetType);
  // The list rows' and word buttons' clicks; false for another name.
  bool RouteListClick(TNotifyUI& msg, const CDuiString& name);

  // ---- connection diagnosis page ----
  // "btn_click" and "btn_repair"; false for another name.
  bool RouteDiagnosisClick(const CDuiString& name);
  void ShowMicState(bool ok);
  void ShowServerState();
  void FillDefaultMicCombo();

  // ---- lists and diagnosis page: their own operations ----
  // One row of "list_custonCmd", "list_reciTotal".
  void AddCustomCmdItem(const std::wstring& word, const std::wstring& icon, const std::wstring& type,
                        const std::wstring& target);
  void AddReciteWordItem(const std::wstring& word, const std::wstring& text);
  // A check or a repair on timer 1 (replacing the running one); each ends
  // with its End... and a fresh evaluation of the page.
  void StartCheckTimer(unsigned ms);
  void StartRepairTimer(unsigned ms);
  static void CheckTimerProc(HWND window, unsigned message, std::uintptr_t id, std::uint32_t time);
  static void RepairTimerProc(HWND window, unsigned message, std::uintptr_t id, std::uint32_t time);
  void EndCheck();
  void EndRepair();
  void ShowConnectionState();

  // ---- status icons and pictures ----
  void UpdateBatteryIcon();
  void ShowConnectionPicture();
  void ShowMousePicture();

  // ---- update and firmware page ----
  // The page's buttons; false for another name.
  bool RouteUpdatePageClick(const CDuiString& name);

  // ---- pen and lighting pages ----
  // The pages' options and switches; false for another name.
  bool RoutePenOption(const CDuiString& name, bool selected);
  bool RouteLightingOption(const CDuiString& name, bool selected);
  // The pages' sliders (OnValueChanged), value the slider's new value;
  // false for another name.
  bool RoutePenSlider(const CDuiString& name, int value);
  bool RouteLightingSlider(const CDuiString& name, int value);

  // ---- key-assignment selection ----
  // The deferred selection of a key row (UM_SET_KEY_SELECTION_FIRST..LAST);
  // owns and frees the KeySelectionRecord in wParam.
  void RunKeySelection(UINT uMsg, WPARAM wParam);

  // ---- combo and key-row selections (set_wnd_selections.cpp,
  // set_wnd_key_selection.cpp) ----
  // The pieces between separators, empty ones kept; the piece after the last
  // separator always counts ("" gives one empty piece).
  static std::vector<CDuiString> SplitKeyString(const CDuiString& text, const CDuiString& separator);
  // For "left_key|sk" and "right_key|sk" only: selects, silently, the first
  // entry of that row whose command is cmd (any case); anything else, a
  // missing row or no such entry changes nothing.
  void SelectKeyCombos(const std::wstring& path, const std::wstring& cmd);

  // IDialogBuilderCallback: "ImagePanel" and "ClickLabel" (any letter case);
  // also the callback of the row layouts the pages build.
  CControlUI* CreateControl(const wchar_t* pstrClass) override;
  const MessageMap* GetMessageMap() const override;

 protected:
  ~CSetWnd() override = default;

  const wchar_t* GetWindowClassName() const override { return L"NorbrookMouse"; }
  void OnFinalMessage(HWND hWnd) override;
  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  CDuiString GetSkinFile() override { return L"set.xml"; }
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

  virtual void OnDbClick(TNotifyUI& msg);
  virtual void OnSelectChanged(TNotifyUI& msg);
  virtual void OnValueChanged(TNotifyUI& msg);
  virtual void OnItemClick(TNotifyUI& msg);
  void OnPreDropDown(TNotifyUI& msg);
  void OnItemSelect(TNotifyUI& msg);
  void OnTextChanged(TNotifyUI& msg);

  // For the devices without key rows: leaves the basic page for their own
  // page; true when the device is one of them.
  bool ShowSpecialDevicePage();

  // The switch of that name; null when the page has none.
  COptionUI* FindSwitch(const CDuiString& name);
  // Runs the handler of a switch name; false for another name.
  bool RouteSwitch(const CDuiString& name, bool selected);

  // The sender's control name in lower case; empty without a sender.
  static CDuiString SenderName(const TNotifyUI& msg);

  // ---- combo and key-row selections ----
  // A combo of the pages other than the key rows; false for another name.
  // code is the picked entry's control name.
  bool RouteComboSelection(const CDuiString& name, const std::wstring& code);
  void SwitchUiLanguage(const std::wstring& code);
  void SelectPasteType(const std::wstring& code);
  // A key row's pick: the entry's command and edit value; false when name
  // is no key row.
  bool RouteKeySelection(const CDuiString& name, const std::wstring& path, const std::wstring& cmd, int edit);
  // Gives the other primary button's short press the left click unless the
  // choice already is it; afterRight tells which button was chosen.
  void ApplyLeftClickRule(const std::wstring& cmd, bool afterRight);

  // ---- lists and diagnosis page helpers ----
  // A row built from the layout and appended to the list; null when either
  // is missing.
  CContainerUI* AddListRow(const wchar_t* listName, const wchar_t* layout);
  void SetBkImageOf(const wchar_t* name, const std::wstring& image);
  void SetVisibleOf(const wchar_t* name, bool visible);
  // Shows the text of a language-file id.
  void ShowTipText(const wchar_t* name, const wchar_t* textId);
  // The settings window of a tick of the diagnosis timer; null for another id.
  static CSetWnd* FromTimerWindow(HWND window, std::uintptr_t id);

 private:
  // The mouse page's CPI and report-rate combos while their rows exist.
  CComboUI* m_dpiCombo = nullptr;
  CComboUI* m_rateCombo = nullptr;
};

// A switch's look: "ON" with the text moved 20 to the left, or "OFF" moved
// 20 to the right.
void SetSwitchLook(COptionUI& option, bool on);

// An integer's decimal text ("%d").
std::wstring IntToWString(int value);

// ---- pen and lighting pages (set_wnd_pen_page.cpp) ----
// The pen page's switch label: "开" moved 20 to the right when selected,
// "关" moved 20 to the left when not.
void UpdateSwitchLabel(COptionUI& option);
// The option of the group whose user data is userData in any letter case;
// null when the group has none.
COptionUI* FindGroupOption(const CPaintManagerUI& pm, const wchar_t* group, const std::wstring& userData);
