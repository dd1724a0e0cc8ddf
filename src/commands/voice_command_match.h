// How a spoken phrase is tested against a command word. The containment and
// prefix tests work on code page 936 text, where a byte is not a character:
// only single-byte characters are folded, and a match starts on a character
// boundary, so "A" never matches the trail byte of a double-byte character.
#pragma once

#include <string>
#include <string_view>

// A copy with ASCII A-Z folded to lower case in single-byte characters only
// (trail bytes 0x41-0x5A of double-byte characters stay as they are).
std::string FoldAsciiCp936(std::string_view text);

// True when the word occurs in the phrase starting on a character boundary,
// byte for byte. An empty word occurs in every phrase.
bool ContainsAtCharacterBoundary(std::string_view phrase936, std::string_view word936);

// The exact test: the wide texts are equal, case-sensitive.
bool MatchesExactly(const std::wstring& phrase, const std::wstring& word);
// Containment regardless of the case of ASCII letters.
bool MatchesContaining(std::string_view phrase936, std::string_view word936);
// Containment byte for byte, case-sensitive.
bool MatchesContainingExactCase(std::string_view phrase936, std::string_view word936);
// The prefix pattern: the word as an ECMAScript regular expression (its
// characters special in expressions keep their meaning) matched at the
// phrase's start, regardless of the case of ASCII letters. A word that is no
// valid expression, or any error while matching, is no match.
bool MatchesPrefixPattern(std::string_view phrase936, std::string_view word936);

// The three tests of the user's commands and the applications, as one:
// exact, else containing, else the prefix pattern.
enum class PhraseMatch { kNone, kExact, kContaining, kPrefixPattern };
PhraseMatch MatchPhrase(const std::wstring& phrase, std::string_view phrase936, const std::wstring& word,
                        std::string_view word936);
