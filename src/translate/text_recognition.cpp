#include "translate/text_recognition.h"

#include <json/json.h>

#include <exception>

#include "cloud/api_request.h"
#include "config/api_hosts.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "messages/window_messages.h"
#include "os/window_system.h"
#include "translate/translation_workers.h"

namespace {

constexpr long kTimeoutSeconds = 3;
constexpr const char* kFormHeader = "Content-Type:application/x-www-form-urlencoded; charset=utf-8";

}  // namespace

std::string TextRecognitionBody(const std::string& requestText, const std::string& language) {
  return "content=" + requestText + "&language=" + language;
}

std::string ReadTextRecognitionReply(std::string_view reply) {
  std::string lines;
  try {
    const std::optional<Json::Value> root = ParseReplyObject(reply);
    if (!root || ReplyText(*root, "statusCode").value_or(std::string()) != "200") return lines;
    const Json::Value& data = (*root)["data"];
    if (!data.isObject()) return lines;
    const Json::Value& words = data["words"];
    if (!words.isArray()) return lines;
    for (const Json::Value& word : words) {
      if (!word.isObject()) continue;
      const std::optional<std::string> text = ReplyText(word, "text");
      if (!text) break;  // a "text" that is no text ends the reading
      if (!text->empty()) lines += *text + "\n";
    }
  } catch (const std::exception&) {
    // a reading error ends the reading; the lines so far stay
  }
  return lines;
}

std::string RecognizeText(const std::string& requestText) {
  const std::string body = TextRecognitionBody(requestText, CAppConfig::Instance()->GetScreenInputLan());
  std::string reply;
  std::string lines;
  if (translation::Transfer(MakerSecureApiUrl("/api/ocrbase64"), &body, kTimeoutSeconds, reply, kFormHeader) &&
      !reply.empty()) {
    lines = ReadTextRecognitionReply(reply);
  }
  return lines.empty() ? kNoRecognitionResult : lines;
}

bool StartTextRecognition(std::unique_ptr<TextRecognitionBlock> block) {
  std::shared_ptr<TextRecognitionBlock> shared(std::move(block));
  return translation::StartWorker([shared]() mutable {
    const std::string requestText = shared->requestText;
    shared.reset();  // the block is freed once its text is copied
    const std::wstring text = Utf8ToWide(RecognizeText(requestText).c_str());
    os::SendMessageW(FindMainWindow(), UM_OCR_RESULT, reinterpret_cast<os::Wparam>(text.c_str()), 0);
  });
}
