// Text recognition on the maker's server: the overlay's image (its Base64
// JPEG, form-encoded) goes to "/api/ocrbase64" on a worker of its own, and
// the recognised lines reach the main window as UM_OCR_RESULT.
#pragma once

#include <memory>
#include <string>
#include <string_view>

// What the overlay hands its worker; the worker owns and frees it.
struct TextRecognitionBlock {
  const void* overlay = nullptr;  // the overlay that started it; never read
  std::string requestText;        // the form-encoded Base64 text of the JPEG
};

// The shown text of every failed recognition.
inline constexpr const char* kNoRecognitionResult = "No recognition result";

// Starts the counted worker; false when it cannot start (the block is freed).
bool StartTextRecognition(std::unique_ptr<TextRecognitionBlock> block);

// "content=" + request text + "&language=" + language.
std::string TextRecognitionBody(const std::string& requestText, const std::string& language);
// Each non-empty "text" of "data"."words", each followed by "\n", when
// "statusCode" reads "200"; what was collected before a reading error stays.
std::string ReadTextRecognitionReply(std::string_view reply);
// The request, on the calling thread: the recognised lines, or
// kNoRecognitionResult.
std::string RecognizeText(const std::string& requestText);
