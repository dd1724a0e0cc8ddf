#include "cloud/window_manager_doubles.h"

#include <mutex>

#include "app/window_manager.h"
#include "os/codepage.h"

namespace {

std::mutex g_callsMutex;  // guards g_calls
std::vector<std::string> g_calls;

void Record(std::string call) {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  g_calls.push_back(std::move(call));
}

}  // namespace

namespace testsupport {

std::vector<std::string> WindowManagerCalls() {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  return g_calls;
}

}  // namespace testsupport

CWindowManager* CWindowManager::GetInstance() {
  static CWindowManager* instance = new CWindowManager();
  return instance;
}

void CWindowManager::SearchSelection() { Record("search_selection"); }

void CWindowManager::SendChatText(const std::wstring& text, bool maximize) {
  Record("chat_text '" + os::EncodeUtf8(text) + "' " + (maximize ? "true" : "false"));
}
