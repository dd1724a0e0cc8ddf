// The fake chat page: the functions the chat pages define for the program's
// scripts (externalFunc, handlInputValue, clearBox), each reporting its
// arguments. DuktapePage runs the page and the scripts in Duktape; the fake
// chat site serves the same script to a real browser.
#pragma once

#include <mutex>
#include <string>
#include <vector>

struct duk_hthread;

namespace testsupport {

// The page's script; its functions call report(name, arguments...).
extern const char* const kFakeChatPageScript;

struct PageCall {
  std::string function;
  std::vector<std::wstring> arguments;  // as the page received them, UTF-16 units as values
  friend bool operator==(const PageCall&, const PageCall&) = default;
};

class DuktapePage {
 public:
  DuktapePage();
  ~DuktapePage();
  DuktapePage(const DuktapePage&) = delete;
  DuktapePage& operator=(const DuktapePage&) = delete;

  // Runs a script (UTF-8) in the page; false when it failed (a syntax error,
  // a call of a function the page lacks), which leaves the page as it was.
  bool Run(const std::string& script);
  std::vector<PageCall> Calls() const;
  int Failures() const;

 private:
  static int Report(duk_hthread* context);

  duk_hthread* context_;
  mutable std::mutex mutex_;  // guards calls_ and failures_
  std::vector<PageCall> calls_;
  int failures_ = 0;
};

// Duktape's internal text (CESU-8, with 4-byte sequences for characters
// past U+FFFF) as wide text, a surrogate as its own value.
std::wstring DecodeDuktapeText(const std::string& bytes);

// A text as a script engine's strings hold it: UTF-16 units, so a lone high
// and low surrogate side by side are the character they make.
std::u16string Utf16Units(const std::wstring& text);

}  // namespace testsupport
