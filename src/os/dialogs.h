// Message boxes and the file-open and folder dialogs.
//
// Each dialog is a window of class "#32770" with the caption as its title and
// one "Button" child per choice, created on the calling thread and announced
// to the CBT hook (HCBT_CREATEWND once its buttons exist, then HCBT_SETFOCUS
// for its default button). The call then runs a modal loop: a button that
// receives WM_LBUTTONDOWN and then WM_LBUTTONUP ends the dialog with its
// choice, as does WM_CLOSE (the Cancel choice when there is one). When no
// click came in while the messages pending at creation were handled, the
// next answer of the test script ends it (IDOK when the script is empty);
// an answer may instead wait for a click (DialogAnswer::WaitForClick).
// Every dialog is recorded with its outcome.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/window_system.h"

namespace os {

inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x02;
inline constexpr unsigned MB_YESNOCANCEL = 0x03;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_RETRYCANCEL = 0x05;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

inline constexpr const wchar_t* kDialogClassName = L"#32770";

// Buttons by the low four bits of flags: "OK"; "OK" "Cancel"; "Abort"
// "Retry" "Ignore"; "Yes" "No" "Cancel"; "Yes" "No"; "Retry" "Cancel".
// Returns the choice (IDOK ...), or 0 when a CBT hook refused the window.
int MessageBoxW(WindowHandle owner, const std::wstring& text, const std::wstring& caption, unsigned flags);

inline constexpr unsigned OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr unsigned OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr unsigned OFN_EXPLORER = 0x00080000;

struct OpenFileDialog {
  WindowHandle owner = nullptr;
  std::wstring title;                                          // "Open" when empty
  std::vector<std::pair<std::wstring, std::wstring>> filters;  // (description, pattern)
  std::wstring initialFolder;
  unsigned flags = 0;
  std::size_t maxPath = 260;  // the caller's buffer, terminator included
};
// The chosen path ("Open"), or nullopt for "Cancel" or a path that does not
// fit the caller's buffer.
std::optional<std::wstring> GetOpenFileNameW(const OpenFileDialog& dialog);

inline constexpr unsigned OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr unsigned OFN_NOCHANGEDIR = 0x00000008;

struct SaveFileDialog {
  WindowHandle owner = nullptr;
  std::wstring title;                                          // "Save As" when empty
  std::vector<std::pair<std::wstring, std::wstring>> filters;  // (description, pattern)
  std::wstring initialFolder;  // "C:\" stands for the user's home folder
  std::wstring fileName;       // the name box's first text
  unsigned flags = 0;
  std::size_t maxPath = 260;
};
// The chosen full path ("Save"), or nullopt for "Cancel" or a path that does
// not fit. A name without a folder is taken in the initial folder, and "C:\"
// at the start of a path is the user's home folder. With OFN_OVERWRITEPROMPT
// a path that exists asks "<path> already exists. Do you want to replace it?"
// (Yes, No); No goes back to the dialog, which takes the next answer.
std::optional<std::wstring> GetSaveFileNameW(const SaveFileDialog& dialog);

inline constexpr unsigned BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr unsigned BIF_NEWDIALOGSTYLE = 0x0040;

struct BrowseFolderDialog {
  WindowHandle owner = nullptr;
  std::wstring title;  // the text above the tree; the caption is "Browse For Folder"
  unsigned flags = 0;
};
// The chosen folder ("OK"), or nullopt for "Cancel".
std::optional<std::wstring> BrowseForFolderW(const BrowseFolderDialog& dialog);

namespace testing {

// What the test script answers.
struct DialogAnswer {
  int choice = IDOK;  // for file dialogs IDOK picks path, anything else cancels
  std::wstring path;
  bool waitForClick = false;  // the dialog stays until one of its buttons is clicked

  static DialogAnswer Choice(int choice) { return DialogAnswer{choice, {}, false}; }
  static DialogAnswer Path(std::wstring path) { return DialogAnswer{IDOK, std::move(path), false}; }
  static DialogAnswer Cancel() { return DialogAnswer{IDCANCEL, {}, false}; }
  static DialogAnswer WaitForClick() { return DialogAnswer{0, {}, true}; }
};

enum class DialogKind { MessageBox, OpenFile, BrowseFolder, SaveFile };

struct DialogRecord {
  DialogKind kind = DialogKind::MessageBox;
  WindowHandle owner = nullptr;
  std::wstring text;     // message box text; the folder dialog's title; the save dialog's first name
  std::wstring caption;  // the dialog window's title
  unsigned flags = 0;
  std::vector<std::pair<std::wstring, std::wstring>> filters;
  std::wstring initialFolder;
  int result = 0;                    // the choice (IDOK, IDCANCEL, ...), 0 when refused
  std::optional<std::wstring> path;  // what the file dialogs returned
};

// Queues an answer for the next dialog (of any kind), in order.
void ScriptDialogAnswer(DialogAnswer answer);
std::vector<DialogRecord> RecordedDialogs();
// Forgets answers and records.
void ResetDialogs();

}  // namespace testing

}  // namespace os
