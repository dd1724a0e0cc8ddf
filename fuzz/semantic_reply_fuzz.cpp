// Feeds arbitrary bytes to the semantic-parse reply reader: nothing crashes,
// and only an understood reply carries a value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/semantic_reply.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SemanticReply reply = ReadSemanticReply(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzzing::Check(reply.kind == SemanticReply::Kind::kValue || reply.value.empty());
  return 0;
}
