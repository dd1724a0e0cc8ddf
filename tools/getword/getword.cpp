// A stand-in for the outside word-capture library: the 22 exports the
// program resolves, a highlight-ready callback, and one driver export that
// only tests and the run tool call to report a highlighted word. The report
// reaches the callback from a thread of the library's own, as the real
// library's hooks would.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#define GETWORD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using HighlightReadyCallback = int (*)(std::uint32_t packedPoint, std::uint32_t window);

std::mutex g_mutex;
HighlightReadyCallback g_callback = nullptr;  // guarded by g_mutex
bool g_highlightCapture = false;              // guarded by g_mutex
int g_delay = 0;                              // guarded by g_mutex
std::u16string g_text;                        // guarded by g_mutex: the last report's word
std::uint32_t g_point = 0;                    // guarded by g_mutex

char16_t* Copy(const std::u16string& text) {
  auto* out = static_cast<char16_t*>(std::calloc(text.size() + 1, sizeof(char16_t)));
  if (out != nullptr) std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  return out;
}

}  // namespace

#define GETWORD_UNUSED(name) \
  GETWORD_EXPORT int name() { return 0; }

GETWORD_UNUSED(SetNotifyWnd)
GETWORD_UNUSED(UnSetNotifyWnd)
GETWORD_UNUSED(EnableCursorCapture)
GETWORD_UNUSED(EnableHotkeyCapture)
GETWORD_UNUSED(GetString)
GETWORD_UNUSED(GetString2)
GETWORD_UNUSED(GetRectString)
GETWORD_UNUSED(GetRectStringPairs)
GETWORD_UNUSED(GetPointStringPairs)
#ifndef GETWORD_OMIT_FreePairs
GETWORD_UNUSED(FreePairs)
#endif
GETWORD_UNUSED(GetPairItem)
GETWORD_UNUSED(GetHighlightText)
GETWORD_UNUSED(SetCaptureReadyCallback)
GETWORD_UNUSED(RemoveCaptureReadyCallback)
GETWORD_UNUSED(RemoveHighlightReadyCallback)
GETWORD_UNUSED(SetMouseMonitorCallback)
GETWORD_UNUSED(RemoveMouseMonitorCallback)

GETWORD_EXPORT int SetDelay(int delay) {
  std::lock_guard lock(g_mutex);
  g_delay = delay;
  return 1;
}

GETWORD_EXPORT int EnableHighlightCapture(int enable) {
  std::lock_guard lock(g_mutex);
  g_highlightCapture = enable != 0;
  return 1;
}

#ifndef GETWORD_OMIT_SetHighlightReadyCallback
GETWORD_EXPORT int SetHighlightReadyCallback(HighlightReadyCallback callback) {
  std::lock_guard lock(g_mutex);
  g_callback = callback;
  return 1;
}
#endif

// The word of the last report when the point is the reported one.
GETWORD_EXPORT int GetHighlightText2(unsigned x, unsigned y, char16_t** text) {
  if (text == nullptr) return 0;
  std::lock_guard lock(g_mutex);
  if (g_text.empty() || (x | (y << 16)) != g_point) return 0;
  *text = Copy(g_text);
  return *text != nullptr ? 1 : 0;
}

GETWORD_EXPORT void FreeString(char16_t** text) {
  if (text == nullptr) return;
  std::free(*text);
  *text = nullptr;
}

// ---- driver, for tests and the run tool ----

// Reports a highlighted word at a point (x in the low, y in the high 16
// bits) under a window (its 32-bit id) from a thread of the library's own,
// when highlight capture is on; waits until the callback has returned.
// Returns 1 when the callback ran.
GETWORD_EXPORT int TalvexGetWordReportHighlight(std::uint32_t packedPoint, std::uint32_t window,
                                                 const char16_t* word) {
  HighlightReadyCallback callback = nullptr;
  {
    std::lock_guard lock(g_mutex);
    if (!g_highlightCapture || g_callback == nullptr) return 0;
    callback = g_callback;
    g_text = word != nullptr ? std::u16string(word) : std::u16string();
    g_point = packedPoint;
  }
  std::thread reporter([callback, packedPoint, window] { callback(packedPoint, window); });
  reporter.join();
  return 1;
}

// The delay last set and whether capture is on, for tests.
GETWORD_EXPORT int TalvexGetWordDelay() {
  std::lock_guard lock(g_mutex);
  return g_delay;
}
GETWORD_EXPORT int TalvexGetWordCaptureEnabled() {
  std::lock_guard lock(g_mutex);
  return g_highlightCapture ? 1 : 0;
}
