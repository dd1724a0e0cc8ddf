// A recording double of the window manager's operations that the key-action
// executor calls. A test binary links it in place of the application shell.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// "search_selection", "chat_text '<text>' <maximize>", in call order.
std::vector<std::string> WindowManagerCalls();

}  // namespace testsupport
