// Feeds arbitrary bytes to the readers of the translation and recognition
// replies: nothing crashes and no exception leaves them (one that did would
// end a worker); recognised lines are whole lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "translate/text_recognition.h"
#include "translate/translation_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  try {
    translation::ReadOwnServerTranslation(input);
    translation::ReadBaiduTranslation(input);
    const std::string lines = ReadTextRecognitionReply(input);
    if (!lines.empty() && lines.back() != '\n') std::abort();
  } catch (...) {
    std::abort();
  }
  return 0;
}
