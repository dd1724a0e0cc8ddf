// The merge of the dictation engine's streaming results: the cases of
// appends and replacements, and random well-formed streams whose whole text,
// typed field and merged text must equal a reference reconstruction.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/main_wnd.h"
#include "app/streaming_merge.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "main_window_fixture.h"
#include "support/foreign_app.h"

namespace {

// A result object; words with several candidates are given as {"a", "b"}.
std::string Result(int sn, const std::string& pgs, std::vector<int> rg, const std::vector<std::vector<std::string>>& words,
                   bool last = false) {
  std::string json = "{\"sn\":" + std::to_string(sn) + ",\"ls\":" + (last ? "true" : "false") + ",\"pgs\":\"" + pgs + "\"";
  if (!rg.empty()) {
    json += ",\"rg\":[";
    for (std::size_t i = 0; i < rg.size(); ++i) json += (i ? "," : "") + std::to_string(rg[i]);
    json += "]";
  }
  json += ",\"ws\":[";
  for (std::size_t i = 0; i < words.size(); ++i) {
    json += std::string(i ? "," : "") + "{\"bg\":0,\"cw\":[";
    for (std::size_t j = 0; j < words[i].size(); ++j) json += std::string(j ? "," : "") + "{\"w\":\"" + words[i][j] + "\"}";
    json += "]}";
  }
  return json + "]}";
}

std::string Apd(int sn, const std::string& text, bool last = false) { return Result(sn, "apd", {}, {{text}}, last); }
std::string Rpl(int sn, int first, int lastSn, const std::string& text, bool last = false) {
  return Result(sn, "rpl", {first, lastSn}, {{text}}, last);
}

TEST(StripCommonPrefixTest, LeavesWhatDiffers) {
  const struct {
    std::wstring newText, oldText;
    int left;
    std::wstring newRest, oldRest;
  } cases[] = {
      {L"今天天气", L"今天", 0, L"天气", L""},
      {L"今日", L"今天", 1, L"日", L"天"},
      {L"", L"今天", 2, L"", L"今天"},
      {L"今天", L"", 0, L"今天", L""},
      {L"abc", L"xyz", 3, L"abc", L"xyz"},
      {L"ab", L"abc", 1, L"", L"c"},
  };
  for (auto c : cases) {
    EXPECT_EQ(StripCommonPrefix(c.newText, c.oldText), c.left);
    EXPECT_EQ(c.newText, c.newRest);
    EXPECT_EQ(c.oldText, c.oldRest);
  }
}

TEST(ParseStreamingResultTest, ReadsEveryCandidateAndRejectsWhatIsNoObject) {
  const auto result = ParseStreamingResult(Result(3, "rpl", {1, 2}, {{"a", "b"}, {"c"}}, true));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->text, "abc");
  EXPECT_EQ(result->sn, 3);
  EXPECT_TRUE(result->isLast && result->replace && result->rangeValid);
  for (const char* bad : {"", "[]", "{", "\"text\"", "null"}) EXPECT_FALSE(ParseStreamingResult(bad)) << bad;
  // Members of the wrong type read as absent; broken UTF-8 does not pass on.
  const auto odd = ParseStreamingResult("{\"sn\":\"1\",\"rg\":[1],\"ws\":[{\"cw\":[{\"w\":\"\xe4\xbb\"}]}]}");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->sn, 0);
  EXPECT_FALSE(odd->rangeValid);
  EXPECT_EQ(WideStringToUtf8(Utf8StringToWide(odd->text)), odd->text);
}

class StreamingMergeTest : public apptest::MainWindowTest {
 protected:
  void SetUp() override {
    apptest::MainWindowTest::SetUp();
    CMainWnd::SetDeviceMonitorEnabled(false);
    CAppConfig* config = CAppConfig::Instance();
    config->SetTypeMode("type1");
    config->SetLanguage("ZH_CN");
    config->SetAsrLang("off");
    ASSERT_NE(CreateMainWindow(), nullptr);
    field_.Activate();
  }
  void TearDown() override {
    apptest::MainWindowTest::TearDown();
    CMainWnd::SetDeviceMonitorEnabled(true);
  }

  // Types the result and waits until the field has applied it.
  std::wstring Type(const std::string& json) {
    const std::wstring piece = main_->AssembleAndTypeStreamingResult(json, 0);
    os::RunUntilIdle();
    EXPECT_TRUE(field_.WaitIdle());
    return piece;
  }

  testsupport::ForeignTextField field_;
};

