#include "config/regex_match.h"

#include <regex>

namespace {

bool IsQuantifier(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

}  // namespace

bool HasRepeatedQuantifier(std::string_view pattern) {
  bool afterQuantifier = false;
  bool afterLazy = false;
  bool inClass = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      ++i;
      afterQuantifier = afterLazy = false;
      continue;
    }
    if (inClass) {
      inClass = c != ']';
      continue;
    }
    if (c == '[') {
      inClass = true;
      afterQuantifier = afterLazy = false;
      continue;
    }
    if (IsQuantifier(c)) {
      if (afterQuantifier && (c != '?' || afterLazy)) return true;
      afterLazy = afterQuantifier && c == '?';
      afterQuantifier = true;
      if (c == '{') {
        const std::size_t close = pattern.find('}', i);
        if (close == std::string_view::npos) return false;  // a literal brace; the engine decides
        i = close;
      }
      continue;
    }
    afterQuantifier = afterLazy = false;
  }
  return false;
}

bool FullMatchIgnoringCase(const std::string& expression, std::string_view text) {
  if (HasRepeatedQuantifier(expression)) return false;
  try {
    const std::regex pattern(expression, std::regex::ECMAScript | std::regex::icase);
    return std::regex_match(text.begin(), text.end(), pattern);
  } catch (const std::exception&) {
    return false;
  }
}
