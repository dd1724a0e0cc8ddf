// The clipboard of the window system: one per session, shared by every
// thread (and by the other applications of the desktop).
//
// The functions below ask the clipboard in force (IClipboard): the in-process
// twin unless a desktop backend (the X11 selections, the Wayland data device)
// installed itself; the typed helpers and block functions build on them.
//
// Data are byte blocks in the system's own layouts: CF_TEXT is code page 936
// text with a terminating zero byte, CF_UNICODETEXT UTF-16LE code units with a
// terminating zero unit, CF_HDROP a file-drop block (see MakeFileDropBlock),
// registered formats any bytes. When only one of CF_TEXT and CF_UNICODETEXT
// was set, the other is made from it on request, as the system does.
//
// Opening: one opener at a time. OpenClipboard fails while another thread (or
// the other program of the test seam) has it open; EmptyClipboard,
// SetClipboardData and GetClipboardData need the clipboard open by the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/seam.h"
#include "os/window_handle.h"

namespace os {

inline constexpr unsigned CF_TEXT = 1;
inline constexpr unsigned CF_UNICODETEXT = 13;
inline constexpr unsigned CF_HDROP = 15;

// Opens the clipboard for the calling thread, on behalf of owner (may be
// null). True when it is now open by this thread (again, if it already was).
bool OpenClipboard(WindowHandle owner);
// False when the calling thread does not have it open.
bool CloseClipboard();
// Removes all data; the opener's window becomes the clipboard owner.
bool EmptyClipboard();
// Replaces the data of one format; the clipboard takes the block. False when
// the caller has not opened it or the format is 0.
bool SetClipboardData(unsigned format, std::string block);
// The block of a format (synthesised text included); nullopt when the caller
// has not opened the clipboard or the format is not there.
std::optional<std::string> GetClipboardData(unsigned format);
// Needs no opening.
bool IsClipboardFormatAvailable(unsigned format);
// The window passed to the OpenClipboard that preceded the last EmptyClipboard.
WindowHandle GetClipboardOwner();

// A format id from 0xC000 up for a name (compared without regard to ASCII
// case): the same name always gives the same id. 0 for an empty name or when
// the ids are used up.
unsigned RegisterClipboardFormatW(std::wstring_view name);

// Typed helpers. SetClipboardText opens, empties, sets CF_UNICODETEXT and
// closes; false when the clipboard could not be opened. GetClipboardText reads
// CF_UNICODETEXT (or text made from CF_TEXT) the same way.
bool SetClipboardText(std::wstring_view text);
std::optional<std::wstring> GetClipboardText();

// Blocks of the text formats (with their terminators) and back (up to the
// first terminator). In ReadAnsiTextBlock each byte that is not valid code
// page 936 becomes U+FFFD, so the rest of the text is kept.
std::string MakeUnicodeTextBlock(std::wstring_view text);
std::wstring ReadUnicodeTextBlock(std::string_view block);
std::string MakeAnsiTextBlock(std::wstring_view text);
std::wstring ReadAnsiTextBlock(std::string_view block);

// A file-drop block: a 20-byte header (offset of the list, drop point 0,0,
// not in the non-client area, wide flag) followed by the zero-terminated
// names and one more terminator. Narrow names are code page 936.
std::string MakeFileDropBlock(const std::vector<std::wstring>& paths, bool wide);
// The names of a file-drop block; nullopt when the block is malformed.
std::optional<std::vector<std::wstring>> ReadFileDropBlock(std::string_view block);

// ---- the seam ----

// What a clipboard backend answers: the operations above of the same names.
class IClipboard {
 public:
  virtual ~IClipboard() = default;
  virtual bool Open(WindowHandle owner) = 0;
  virtual bool Close() = 0;
  virtual bool Empty() = 0;
  virtual bool SetData(unsigned format, std::string block) = 0;
  virtual std::optional<std::string> GetData(unsigned format) = 0;
  virtual bool IsFormatAvailable(unsigned format) = 0;
  virtual WindowHandle GetOwner() = 0;
  virtual unsigned RegisterFormat(std::wstring_view name) = 0;
};

// The in-process twin and default: the blocks live in this process.
class InProcessClipboard final : public IClipboard {
 public:
  bool Open(WindowHandle owner) override;
  bool Close() override;
  bool Empty() override;
  bool SetData(unsigned format, std::string block) override;
  std::optional<std::string> GetData(unsigned format) override;
  bool IsFormatAvailable(unsigned format) override;
  WindowHandle GetOwner() override;
  unsigned RegisterFormat(std::wstring_view name) override;

  // Forgets all data, registered names stay; closes the clipboard.
  void Reset();
  // Stands for another program that holds the clipboard open: while true,
  // Open fails for everyone here.
  void SetHeldByOtherProgram(bool held);
};

InProcessClipboard& GetInProcessClipboard();

IClipboard& GetClipboard();
// Returns the clipboard it replaces (nullptr: the in-process twin); nullptr
// puts the twin back.
IClipboard* InstallClipboard(IClipboard* clipboard);

}  // namespace os
