// Feeds arbitrary result objects, one a line, to the streaming merge's
// segment list: nothing crashes, the standing text is valid UTF-8 made of
// the texts of standing segments, and the common-prefix cut leaves what
// differs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "app/streaming_merge.h"
#include "config/text_helpers.h"

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<StreamingSegment> segments;
  std::wstring before;
  std::size_t at = 0;
  while (at <= input.size()) {
    std::size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    const std::optional<StreamingResult> result = ParseStreamingResult(std::string(input.substr(at, end - at)));
    at = end + 1;
    if (!result) continue;
    Check(WideStringToUtf8(Utf8StringToWide(result->text)) == result->text);
    ApplyStreamingResult(segments, *result, (at & 1) != 0);
    const std::wstring after = StandingText(segments);
    Check(WideStringToUtf8(Utf8StringToWide(WideStringToUtf8(after))) == WideStringToUtf8(after));
    std::wstring piece = after;
    std::wstring old = result->sn == 1 ? std::wstring() : before;
    const std::size_t oldLength = old.size();
    const int deleted = StripCommonPrefix(piece, old);
    Check(deleted >= 0 && static_cast<std::size_t>(deleted) <= oldLength);
    // What stays of the old text followed by the piece is the new text.
    if (result->sn != 1 && !after.empty()) Check(before.substr(0, oldLength - deleted) + piece == after);
    before = after;
  }
  return 0;
}
