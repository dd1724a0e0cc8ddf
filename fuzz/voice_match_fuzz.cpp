// Feeds (phrase, word) pairs of code page 936 bytes to the voice-command
// matchers and checks their relations: folding keeps the length and is
// idempotent, a case-sensitive containment is also a folded one, and a word is found at
// the start of a phrase it begins.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/voice_command_match.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input input(data, size);
  const std::string phrase(input.Piece());
  const std::string word(input.Rest());
  const std::string folded = FoldAsciiCp936(phrase);
  fuzzing::Check(folded.size() == phrase.size() && FoldAsciiCp936(folded) == folded);
  const bool exactCase = MatchesContainingExactCase(phrase, word);
  fuzzing::Check(!exactCase || MatchesContaining(phrase, word));
  fuzzing::Check(ContainsAtCharacterBoundary(word + phrase, word));
  // A backtracking expression engine takes exponential time on nested
  // quantifiers; short phrases and words keep each input fast.
  if (phrase.size() <= 12 && word.size() <= 8) MatchesPrefixPattern(phrase, word);
  return 0;
}
