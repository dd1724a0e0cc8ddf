// The pieces of the streaming-result merge that hold no window state: one
// dictation result object read, and the session's segments it revises.
//
// With dynamic correction every result is one numbered segment that either
// appends to the text ("apd") or replaces the segments its "rg" range names
// ("rpl"). The current text is the text of the segments still standing, in
// arrival order.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct StreamingSegment {
  int sn = 0;
  std::string text;       // UTF-8
  std::wstring wideText;  // the same text
  bool isLast = false;
  bool replaced = false;  // a later result replaced it: it no longer counts
};

// One result object as the merges read it.
struct StreamingResult {
  int sn = 0;
  bool isLast = false;
  bool replace = false;      // "pgs" is "rpl"
  bool rangeValid = false;   // "rg" holds exactly two integers
  int rangeFirst = 0;
  int rangeLast = 0;
  std::string text;          // every "w" of every "cw" of every "ws", in order (valid UTF-8)
};

// nullopt for an empty text, one that is not a JSON object, or members of
// the wrong type.
std::optional<StreamingResult> ParseStreamingResult(const std::string& json);

// Removes the characters both texts share at their start from both; returns
// how many characters of oldText are left (to be deleted before the rest of
// newText is typed). An empty newText or oldText changes nothing.
int StripCommonPrefix(std::wstring& newText, std::wstring& oldText);

// Adds the result to the segments: a replacement first takes every standing
// segment in its range out of the text. A replacement whose range is
// malformed counts as an append when appendMalformed is set, else it is
// kept out of the text. Segment 1 starts the list over.
void ApplyStreamingResult(std::vector<StreamingSegment>& segments, const StreamingResult& result,
                          bool appendMalformed);

// The text of the standing segments.
std::wstring StandingText(const std::vector<StreamingSegment>& segments);
