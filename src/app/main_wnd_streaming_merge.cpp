// The merge of the dictation engine's streaming results (UI thread). All
// three merges keep the session's segments in m_segments: a replacement
// takes every segment its range names out of the text, so the current text
// is always the text of the segments still standing, and the change to type
// is the difference between the text before and after the result, counted
// in whole characters.
#include <mutex>
#include <optional>
#include <string>

#include "app/main_wnd.h"
#include "app/streaming_merge.h"
#include "config/text_helpers.h"

std::string CMainWnd::AssembleStreamingResult(const std::string& json) {
  const std::optional<StreamingResult> result = ParseStreamingResult(json);
  if (!result) return {};
  if (result->sn == 1) m_assembledText.clear();
  ApplyStreamingResult(m_segments, *result, false);
  m_assembledText = StandingText(m_segments);
  return WideStringToUtf8(m_assembledText);
}

std::wstring CMainWnd::AssembleAndTypeStreamingResult(const std::string& json, int /*flag*/) {
  const std::optional<StreamingResult> result = ParseStreamingResult(json);
  if (!result) return {};
  // A new service session starts a new text; what was typed before stays.
  std::wstring before = result->sn == 1 ? std::wstring() : m_assembledText;
  ApplyStreamingResult(m_segments, *result, true);
  m_assembledText = StandingText(m_segments);
  std::wstring piece = m_assembledText;
  const int backspaces = StripCommonPrefix(piece, before);
  TypeQueuedText(piece, result->isLast, backspaces);
  return piece;
}

std::wstring CMainWnd::MergeStreamingResult(const std::string& json) {
  const std::optional<StreamingResult> result = ParseStreamingResult(json);
  if (!result) return {};
  if (result->sn == 1) m_lastMergeText.clear();
  std::wstring before = result->sn == 1 ? std::wstring() : StandingText(m_segments);
  ApplyStreamingResult(m_segments, *result, true);
  std::wstring after = StandingText(m_segments);
  m_lastMergeText = result->text;
  std::wstring piece = after;
  std::wstring deleted = before;
  StripCommonPrefix(piece, deleted);
  m_replaceCount = static_cast<int>(WideStringToUtf8(deleted).size());
  std::string merged = WideStringToUtf8(after);
  {
    os::MutexLock lock(m_sessionTextMutex);
    m_mergedText = merged;
  }
  return after;
}
