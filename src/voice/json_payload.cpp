#include "voice/json_payload.h"

#include <exception>
#include <memory>

bool ParseJsonPayload(std::string_view payload, Json::Value& root) {
  try {
    const Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(payload.data(), payload.data() + payload.size(), &root, nullptr);
  } catch (const std::exception&) {
    return false;  // nesting beyond the reader's limit
  }
}
