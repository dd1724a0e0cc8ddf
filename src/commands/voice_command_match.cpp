#include "commands/voice_command_match.h"

#include <cstring>
#include <regex>

#include "config/regex_match.h"
#include "os/codepage.h"

namespace {

bool IsRegexSpecial(char c) { return std::strchr("\\^$.|?*+()[]{}", c) != nullptr && c != '\0'; }

// Length of the character at i: 2 for a lead byte with its trail, else 1.
std::size_t CharacterLength(std::string_view text, std::size_t i) {
  return os::IsCp936LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// The word as a pattern: single-byte characters as they are, so their
// special meaning stays; the trail byte of a double-byte character escaped
// where it is special, since it is part of a character, not a character.
std::string PatternOf(std::string_view word) {
  std::string pattern;
  for (std::size_t i = 0; i < word.size();) {
    const std::size_t length = CharacterLength(word, i);
    pattern += word[i];
    if (length == 2) {
      if (IsRegexSpecial(word[i + 1])) pattern += '\\';
      pattern += word[i + 1];
    }
    i += length;
  }
  return pattern;
}

bool HasRegexSpecial(std::string_view word) {
  for (std::size_t i = 0; i < word.size(); i += CharacterLength(word, i)) {
    if (IsRegexSpecial(word[i])) return true;
  }
  return false;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string FoldAsciiCp936(std::string_view text) {
  std::string folded(text);
  for (std::size_t i = 0; i < folded.size();) {
    const std::size_t length = CharacterLength(folded, i);
    if (length == 1 && folded[i] >= 'A' && folded[i] <= 'Z') folded[i] = static_cast<char>(folded[i] - 'A' + 'a');
    i += length;
  }
  return folded;
}

bool ContainsAtCharacterBoundary(std::string_view phrase936, std::string_view word936) {
  if (word936.empty()) return true;
  for (std::size_t i = 0; i + word936.size() <= phrase936.size(); i += CharacterLength(phrase936, i)) {
    if (phrase936[i] == word936[0] && phrase936.compare(i, word936.size(), word936) == 0) return true;
  }
  return false;
}

bool MatchesExactly(const std::wstring& phrase, const std::wstring& word) { return phrase == word; }

bool MatchesContaining(std::string_view phrase936, std::string_view word936) {
  return ContainsAtCharacterBoundary(FoldAsciiCp936(phrase936), FoldAsciiCp936(word936));
}

bool MatchesContainingExactCase(std::string_view phrase936, std::string_view word936) {
  return ContainsAtCharacterBoundary(phrase936, word936);
}

bool MatchesPrefixPattern(std::string_view phrase936, std::string_view word936) {
  const std::string phrase = FoldAsciiCp936(phrase936);
  const std::string word = FoldAsciiCp936(word936);
  // Without special characters the pattern is the word itself.
  if (!HasRegexSpecial(word)) return StartsWith(phrase, word);
  const std::string text = PatternOf(word);
  if (EngineMishandles(text)) return false;
  try {
    const std::regex pattern(text, std::regex::ECMAScript);
    return std::regex_search(phrase, pattern, std::regex_constants::match_continuous);
  } catch (const std::exception&) {
    return false;
  }
}

PhraseMatch MatchPhrase(const std::wstring& phrase, std::string_view phrase936, const std::wstring& word,
                        std::string_view word936) {
  if (MatchesExactly(phrase, word)) return PhraseMatch::kExact;
  if (MatchesContaining(phrase936, word936)) return PhraseMatch::kContaining;
  if (MatchesPrefixPattern(phrase936, word936)) return PhraseMatch::kPrefixPattern;
  return PhraseMatch::kNone;
}