TEST_F(StreamingMergeTest, RevisionsOfTheLastSegmentTypeOnlyTheirNewTail) {
  const std::string results[] = {Apd(1, "今天"), Rpl(2, 1, 1, "今天天气"), Rpl(3, 1, 2, "今天天气很好")};
  const char* wholes[] = {"今天", "今天天气", "今天天气很好"};
  const wchar_t* pieces[] = {L"今天", L"天气", L"很好"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(main_->AssembleStreamingResult(results[i]), wholes[i]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Type(results[i]), pieces[i]);
  EXPECT_EQ(field_.Text(), L"今天天气很好");
}

TEST_F(StreamingMergeTest, EachMergeFollowsTheCasesOfAppendAndReplace) {
  const struct Case {
    const char* name;
    std::vector<std::string> results;
    std::string assembled;  // AssembleStreamingResult after the last
    std::wstring field;     // the field after AssembleAndTypeStreamingResult of each
    std::wstring merged;    // MergeStreamingResult after the last
  } cases[] = {
      {"a changed character", {Apd(1, "今天"), Rpl(2, 1, 1, "今日")}, "今日", L"今日", L"今日"},
      {"a range of one element",
       {Apd(1, "今天"), Result(2, "rpl", {1}, {{"天气"}})},
       "今天",
       L"今天天气",
       L"今天天气"},
      {"a segment never received", {Apd(1, "今天"), Rpl(2, 5, 5, "天气")}, "今天天气", L"今天天气", L"今天天气"},
      {"two candidates of a word", {Result(1, "apd", {}, {{"a", "b"}})}, "ab", L"ab", L"ab"},
      // The range's every segment is replaced, not only its last.
      {"a range over two appends",
       {Apd(1, "今天"), Apd(2, "天气"), Rpl(3, 1, 2, "今天天气很好")},
       "今天天气很好",
       L"今天天气很好",
       L"今天天气很好"},
      {"a final replacement",
       {Apd(1, "今天天气"), Rpl(2, 1, 1, "今天天气很好", true)},
       "今天天气很好",
       L"今天天气很好",
       L"今天天气很好"},
      {"an earlier segment stays", {Apd(1, "你好"), Apd(2, "今天"), Rpl(3, 2, 2, "明天")}, "你好明天",
       L"你好明天", L"你好明天"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string assembled;
    std::wstring merged;
    field_.SetText(L"");
    // One merge at a time: a session's results go through one of them.
    for (const std::string& json : c.results) assembled = main_->AssembleStreamingResult(json);
    for (const std::string& json : c.results) Type(json);
    for (const std::string& json : c.results) merged = main_->MergeStreamingResult(json);
    EXPECT_EQ(assembled, c.assembled);
    EXPECT_EQ(field_.Text(), c.field);
    EXPECT_EQ(merged, c.merged);
  }
}

TEST_F(StreamingMergeTest, AnUnparsableResultChangesNothing) {
  EXPECT_EQ(main_->AssembleStreamingResult(Apd(1, "今天")), "今天");
  EXPECT_EQ(Type(Apd(1, "今天")), L"今天");
  for (const char* bad : {"", "not json", "[1,2]"}) {
    EXPECT_EQ(main_->AssembleStreamingResult(bad), "");
    EXPECT_EQ(Type(bad), L"");
    EXPECT_EQ(main_->MergeStreamingResult(bad), L"");
  }
  EXPECT_EQ(field_.Text(), L"今天");
  EXPECT_EQ(main_->AssembleStreamingResult(Apd(2, "天气")), "今天天气");
}

// The merge the chat window's model uses deletes whole characters: the
// revision of one Chinese character leaves no part of a UTF-8 sequence.
TEST_F(StreamingMergeTest, TheMergedTextChangesByWholeCharactersAndStartsOverEachSession) {
  EXPECT_EQ(main_->MergeStreamingResult(Apd(1, "今天天气")), L"今天天气");
  EXPECT_EQ(main_->MergeStreamingResult(Rpl(2, 1, 1, "今天天汽")), L"今天天汽");
  EXPECT_EQ(main_->MergeStreamingResult(Rpl(3, 1, 2, "明天")), L"明天");
  // The next session's first segment starts afresh.
  EXPECT_EQ(main_->MergeStreamingResult(Apd(1, "你好")), L"你好");
  EXPECT_EQ(main_->MergeStreamingResult(Rpl(2, 1, 1, "你好吗", true)), L"你好吗");
}

// Random well-formed streams: appends, and replacements over a range that
// ends at the latest segment and spans one to several standing ones.
TEST_F(StreamingMergeTest, RandomStreamsEqualTheirReconstruction) {
  std::mt19937 random(20240601);
  const std::vector<std::string> pieces = {"今", "天", "气", "很", "好", "a", "b", "Z", "9", " ", "漢"};
  // (Sentence marks are pasted by the mouse, which this test has not.)
  const auto word = [&] {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
    return text;
  };
  for (int stream = 0; stream < 25; ++stream) {
    SCOPED_TRACE(stream);
    std::map<int, std::string> reference;  // segment number to text
    std::vector<std::string> results;
    const int segments = 1 + static_cast<int>(random() % 8);
    for (int sn = 1; sn <= segments; ++sn) {
      std::vector<std::vector<std::string>> words;
      const int count = 1 + static_cast<int>(random() % 3);
      for (int i = 0; i < count; ++i) {
        std::vector<std::string> candidates = {word()};
        if (random() % 4 == 0) candidates.push_back(word());
        words.push_back(candidates);
      }
      std::string text;
      for (const auto& candidates : words) {
        for (const std::string& w : candidates) text += w;
      }
      const bool last = sn == segments;
      if (sn > 1 && random() % 2 == 0) {
        const int span = 1 + static_cast<int>(random() % reference.size());
        auto first = reference.end();
        std::advance(first, -span);
        const int from = first->first;
        reference.erase(first, reference.end());
        results.push_back(Result(sn, "rpl", {from, sn - 1}, words, last));
      } else {
        results.push_back(Result(sn, "apd", {}, words, last));
      }
      reference[sn] = text;
    }
    std::string expected;
    for (const auto& [sn, text] : reference) expected += text;

    std::string assembled;
    for (const std::string& json : results) assembled = main_->AssembleStreamingResult(json);
    EXPECT_EQ(assembled, expected);
    field_.SetText(L"");
    for (const std::string& json : results) Type(json);
    EXPECT_EQ(WideStringToUtf8(field_.Text()), expected);
    std::wstring merged;
    for (const std::string& json : results) merged = main_->MergeStreamingResult(json);
    EXPECT_EQ(WideStringToUtf8(merged), expected);
  }
}

}  // namespace
