#include "support/foreign_app.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <utility>

#include "os/clipboard.h"
#include "os/input.h"

namespace testsupport {

using namespace os;

namespace {

using namespace std::chrono_literals;

constexpr int kCharWidth = 8;
constexpr int kLineHeight = 16;
constexpr int kCaretWidth = 2;
constexpr auto kIdleTimeout = 5s;

bool IsHighSurrogate(Wparam unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(Wparam unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::wstring WithoutCarriageReturns(std::wstring text) {
  std::wstring lines;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == L'\r') {
      lines += L'\n';
      if (at + 1 < text.size() && text[at + 1] == L'\n') ++at;
    } else {
      lines += text[at];
    }
  }
  return lines;
}

std::wstring WithCrLf(const std::wstring& text) {
  std::wstring crlf;
  for (const wchar_t c : text) {
    if (c == L'\n') crlf += L'\r';
    crlf += c;
  }
  return crlf;
}

std::optional<std::wstring> ReadClipboardText(WindowHandle window) {
  if (!OpenClipboard(window)) return std::nullopt;
  const std::optional<std::string> block = GetClipboardData(CF_UNICODETEXT);
  CloseClipboard();
  if (!block) return std::nullopt;
  return ReadUnicodeTextBlock(*block);
}

void WriteClipboardText(WindowHandle window, const std::wstring& text) {
  if (!OpenClipboard(window)) return;
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, MakeUnicodeTextBlock(text));
  CloseClipboard();
}

}  // namespace

// The field's state. The window procedure changes it on the field's thread;
// the accessors read it from any thread.
struct ForeignTextField::Editor {
  mutable std::mutex mutex;  // guards text, caret, anchor, ctrlDown, pendingHighSurrogate, revision
  std::wstring text;
  std::uint64_t revision = 0;  // counts the changes of text
  std::mutex listenerMutex;    // guards listener; held while it runs
  std::function<void()> listener;
  std::size_t caret = 0;
  std::size_t anchor = 0;  // the other end of the selection
  bool ctrlDown = false;
  Wparam pendingHighSurrogate = 0;

  static WindowHandle CreateFieldWindow(const std::shared_ptr<Editor>& editor, const std::wstring& title);

  std::uint64_t Revision() const {
    std::lock_guard lock(mutex);
    return revision;
  }

  void TellListener() {
    std::lock_guard lock(listenerMutex);
    if (listener) listener();
  }

  Lresult Handle(WindowHandle window, unsigned message, Wparam wParam) {
    const std::uint64_t before = Revision();
    const Lresult result = Dispatch(window, message, wParam);
    if (Revision() != before) TellListener();
    return result;
  }

  Lresult Dispatch(WindowHandle window, unsigned message, Wparam wParam) {
    switch (message) {
      case WM_CHAR: OnChar(wParam); break;
      case WM_KEYDOWN: OnKeyDown(window, static_cast<unsigned>(wParam)); break;
      case WM_KEYUP:
        if (wParam == VK_CONTROL) SetCtrl(false);
        break;
      case WM_DESTROY: DestroyCaret(); return 0;
      default: return 0;
    }
    MoveCaretMark();
    return 0;
  }

  void OnChar(Wparam unit) {
    std::unique_lock lock(mutex);
    const Wparam high = std::exchange(pendingHighSurrogate, 0);
    if (IsHighSurrogate(unit)) {
      pendingHighSurrogate = unit;
    } else if (IsLowSurrogate(unit)) {
      if (high != 0)
        InsertLocked(
            std::wstring(1, static_cast<wchar_t>(0x10000 + ((high - 0xD800) << 10) + unit - 0xDC00)));
    } else if (unit == L'\b') {
      BackspaceLocked();
    } else if (unit == L'\r' || unit == L'\n') {
      InsertLocked(L"\n");
    } else if (unit == L'\t' || unit >= 0x20) {
      InsertLocked(std::wstring(1, static_cast<wchar_t>(unit)));
    }
  }

  void OnKeyDown(WindowHandle window, unsigned vk) {
    if (vk == VK_CONTROL) return SetCtrl(true);
    std::unique_lock lock(mutex);
    if (vk == VK_BACK) return BackspaceLocked();
    if (vk == VK_LEFT || vk == VK_RIGHT) return MoveLocked(vk == VK_LEFT ? -1 : 1);
    if (!ctrlDown) return;
    if (vk == 'A') {
      anchor = 0;
      caret = text.size();
    } else if (vk == 'C') {
      const auto [start, end] = SelectionLocked();
      if (start == end) return;
      const std::wstring selected = text.substr(start, end - start);
      lock.unlock();
      WriteClipboardText(window, WithCrLf(selected));
    } else if (vk == 'V') {
      lock.unlock();
      const std::optional<std::wstring> pasted = ReadClipboardText(window);
      if (!pasted) return;
      lock.lock();
      InsertLocked(WithoutCarriageReturns(*pasted));
    }
  }

  void SetCtrl(bool down) {
    std::lock_guard lock(mutex);
    ctrlDown = down;
  }

  std::pair<std::size_t, std::size_t> SelectionLocked() const {
    return {std::min(caret, anchor), std::max(caret, anchor)};
  }

