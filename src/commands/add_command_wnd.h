// The command editor: the modal dialog in which the user adds or edits one
// of their voice commands, or enters the target of a key command.
#pragma once

#include <string>

#include "os/seam.h"
#include "uilib/uilib.h"

// Where a key command's entered target goes: the window manager's dialog
// text, installed at start-up. The default keeps the last text in memory.
class ICommandDialogText {
 public:
  virtual ~ICommandDialogText() = default;
  virtual void SetDialogText(const std::wstring& text) = 0;
};
ICommandDialogText& GetCommandDialogText();
ICommandDialogText* InstallCommandDialogText(ICommandDialogText* implementation);

class CAddZLWnd : public WindowImplBase {
 public:
  CAddZLWnd() = default;
  const wchar_t* GetWindowClassName() const override { return L"addzl"; }
  ~CAddZLWnd() override = default;
  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  CDuiString GetSkinFile() override { return L"addzl.xml"; }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  virtual void OnItemSelect(TNotifyUI& msg);

  // The selected type: 0 folder, 1 file, 2 website, 3 shortcuts, 4 text;
  // -1 while the list selects none.
  int m_selectedType = 1;
  // Empty to add a voice command, the word of the one to edit, or a key path
  // in key-command mode.
  std::wstring m_commandText;
  // -1 for a voice command; the type of a key command.
  int m_presetType = -1;

 protected:
  const MessageMap* GetMessageMap() const override;

 private:
  void Resize(int width, int height);
  void Browse();
  void Add();
  void ClearEdits();

  // The word of the record being edited, as stored (the handed-over word
  // may differ in case).
  std::wstring m_foundWord;
  bool m_found = false;
};
