// A foreign application of the desktop: a top-level window holding one text
// field that applies what it receives the way an editor would, so a test can
// assert what the user would see after the program typed into it.
//
// It applies, in the order they arrive in its queue:
//   - WM_CHAR: inserts the character in place of the selection; "\r" is a
//     line break (stored as "\n"); Backspace (8) deletes like the key; other
//     control characters are ignored; a UTF-16 surrogate pair posted as two
//     characters becomes one;
//   - WM_KEYDOWN: Backspace deletes the selection or the character before the
//     caret; Left and Right move the caret (and drop the selection); with Ctrl
//     held, V pastes the clipboard's text (CF_UNICODETEXT, or CF_TEXT decoded
//     from code page 936; "\r\n" becomes "\n"), C copies the selection as
//     CF_UNICODETEXT (with "\r\n" line breaks), A selects all.
// Ctrl is tracked from the key messages the field receives, as a window sees
// its own thread's key state, so a chord is applied correctly even when the
// keys were released before the field handled them.
//
// The caret (os/input.h) follows the text: 8 pixels a character, 16 a line,
// a 2 x 16 rectangle in client coordinates.
//
// A test peer, not part of the program: it stands for any other application
// of the desktop that the program types into.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "os/window_system.h"

namespace testsupport {

inline constexpr const wchar_t* kForeignAppClassName = L"ForeignEditor";

class ForeignTextField {
 public:
  enum class Threading {
    OwnThread,     // runs on a thread of its own with its own message loop
    CallerThread,  // lives on the constructing thread, which pumps its messages
  };

  explicit ForeignTextField(Threading threading = Threading::OwnThread,
                            std::wstring title = L"Foreign editor");
  ~ForeignTextField();
  ForeignTextField(const ForeignTextField&) = delete;
  ForeignTextField& operator=(const ForeignTextField&) = delete;

  os::WindowHandle Window() const { return window_; }
  std::thread::id Thread() const;

  // Shows the window and makes it the foreground window with the focus.
  void Activate();

  std::wstring Text() const;
  std::size_t Caret() const;
  // Selection as (start, end), start <= end; equal when nothing is selected.
  std::pair<std::size_t, std::size_t> Selection() const;
  // Selects [start, end) (clamped); the caret goes to end.
  void Select(std::size_t start, std::size_t end);
  void SetText(const std::wstring& text);  // caret at the end

  // Returns once the field has handled everything posted to it so far: on
  // its own thread it waits (true unless the thread did not answer within
  // 5 seconds); on the caller's thread it pumps the caller's queue.
  bool WaitIdle();

  // Called on the field's thread after each change of its text, so a
  // watcher can wait for changes instead of polling; an empty function
  // removes it. Once this returns, the previous listener is not running and
  // will not be called again.
  void SetChangeListener(std::function<void()> listener);

 private:
  struct Editor;
  std::shared_ptr<Editor> editor_;
  Threading threading_;
  os::WindowHandle window_ = nullptr;
  std::thread thread_;
};

}  // namespace testsupport
