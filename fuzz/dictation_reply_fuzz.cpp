// Feeds arbitrary bytes to the dictation engine's reply reader: nothing
// crashes, and a result it passes on is one JSON text with a line feed that
// reads back the same way.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "voice/xf_engine.h"

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string payload(reinterpret_cast<const char*>(data), size);
  const std::optional<XfReply> reply = XfReadReply(payload);
  if (!reply || reply->result.empty()) return 0;
  Check(reply->result.back() == '\n');
  // Wrapped as a reply's result, it is read back as the same text.
  const std::optional<XfReply> again =
      XfReadReply("{\"code\":0,\"data\":{\"status\":1,\"result\":" + reply->result + "}}");
  Check(again && again->result == reply->result && again->dataStatus == 1);
  return 0;
}
