// The command executor over common.ini: the phrases of its folder, file and
// website sections, else the semantic-parse service, else the web search.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "config/regex_match.h"
#include "config/semantic_reply.h"
#include "config/text_helpers.h"
#include "config/web_search.h"
#include "os/ini_file.h"
#include "os/paths.h"
#include "os/shell.h"

namespace {

constexpr std::size_t kSectionBytes = 2048;  // the section reader's buffer: longer sections are cut
constexpr int kSemanticTimeoutSeconds = 3;
constexpr int kShellSuccessAbove = 32;
constexpr std::array<const char*, 3> kSections = {"folder", "file", "website"};

bool OpenTarget(const std::wstring& target) { return os::ShellExecuteOpen(target, L"") > kShellSuccessAbove; }

// The sections a type names: the empty type all, a section's name (exactly)
// that one, anything else none.
std::vector<std::string> SectionsOf(const std::string& type) {
  if (type.empty()) return {kSections.begin(), kSections.end()};
  for (const char* section : kSections) {
    if (type == section) return {section};
  }
  return {};
}

bool RunSections(const std::vector<std::string>& sections, const std::string& text, const std::string& openKey) {
  const std::string path = CAppConfig::Instance()->GetCommonIniPath();
  for (const std::string& section : sections) {
    for (const std::string& line : os::IniReadSection(path, section, kSectionBytes)) {
      const std::size_t equals = line.find('=');
      const std::string phrase = UnescapeUnicode(line.substr(0, equals));
      const std::string target = UnescapeUnicode(equals == std::string::npos ? line : line.substr(equals + 1));
      // The phrase is expression text: its operators keep their meaning.
      if (text != phrase && !FullMatchIgnoringCase(openKey + ".*" + phrase, text)) continue;
      if (OpenTarget(AnsiToWide(target))) return true;
    }
  }
  return false;
}

// The question as the request and the web search carry it: UTF-8 with every
// byte from 0x80 up, and the blank, "&", "#", "%", "+" and "=", as "%XX", so
// the words of a question neither break the address nor change the request;
// every other ASCII character stays as it is.
std::string EncodeQuestion(const std::wstring& question) {
  std::string encoded;
  for (const unsigned char byte : WideStringToUtf8(question)) {
    if (byte >= 0x80 || std::string_view(" &#%+=").find(static_cast<char>(byte)) != std::string_view::npos) {
      encoded += '%';
      encoded += HexDigit(byte >> 4);
      encoded += HexDigit(byte);
    } else {
      encoded += static_cast<char>(byte);
    }
  }
  return encoded;
}

// Asks the service; opens the value it names (the wide entry searches the
// web for an empty one), or searches the web.
void RunFallback(const std::wstring& question, bool searchForEmptyValue) {
  const std::string encoded = EncodeQuestion(question);
  const std::string url = SemanticParseUrl(encoded);
  std::string body;
  if (url.empty() || GetTimedHttpGet().HttpGetWithTimeout(url.c_str(), body, kSemanticTimeoutSeconds) == 0 ||
      body.empty()) {
    OpenWebSearchA(encoded);
    return;
  }
  const SemanticReply reply = ReadSemanticReply(body);
  switch (reply.kind) {
    case SemanticReply::Kind::kNotJson:
      return;
    case SemanticReply::Kind::kWebSearch:
      OpenWebSearchA(encoded);
      return;
    case SemanticReply::Kind::kValue:
      if (reply.value.empty()) {
        if (searchForEmptyValue) OpenWebSearchA(encoded);
        return;
      }
      // The reply is UTF-8; the result is not examined.
      os::ShellExecuteOpen(Utf8StringToWide(reply.value), L"");
      return;
  }
}

}  // namespace

std::string CAppConfig::GetCommonIniPath() { return os::PathToAnsi(os::ProgramFileForReading("common.ini")); }

std::string CAppConfig::GetRegexMatchOpenKey() {
  os::MutexLock lock(m_mutex);
  return ReadNarrow("regex_match_key", "regex_match_open_key", 512);
}

bool CAppConfig::ExecuteCommonIniCommand(const std::string& type, const std::string& text) {
  if (RunSections(SectionsOf(type), text, UnescapeUnicode(GetRegexMatchOpenKey()))) return true;
  RunFallback(AnsiToWide(text), false);
  return false;
}

bool CAppConfig::ExecuteCommonIniCommandW(const std::wstring& text) {
  if (RunSections(SectionsOf(""), WideToAnsi(text), UnescapeUnicode(GetRegexMatchOpenKey()))) return true;
  RunFallback(text, true);
  return false;
}
