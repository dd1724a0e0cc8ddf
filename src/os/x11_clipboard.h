// The clipboard of an X11 desktop: the CLIPBOARD selection.
//
// What the program sets is kept here and offered from a thread of its own,
// which owns the selection from the CloseClipboard that follows a change
// until another program takes it, and answers TARGETS, UTF8_STRING,
// text/plain;charset=utf-8 and STRING for the text formats, text/uri-list
// for CF_HDROP and a registered format's own name for its bytes; a text
// larger than one request goes in INCR steps. While another program owns
// the selection, GetClipboardData and IsClipboardFormatAvailable ask it, and
// give up after the read time-out (1 s) when it does not answer.
//
// Opening stays the program's own: OpenClipboard fails only while another
// thread of the program has it open.
#pragma once

#include <chrono>
#include <memory>

#include "os/clipboard.h"

namespace os {

class X11Clipboard final : public IClipboard {
 public:
  // Null when no server answers at displayName (null: $DISPLAY).
  static std::unique_ptr<X11Clipboard> Connect(const char* displayName);
  ~X11Clipboard() override;
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  bool Open(WindowHandle owner) override;
  bool Close() override;
  bool Empty() override;
  bool SetData(unsigned format, std::string block) override;
  std::optional<std::string> GetData(unsigned format) override;
  bool IsFormatAvailable(unsigned format) override;
  WindowHandle GetOwner() override;
  unsigned RegisterFormat(std::wstring_view name) override;

  void SetReadTimeout(std::chrono::milliseconds timeout);
  // The largest piece one property write carries (INCR above it); tests lower it.
  void SetIncrementalChunk(std::size_t bytes);

 private:
  struct Impl;
  explicit X11Clipboard(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace os
