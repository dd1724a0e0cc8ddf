#include "config/regex_match.h"

#include <algorithm>
#include <regex>
#include <vector>

namespace {

bool IsQuantifier(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The engine reads counts and back-reference numbers into a long without a
// bound; nine digits always fit.
constexpr std::size_t kMostDigits = 9;

std::size_t DigitsAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end - at;
}

bool HasOverlongNumber(std::string_view pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      if (DigitsAt(pattern, i + 1) > kMostDigits) return true;
      ++i;
    } else if (pattern[i] == '{') {
      const std::size_t close = std::min(pattern.find('}', i), pattern.size());
      for (std::size_t j = i + 1; j < close; ++j) {
        const std::size_t digits = DigitsAt(pattern.substr(0, close), j);
        if (digits > kMostDigits) return true;
        j += digits;
      }
    }
  }
  return false;
}

// A quantified group the backtracking engine may try in exponentially many
// ways: one holding a quantifier, or one with an alternative that matches
// nothing ("(a*)*", "(|){40}").
bool HasAmbiguousQuantifiedGroup(std::string_view pattern) {
  struct Group {
    bool quantified = false;  // holds a quantifier
    bool empty = true;        // the current alternative holds nothing yet
    bool emptyAlternative = false;
  };
  Group whole;
  std::vector<Group> open;
  bool inClass = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    Group& current = open.empty() ? whole : open.back();
    if (inClass) {
      if (c == '\\') ++i;
      inClass = c != ']';
    } else if (c == '\\') {
      ++i;
      current.empty = false;
    } else if (c == '[') {
      inClass = true;
      current.empty = false;
    } else if (c == '(') {
      open.emplace_back();
      if (i + 2 < pattern.size() && pattern[i + 1] == '?') i += 2;  // "(?:", "(?=", "(?!"
    } else if (c == '|') {
      if (current.empty) current.emptyAlternative = true;
      current.empty = true;
    } else if (c == ')') {
      if (open.empty()) continue;  // unbalanced: the engine refuses it
      Group inner = open.back();
      open.pop_back();
      if (inner.empty) inner.emptyAlternative = true;
      const bool quantified = i + 1 < pattern.size() && IsQuantifier(pattern[i + 1]);
      if (quantified && (inner.quantified || inner.emptyAlternative)) return true;
      Group& outer = open.empty() ? whole : open.back();
      outer.empty = false;
      outer.quantified = outer.quantified || inner.quantified || quantified;
    } else if (IsQuantifier(c)) {
      current.quantified = true;
    } else {
      current.empty = false;
    }
  }
  return false;
}

}  // namespace

bool EngineMishandles(std::string_view pattern) {
  return HasRepeatedQuantifier(pattern) || HasOverlongNumber(pattern) || HasAmbiguousQuantifiedGroup(pattern);
}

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
  if (EngineMishandles(expression)) return false;
  try {
    const std::regex pattern(expression, std::regex::ECMAScript | std::regex::icase);
    return std::regex_match(text.begin(), text.end(), pattern);
  } catch (const std::exception&) {
    return false;
  }
}
