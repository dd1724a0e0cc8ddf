// Not yet built: loading the word-capture library. Until it comes, the
// library is never found, so word capture stays silently off.
#include "translate/word_capture.h"

WordCaptureFunctions& WordCaptureTable() {
  static WordCaptureFunctions table;
  return table;
}

bool LoadWordCapture() { return false; }

bool UnloadWordCapture() {
  WordCaptureTable() = WordCaptureFunctions{};
  return false;  // no module is ever held
}
