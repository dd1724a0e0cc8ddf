// Builds the chat page's scripts from arbitrary text and runs them in the
// fake chat page: each must run, call the page function once, and hand it
// exactly the text (as the UTF-16 units a page's strings hold).
#include <cstddef>
#include <cstdint>
#include <string>

#include "chat/chat_script.h"
#include "fuzz_input.h"
#include "os/codepage.h"
#include "support/fake_chat_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input input(data, size);
  const bool send = (input.Byte() & 1) != 0;
  const std::string mouseType = (input.Byte() & 1) != 0 ? "209" : "50";
  // Three bytes a character: every scalar value and surrogate can come up.
  std::wstring text;
  while (!input.empty()) {
    const std::uint32_t value = (input.Byte() << 16 | input.Byte() << 8 | input.Byte()) % 0x110000;
    text += static_cast<wchar_t>(value);
  }
  const std::wstring script =
      chat::BuildChatScript(send ? chat::ChatScript::Send : chat::ChatScript::Input, mouseType, text);
  testsupport::DuktapePage page;
  fuzzing::Check(page.Run(os::EncodeUtf8(script)));
  const auto calls = page.Calls();
  fuzzing::Check(calls.size() == 1 && calls[0].arguments.size() == 2);
  const std::wstring& received = mouseType == "209" ? calls[0].arguments[1] : calls[0].arguments[0];
  fuzzing::Check(testsupport::Utf16Units(received) == testsupport::Utf16Units(text));
  return 0;
}