  void InsertLocked(const std::wstring& inserted) {
    const auto [start, end] = SelectionLocked();
    ++revision;
    text.replace(start, end - start, inserted);
    caret = anchor = start + inserted.size();
  }

  void BackspaceLocked() {
    const auto [start, end] = SelectionLocked();
    if (start != end) {
      text.erase(start, end - start);
      caret = anchor = start;
      ++revision;
    } else if (caret > 0) {
      text.erase(caret - 1, 1);
      caret = anchor = caret - 1;
      ++revision;
    }
  }

  void MoveLocked(int step) {
    const auto [start, end] = SelectionLocked();
    if (start != end) {
      caret = step < 0 ? start : end;
    } else if (step < 0) {
      caret = caret > 0 ? caret - 1 : 0;
    } else {
      caret = std::min(caret + 1, text.size());
    }
    anchor = caret;
  }

  // Places the thread's caret at the text position; on the field's thread.
  void MoveCaretMark() {
    std::size_t line = 0;
    std::size_t column = 0;
    {
      std::lock_guard lock(mutex);
      for (std::size_t at = 0; at < caret; ++at) {
        column = text[at] == L'\n' ? 0 : column + 1;
        if (text[at] == L'\n') ++line;
      }
    }
    SetCaretPos(static_cast<int>(column) * kCharWidth, static_cast<int>(line) * kLineHeight);
  }
};

WindowHandle ForeignTextField::Editor::CreateFieldWindow(const std::shared_ptr<Editor>& editor,
                                                         const std::wstring& title) {
  WindowCreateParams params;
  params.className = kForeignAppClassName;
  params.title = title;
  params.x = 100;
  params.y = 100;
  params.width = 640;
  params.height = 480;
  params.proc = [editor](WindowHandle window, unsigned message, Wparam wParam, Lparam) {
    return editor->Handle(window, message, wParam);
  };
  const WindowHandle window = CreateWindowW(params);
  if (window != nullptr) {
    CreateCaret(window, kCaretWidth, kLineHeight);
    SetCaretPos(0, 0);
  }
  return window;
}

ForeignTextField::ForeignTextField(Threading threading, std::wstring title)
    : editor_(std::make_shared<Editor>()), threading_(threading) {
  if (threading_ == Threading::CallerThread) {
    window_ = Editor::CreateFieldWindow(editor_, title);
    return;
  }
  std::promise<WindowHandle> created;
  std::future<WindowHandle> window = created.get_future();
  thread_ = std::thread([editor = editor_, created = std::move(created), title]() mutable {
    const WindowHandle handle = Editor::CreateFieldWindow(editor, title);
    created.set_value(handle);
    if (handle != nullptr) RunMessageLoop();
  });
  window_ = window.get();
}

ForeignTextField::~ForeignTextField() {
  if (threading_ == Threading::CallerThread) {
    DestroyWindow(window_);
    return;
  }
  if (!thread_.joinable()) return;
  const WindowHandle window = window_;
  PostThreadTask(thread_.get_id(), [window] {
    DestroyWindow(window);
    PostQuitMessage(0);
  });
  thread_.join();
}

std::thread::id ForeignTextField::Thread() const {
  return threading_ == Threading::OwnThread ? thread_.get_id() : GetWindowThread(window_);
}

void ForeignTextField::Activate() {
  const WindowHandle window = window_;
  SendThreadTask(Thread(), [window] {
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);
  });
}

std::wstring ForeignTextField::Text() const {
  std::lock_guard lock(editor_->mutex);
  return editor_->text;
}

std::size_t ForeignTextField::Caret() const {
  std::lock_guard lock(editor_->mutex);
  return editor_->caret;
}

std::pair<std::size_t, std::size_t> ForeignTextField::Selection() const {
  std::lock_guard lock(editor_->mutex);
  return editor_->SelectionLocked();
}

void ForeignTextField::Select(std::size_t start, std::size_t end) {
  const std::shared_ptr<Editor> editor = editor_;
  SendThreadTask(Thread(), [editor, start, end] {
    {
      std::lock_guard lock(editor->mutex);
      editor->anchor = std::min(start, editor->text.size());
      editor->caret = std::min(end, editor->text.size());
    }
    editor->MoveCaretMark();
  });
}

void ForeignTextField::SetText(const std::wstring& text) {
  const std::shared_ptr<Editor> editor = editor_;
  SendThreadTask(Thread(), [editor, text] {
    {
      std::lock_guard lock(editor->mutex);
      editor->text = text;
      editor->caret = editor->anchor = text.size();
      ++editor->revision;
    }
    editor->MoveCaretMark();
    editor->TellListener();
  });
}

void ForeignTextField::SetChangeListener(std::function<void()> listener) {
  std::lock_guard lock(editor_->listenerMutex);
  editor_->listener = std::move(listener);
}

bool ForeignTextField::WaitIdle() {
  if (threading_ == Threading::CallerThread) {
    RunUntilIdle();
    return true;
  }
  return WaitForThreadToHandlePosts(Thread(), kIdleTimeout);
}

}  // namespace testsupport
