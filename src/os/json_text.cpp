#include "os/json_text.h"

#include <exception>
#include <memory>

namespace os {

bool ParseJson(std::string_view text, Json::Value& root, const Json::CharReaderBuilder& settings,
               std::string* errors) {
  const std::unique_ptr<Json::CharReader> reader(settings.newCharReader());
  try {
    return reader->parse(text.data(), text.data() + text.size(), &root, errors);
  } catch (const std::exception& error) {
    if (errors != nullptr) *errors = error.what();
    return false;
  }
}

bool ParseJson(std::string_view text, Json::Value& root) {
  static const Json::CharReaderBuilder defaults;  // only its const newCharReader is called
  return ParseJson(text, root, defaults);
}

}  // namespace os
