#include "os/dialogs.h"

#include <deque>
#include <memory>
#include <mutex>

#include <cstdlib>
#include <filesystem>

#include "os/codepage.h"
#include "os/paths.h"
#include "os/input.h"
#include "os/thread_annotations.h"

namespace os {
namespace {

constexpr int kDialogWidth = 360;
constexpr int kDialogHeight = 160;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;

struct Choice {
  int id;
  const wchar_t* text;
};

struct DialogScript {
  Mutex mutex;
  std::deque<testing::DialogAnswer> answers GUARDED_BY(mutex);
  std::vector<testing::DialogRecord> records GUARDED_BY(mutex);
};

DialogScript& Script() {
  static DialogScript script;
  return script;
}

testing::DialogAnswer NextAnswer() {
  DialogScript& script = Script();
  os::MutexLock lock(script.mutex);
  if (script.answers.empty()) return testing::DialogAnswer{};
  testing::DialogAnswer answer = std::move(script.answers.front());
  script.answers.pop_front();
  return answer;
}

void Record(testing::DialogRecord record) {
  DialogScript& script = Script();
  os::MutexLock lock(script.mutex);
  script.records.push_back(std::move(record));
}

std::vector<Choice> MessageBoxChoices(unsigned flags) {
  switch (flags & 0x0F) {
    case MB_OKCANCEL: return {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, L"Abort"}, {IDRETRY, L"Retry"}, {IDIGNORE, L"Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, L"Yes"}, {IDNO, L"No"}, {IDCANCEL, L"Cancel"}};
    case MB_YESNO: return {{IDYES, L"Yes"}, {IDNO, L"No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, L"Retry"}, {IDCANCEL, L"Cancel"}};
    default: return {{IDOK, L"OK"}};
  }
}

// What closing the dialog means: Cancel when it has one, else the only
// button of an OK box.
int CloseChoice(const std::vector<Choice>& choices) {
  for (const Choice& choice : choices) {
    if (choice.id == IDCANCEL) return IDCANCEL;
  }
  return choices.size() == 1 ? choices.front().id : IDCANCEL;
}

// The state one running dialog shares with its window procedures.
struct DialogRun {
  bool ended = false;
  int result = 0;
  void End(int choice) {
    if (ended) return;
    ended = true;
    result = choice;
  }
};

WindowProc DialogProc(const std::shared_ptr<DialogRun>& run, int closeChoice) {
  return [run, closeChoice](WindowHandle, unsigned message, Wparam, Lparam) -> Lresult {
    if (message == WM_CLOSE) run->End(closeChoice);
    return 0;
  };
}

// A button ends the dialog when a press is followed by a release on it.
WindowProc ButtonProc(const std::shared_ptr<DialogRun>& run, int choice) {
  auto pressed = std::make_shared<bool>(false);
  return [run, choice, pressed](WindowHandle, unsigned message, Wparam, Lparam) -> Lresult {
    if (message == WM_LBUTTONDOWN) *pressed = true;
    if (message == WM_LBUTTONUP && *pressed) run->End(choice);
    return 0;
  };
}

WindowHandle CreateDialogWindow(WindowHandle owner, const std::wstring& caption,
                                const std::shared_ptr<DialogRun>& run, int closeChoice) {
  WindowCreateParams params;
  params.className = kDialogClassName;
  params.title = caption;
  params.style = WS_POPUP | WS_VISIBLE;
  params.parent = IsWindow(owner) ? owner : nullptr;
  params.x = (GetScreenWidth() - kDialogWidth) / 2;
  params.y = (GetScreenHeight() - kDialogHeight) / 2;
  params.width = kDialogWidth;
  params.height = kDialogHeight;
  params.proc = DialogProc(run, closeChoice);
  return CreateWindowW(params);
}

WindowHandle CreateChild(WindowHandle dialog, const wchar_t* className, const std::wstring& text, int x,
                         int y, int width, int height, WindowProc proc) {
  WindowCreateParams params;
  params.className = className;
  params.title = text;
  params.style = WS_CHILD | WS_VISIBLE;
  params.parent = dialog;
  params.x = x;
  params.y = y;
  params.width = width;
  params.height = height;
  params.proc = std::move(proc);
  return CreateWindowW(params);
}

// Creates the buttons right-aligned along the bottom; returns the first
// (the default button).
WindowHandle CreateButtons(WindowHandle dialog, const std::vector<Choice>& choices,
                           const std::shared_ptr<DialogRun>& run) {
  WindowHandle first = nullptr;
  int x = kDialogWidth - static_cast<int>(choices.size()) * (kButtonWidth + 10);
  for (const Choice& choice : choices) {
    const WindowHandle button = CreateChild(dialog, L"Button", choice.text, x, kDialogHeight - 40,
                                            kButtonWidth, kButtonHeight, ButtonProc(run, choice.id));
    if (first == nullptr) first = button;
    x += kButtonWidth + 10;
  }
  return first;
}

Lresult IgnoreMessages(WindowHandle, unsigned, Wparam, Lparam) { return 0; }

// The windows around one modal dialog: the owner is disabled and the
// previous foreground and focus come back when it ends.
class ModalScope {
 public:
  explicit ModalScope(WindowHandle owner)
      : owner_(owner), foreground_(GetForegroundWindow()), focus_(GetFocus()) {
    disabledOwner_ = IsWindow(owner_) && IsWindowEnabled(owner_);
    if (disabledOwner_) EnableWindow(owner_, false);
  }
  ~ModalScope() {
    if (disabledOwner_) EnableWindow(owner_, true);
    if (IsWindow(foreground_)) SetForegroundWindow(foreground_);
    if (IsWindow(focus_)) SetFocus(focus_);
  }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  WindowHandle owner_;
  WindowHandle foreground_;
  WindowHandle focus_;
  bool disabledOwner_ = false;
};

struct DialogOutcome {
  int result = 0;
  testing::DialogAnswer answer;  // the script's answer when it ended the dialog
};

// Creates, announces and runs one dialog; result 0 when a hook refused it.
DialogOutcome RunDialog(WindowHandle owner, const std::wstring& caption, const std::wstring& text,
                        const std::vector<Choice>& choices) {
  ModalScope modal(owner);
  auto run = std::make_shared<DialogRun>();
  const int closeChoice = CloseChoice(choices);
  const WindowHandle dialog = CreateDialogWindow(owner, caption, run, closeChoice);
  if (dialog == nullptr) return {};
  if (!text.empty()) CreateChild(dialog, L"Static", text, 20, 20, kDialogWidth - 40, 60, IgnoreMessages);
  const WindowHandle defaultButton = CreateButtons(dialog, choices, run);
  if (CallCbtHooks(HCBT_CREATEWND, dialog, 0) != 0) {
    DestroyWindow(dialog);
    return {};
  }
  SetForegroundWindow(dialog);
  if (CallCbtHooks(HCBT_SETFOCUS, defaultButton, reinterpret_cast<Lparam>(GetFocus())) == 0) {
    SetFocus(defaultButton);
  }

  DialogOutcome outcome;
  RunUntilIdle();  // clicks already on their way, such as a hook's
  if (!run->ended) {
    outcome.answer = NextAnswer();
    if (!outcome.answer.waitForClick) {
      run->End(outcome.answer.choice);
    } else if (!RunModalLoop([&] { return run->ended; })) {
      run->End(closeChoice);  // the application is quitting
    }
  }
  outcome.result = run->result;
  DestroyWindow(dialog);
  return outcome;
}

bool FitsBuffer(const std::wstring& path, std::size_t maxPath) { return ToUtf16(path).size() + 1 <= maxPath; }

}  // namespace

int MessageBoxW(WindowHandle owner, const std::wstring& text, const std::wstring& caption, unsigned flags) {
  const DialogOutcome outcome = RunDialog(owner, caption, text, MessageBoxChoices(flags));
  testing::DialogRecord record;
  record.kind = testing::DialogKind::MessageBox;
  record.owner = owner;
  record.text = text;
  record.caption = caption;
  record.flags = flags;
  record.result = outcome.result;
  Record(std::move(record));
  return outcome.result;
}

std::optional<std::wstring> GetOpenFileNameW(const OpenFileDialog& dialog) {
  const std::wstring caption = dialog.title.empty() ? L"Open" : dialog.title;
  const DialogOutcome outcome =
      RunDialog(dialog.owner, caption, {}, {{IDOK, L"Open"}, {IDCANCEL, L"Cancel"}});
  std::optional<std::wstring> path;
  if (outcome.result == IDOK && !outcome.answer.path.empty() &&
      FitsBuffer(outcome.answer.path, dialog.maxPath)) {
    path = outcome.answer.path;
  }
  testing::DialogRecord record;
  record.kind = testing::DialogKind::OpenFile;
  record.owner = dialog.owner;
  record.caption = caption;
  record.flags = dialog.flags;
  record.filters = dialog.filters;
  record.initialFolder = dialog.initialFolder;
  record.result = outcome.result;
  record.path = path;
  Record(std::move(record));
  return path;
}

namespace {

// "C:\" leads a path into the user's home folder; backslashes are separators.
std::wstring HomePath(const std::wstring& path) {
  std::wstring result = path;
  if (result.size() >= 3 && (result[0] == L'C' || result[0] == L'c') && result[1] == L':' &&
      (result[2] == L'\\' || result[2] == L'/')) {
    const char* home = std::getenv("HOME");
    result = DecodeUtf8(home != nullptr && home[0] == '/' ? home : "/") + L"/" + result.substr(3);
  }
  for (wchar_t& c : result) {
    if (c == L'\\') c = L'/';
  }
  return result;
}

std::wstring ResolveSavePath(const std::wstring& answer, const std::wstring& initialFolder) {
  std::wstring path = HomePath(answer);
  if (!path.empty() && path[0] != L'/') {
    std::wstring folder = HomePath(initialFolder.empty() ? L"C:\\" : initialFolder);
    if (folder.empty() || folder.back() != L'/') folder += L'/';
    path = folder + path;
  }
  while (path.find(L"//") != std::wstring::npos) path.replace(path.find(L"//"), 2, L"/");
  return path;
}

}  // namespace

std::optional<std::wstring> GetSaveFileNameW(const SaveFileDialog& dialog) {
  const std::wstring caption = dialog.title.empty() ? L"Save As" : dialog.title;
  for (;;) {
    const DialogOutcome outcome = RunDialog(dialog.owner, caption, {}, {{IDOK, L"Save"}, {IDCANCEL, L"Cancel"}});
    std::optional<std::wstring> path;
    if (outcome.result == IDOK && !outcome.answer.path.empty()) {
      const std::wstring full = ResolveSavePath(outcome.answer.path, dialog.initialFolder);
      if (FitsBuffer(full, dialog.maxPath)) path = full;
    }
    testing::DialogRecord record;
    record.kind = testing::DialogKind::SaveFile;
    record.owner = dialog.owner;
    record.text = dialog.fileName;
    record.caption = caption;
    record.flags = dialog.flags;
    record.filters = dialog.filters;
    record.initialFolder = dialog.initialFolder;
    record.result = outcome.result;
    record.path = path;
    Record(std::move(record));
    if (path && (dialog.flags & OFN_OVERWRITEPROMPT) != 0) {
      std::error_code error;
      if (std::filesystem::exists(PathFromWide(*path), error) &&
          MessageBoxW(dialog.owner, *path + L" already exists.\nDo you want to replace it?", L"Confirm Save As",
                      MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        continue;
      }
    }
    return path;
  }
}

std::optional<std::wstring> BrowseForFolderW(const BrowseFolderDialog& dialog) {
  const std::wstring caption = L"Browse For Folder";
  const DialogOutcome outcome =
      RunDialog(dialog.owner, caption, dialog.title, {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}});
  std::optional<std::wstring> path;
  if (outcome.result == IDOK && !outcome.answer.path.empty()) path = outcome.answer.path;
  testing::DialogRecord record;
  record.kind = testing::DialogKind::BrowseFolder;
  record.owner = dialog.owner;
  record.text = dialog.title;
  record.caption = caption;
  record.flags = dialog.flags;
  record.result = outcome.result;
  record.path = path;
  Record(std::move(record));
  return path;
}

namespace testing {

void ScriptDialogAnswer(DialogAnswer answer) {
  DialogScript& script = Script();
  os::MutexLock lock(script.mutex);
  script.answers.push_back(std::move(answer));
}

std::vector<DialogRecord> RecordedDialogs() {
  DialogScript& script = Script();
  os::MutexLock lock(script.mutex);
  return script.records;
}

void ResetDialogs() {
  DialogScript& script = Script();
  os::MutexLock lock(script.mutex);
  script.answers.clear();
  script.records.clear();
}

}  // namespace testing

}  // namespace os
