#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "config/text_helpers.h"
#include "support/fake_maker_api.h"
#include "support/local_http_server.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"
#include "translate/translate_engine.h"
#include "translate/translation_requests.h"
#include "translate/translation_workers.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeMakerApi;
using testsupport::MakerApiReply;
using testsupport::MakerApiRequest;
using Clock = std::chrono::steady_clock;

// Baidu's published signature example: app id, text, salt and key give this
// digest.
constexpr const char* kAppId = "2015063000000001";
constexpr const char* kSalt = "1435660288";
constexpr const char* kSecret = "12345678";
constexpr const char* kAppleSignature = "f89f9594663708c1605f3d736d01d2d4";

// An owner that records what reaches it, of a chosen kind.
class RecordingOwner : public ITranslateEngineCallBack {
 public:
  explicit RecordingOwner(int kind) : kind_(kind) {}
  bool OnTranslateResult(std::string utf8Text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(std::move(utf8Text));
    changed_.notify_all();
    return true;
  }
  int GetCallbackKind() override { return kind_; }

  std::vector<std::string> Results() {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
  }
  bool WaitForResults(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return results_.size() >= count; });
  }

 private:
  const int kind_;
  std::mutex mutex_;  // guards results_
  std::condition_variable changed_;
  std::vector<std::string> results_;
};

testsupport::ScopedProgramFolders& Folders() { return testsupport::ProcessProgramFolders(); }

bool WaitForWorkers(std::chrono::milliseconds timeout = 10s) {
  const Clock::time_point end = Clock::now() + timeout;
  while (translation::RunningWorkers() != 0) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class TranslateEngineTest : public ::testing::Test {
 protected:
  TranslateEngineTest() {
    testsupport::ClearProxyEnvironment();
    Folders();
    EXPECT_TRUE(api_.Start());
    EXPECT_TRUE(baidu_.Start());
    CAppConfig* config = CAppConfig::Instance();
    config->m_lives.Set("0");
    config->SetApiTestHost(api_.Host());
    config->SetApiLiveHost("");
    config->m_serverAppKey.Set("K");
    config->SetWebService(CAppConfig::WebService::kBaiduHost, baidu_.Host());
    config->SetBaiduAccount({kAppId, kSalt, kSecret});
    config->m_voiceIdle = 1;
  }
  ~TranslateEngineTest() override { EXPECT_TRUE(WaitForWorkers()); }

  testsupport::TestCa ca_;
  testsupport::TrustedTestCa trust_{ca_, Folders().program() / "ca.pem"};
  FakeMakerApi api_{FakeMakerApi::Transport::kTls, &ca_};
  FakeMakerApi baidu_{FakeMakerApi::Transport::kTls, &ca_};
};

enum class Call { kPost, kGet, kBaidu };

void Make(TranslateEngine& engine, Call call, const std::wstring& text) {
  switch (call) {
    case Call::kPost: EXPECT_TRUE(engine.TranslateOwnServerAsync(text)); break;
    case Call::kGet: EXPECT_TRUE(engine.TranslateOwnServerGetAsync(WideStringToUtf8(text))); break;
    case Call::kBaidu: EXPECT_TRUE(engine.BaiduTranslateAsyncW(text)); break;
  }
}

TEST(TranslationLanguagesTest, FromAndToFollowTheOwnerKind) {
  Folders();
  CAppConfig* config = CAppConfig::Instance();
  using translation::Request;
  const struct Case {
    const char* name;
    Request request;
    int kind;
    const char* language;   // recognition language
    const char* screenFrom;
    int voiceIdle;
    const char* from;
    const char* to;
  } cases[] = {
      {"screen POST, ID_ID source", Request::kOwnServerPost, kCallbackKindScreenTranslation, "EN_US", "ID_ID", 1,
       "ID_ID", "SCREEN_TO"},
      {"screen POST, other source", Request::kOwnServerPost, kCallbackKindScreenTranslation, "EN_US", "EN_US", 1,
       "auto", "SCREEN_TO"},
      {"search POST", Request::kOwnServerPost, kCallbackKindSearch, "EN_US", "ID_ID", 1, "auto", "WORD_TO"},
      {"tip POST keeps ZH_SC", Request::kOwnServerPost, kCallbackKindTips, "ZH_SC", "", 1, "ZH_SC", "TIP_TO"},
      {"main POST", Request::kOwnServerPost, kCallbackKindMain, "EN_US", "", 1, "EN_US", "TIP_TO"},
      {"tip GET ZH_SC as ZH_CN", Request::kOwnServerGet, kCallbackKindTips, "ZH_SC", "", 1, "ZH_CN", "TIP_TO"},
      {"tip GET ZH_TW", Request::kOwnServerGet, kCallbackKindTips, "ZH_TW", "", 1, "ZH_TW", "TIP_TO"},
      {"tip GET ZH_CA_HK", Request::kOwnServerGet, kCallbackKindTips, "ZH_CA_HK", "", 1, "ZH_CA_HK", "TIP_TO"},
      {"tip GET EN_US", Request::kOwnServerGet, kCallbackKindTips, "EN_US", "", 1, "EN_US", "TIP_TO"},
      {"main GET keeps ZH_SC", Request::kOwnServerGet, kCallbackKindMain, "ZH_SC", "", 1, "ZH_SC", "TIP_TO"},
      {"screen GET", Request::kOwnServerGet, kCallbackKindScreenTranslation, "EN_US", "ID_ID", 1, "auto",
       "SCREEN_TO"},
      {"search GET", Request::kOwnServerGet, kCallbackKindSearch, "EN_US", "", 1, "auto", "WORD_TO"},
      {"Baidu while idle", Request::kBaidu, kCallbackKindTips, "EN_US", "", 1, "auto", "TIP_TO"},
      {"Baidu while voice runs", Request::kBaidu, kCallbackKindScreenTranslation, "en_US", "", 0, "en", "SCREEN_TO"},
      {"Baidu, language not in the table", Request::kBaidu, kCallbackKindSearch, "XX", "", 0, "", "WORD_TO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config->SetLanguage(c.language);
    config->SetScreenInputLan(c.screenFrom);
    config->SetScreenTargetLan("SCREEN_TO");
    config->SetGetwordTarget("WORD_TO");
    config->SetTranslateTarget("TIP_TO");
    config->m_voiceIdle = c.voiceIdle;
    const translation::Languages languages = translation::LanguagesFor(c.request, c.kind);
    EXPECT_EQ(languages.from, c.from);
    EXPECT_EQ(languages.to, c.to);
  }
  config->m_voiceIdle = 0;
}

TEST(TranslationRequestTextTest, BodiesAndQueriesAreExact) {
  EXPECT_EQ(translation::OwnServerPostBody(L"Hello, world!\r\nsecond\tline", "K", {"auto", "EN_US"}),
            "appkey=K&from=auto&to=EN_US&text=Hello%2C+world%21secondline");
  EXPECT_EQ(translation::OwnServerGetUrl("https://h", "a b&你", "K", {"ZH_CN", "EN_US"}),
            "https://h/api/translate?appkey=K&from=ZH_CN&to=EN_US&text=a+b%26%E4%BD%A0");
  EXPECT_EQ(translation::OwnServerGetUrl("", "x", "K", {"auto", "EN_US"}), "");
  EXPECT_EQ(translation::BaiduUrl("https://b", L"apple", {"auto", "zh"}, {kAppId, kSalt, kSecret}),
            std::string("https://b/api/trans/vip/translate?q=apple&from=auto&to=zh&appid=") + kAppId +
                "&salt=" + kSalt + "&sign=" + kAppleSignature);
}

TEST(TranslationReplyTest, ReadersTakeOnlyWellFormedValues) {
  const struct Case {
    const char* reply;
    const char* own;
    const char* baidu;
  } cases[] = {
      {R"({"data":{"transText":"Hallo"}})", "Hallo", ""},
      {R"({"data":{"transText":5}})", "5", ""},
      {R"({"data":"Hallo"})", "", ""},
      {R"({"data":{}})", "", ""},
      {"<html><body>502</body></html>", "", ""},
      {R"({"trans_result":[{"src":"a","dst":"A"},{"src":"b","dst":"B"}]})", "", "AB"},
      {R"({"trans_result":[{"dst":"A"},7,"x",{"dst":"B"}]})", "", "AB"},
      {R"({"trans_result":{"dst":"A"}})", "", ""},
      {R"({"error_code":"54001","error_msg":"Invalid Sign"})", "", ""},
      {"[1,2]", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(translation::ReadOwnServerTranslation(c.reply), c.own);
    EXPECT_EQ(translation::ReadBaiduTranslation(c.reply), c.baidu);
  }
}

TEST_F(TranslateEngineTest, EachRequestDeliversByItsOwnRule) {
  const std::string trans = R"({"statusCode":200,"data":{"transText":"Hallo"}})";
  const std::string html = "<html><body>Bad gateway</body></html>";
  const std::string two = R"({"trans_result":[{"src":"a","dst":"Hal"},{"src":"b","dst":"lo"}]})";
  const std::string error = R"({"error_code":"54001","error_msg":"Invalid Sign"})";
  const struct Case {
    const char* name;
    Call call;
    std::string reply;
    int status;
    std::chrono::milliseconds delay;
    bool delivers;
    std::string expected;
  } cases[] = {
      {"POST transText", Call::kPost, trans, 200, 0ms, true, "Hallo "},
      {"GET transText", Call::kGet, trans, 200, 0ms, true, "Hallo"},
      {"POST HTML page", Call::kPost, html, 502, 0ms, true, " "},
      {"GET HTML page", Call::kGet, html, 502, 0ms, false, ""},
      {"Baidu HTML page", Call::kBaidu, html, 502, 0ms, true, ""},
      {"Baidu two elements", Call::kBaidu, two, 200, 0ms, true, "Hallo"},
      {"Baidu error object", Call::kBaidu, error, 200, 0ms, true, ""},
      {"POST 4 s server", Call::kPost, trans, 200, 4000ms, false, ""},
      {"Baidu 4 s server", Call::kBaidu, two, 200, 4000ms, false, ""},
      {"GET 4 s server", Call::kGet, trans, 200, 4000ms, true, "Hallo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakerApiReply reply = MakerApiReply::Json(c.reply, c.status);
    reply.delay = c.delay;
    (c.call == Call::kBaidu ? baidu_ : api_).Script(c.call == Call::kBaidu ? "/api/trans/vip/translate" : "/api/translate", reply);
    RecordingOwner owner(kCallbackKindTips);
    {
      TranslateEngine engine;
      engine.SetCallback(&owner);
      Make(engine, c.call, L"Hello");
      ASSERT_TRUE(WaitForWorkers());
    }
    EXPECT_EQ(owner.Results(), c.delivers ? std::vector<std::string>{c.expected} : std::vector<std::string>{});
  }
}

TEST_F(TranslateEngineTest, TheServicesReceiveTheExactRequests) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetGetwordTarget("EN_US");
  config->SetLanguage("EN_US");
  config->SetTranslateTarget("ZH_CN");
  RecordingOwner search(kCallbackKindSearch);
  RecordingOwner tip(kCallbackKindTips);
  TranslateEngine searchEngine;
  searchEngine.SetCallback(&search);
  TranslateEngine tipEngine;
  tipEngine.SetCallback(&tip);

  searchEngine.TranslateOwnServerAsync(L"Hi, you!\nNext line");
  ASSERT_TRUE(WaitForWorkers());
  tipEngine.TranslateOwnServerGetAsync("a b&你好");
  ASSERT_TRUE(WaitForWorkers());
  tipEngine.BaiduTranslateAsyncW(L"apple");
  ASSERT_TRUE(WaitForWorkers());

  const std::vector<MakerApiRequest> own = api_.Requests("/api/translate");
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[0].method, "POST");
  EXPECT_EQ(own[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(own[0].body, "appkey=K&from=auto&to=EN_US&text=Hi%2C+you%21Next+line");
  EXPECT_EQ(own[1].method, "GET");
  EXPECT_EQ(own[1].query, "appkey=K&from=EN_US&to=ZH_CN&text=a+b%26%E4%BD%A0%E5%A5%BD");
  const std::vector<MakerApiRequest> baidu = baidu_.Requests("/api/trans/vip/translate");
  ASSERT_EQ(baidu.size(), 1u);
  EXPECT_EQ(baidu[0].Field("sign"), kAppleSignature);
  EXPECT_EQ(baidu[0].query.find(kSecret), std::string::npos);
  EXPECT_EQ(baidu[0].query, std::string("q=apple&from=auto&to=ZH_CN&appid=") + kAppId + "&salt=" + kSalt +
                                "&sign=" + kAppleSignature);
}

TEST_F(TranslateEngineTest, TheBaiduPeerAcceptsOnlyTheSignatureOfTheRightAccount) {
  // The fake computes the signature itself, over the decoded text.
  baidu_.ServeBaidu("20260101000042", "made-up-secret", {"你", "好"});
  const struct Case {
    const char* name;
    CAppConfig::BaiduAccount account;
    std::string delivered;
  } cases[] = {
      {"the account", {"20260101000042", "88771", "made-up-secret"}, "你好"},
      {"another secret", {"20260101000042", "88771", "not-the-secret"}, ""},
      {"another app id", {"20260101000043", "88771", "made-up-secret"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAppConfig::Instance()->SetBaiduAccount(c.account);
    RecordingOwner owner(kCallbackKindTips);
    {
      TranslateEngine engine;
      engine.SetCallback(&owner);
      engine.BaiduTranslateAsyncW(L"你好 & good+day");
      ASSERT_TRUE(WaitForWorkers());
    }
    EXPECT_EQ(owner.Results(), std::vector<std::string>{c.delivered});
  }
  EXPECT_EQ(baidu_.Requests("/api/trans/vip/translate").back().Field("q"), "你好 & good+day");
}

TEST_F(TranslateEngineTest, NothingIsSentToAHostThatIsNotTls) {
  for (const std::string& host : {std::string(), "http://127.0.0.1:" + std::to_string(api_.port())}) {
    SCOPED_TRACE(host);
    CAppConfig::Instance()->SetApiTestHost(host);
    RecordingOwner owner(kCallbackKindTips);
    TranslateEngine engine;
    engine.SetCallback(&owner);
    Make(engine, Call::kPost, L"Hello");
    Make(engine, Call::kGet, L"Hello");
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_TRUE(owner.Results().empty());
  }
  EXPECT_TRUE(api_.Requests().empty());
}

TEST_F(TranslateEngineTest, APeerTheClientDoesNotTrustFails) {
  testsupport::TestCa stranger;
  FakeMakerApi untrusted(FakeMakerApi::Transport::kTls, &stranger);
  ASSERT_TRUE(untrusted.Start());
  CAppConfig::Instance()->SetApiTestHost(untrusted.Host());
  RecordingOwner owner(kCallbackKindTips);
  TranslateEngine engine;
  engine.SetCallback(&owner);
  Make(engine, Call::kPost, L"Hello");
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_TRUE(owner.Results().empty());
  EXPECT_TRUE(untrusted.Requests().empty());
}

TEST_F(TranslateEngineTest, OnlyTheLastOfQuickRequestsIsDelivered) {
  MakerApiReply late = MakerApiReply::Json(R"({"data":{"transText":"first"}})");
  late.delay = 600ms;
  api_.Script("/api/translate", {late, MakerApiReply::Json(R"({"data":{"transText":"second"}})")});
  RecordingOwner owner(kCallbackKindTips);
  TranslateEngine engine;
  engine.SetCallback(&owner);
  Make(engine, Call::kGet, L"one");
  ASSERT_TRUE(api_.WaitForRequests("/api/translate", 1, 2s));
  Make(engine, Call::kGet, L"two");
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_EQ(owner.Results(), std::vector<std::string>{"second"});
}

TEST_F(TranslateEngineTest, StopAbandonsWithoutWaitingAndIdleStopChangesNothing) {
  RecordingOwner owner(kCallbackKindTips);
  TranslateEngine engine;
  engine.SetCallback(&owner);
  EXPECT_TRUE(engine.Stop());
  EXPECT_EQ(engine.Callback(), &owner);

  MakerApiReply slow = MakerApiReply::Json(R"({"data":{"transText":"late"}})");
  slow.delay = 800ms;
  api_.Script("/api/translate", slow);
  Make(engine, Call::kGet, L"one");
  ASSERT_TRUE(api_.WaitForRequests("/api/translate", 1, 2s));
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(engine.Stop());
  EXPECT_LT(Clock::now() - start, 100ms);
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_TRUE(owner.Results().empty());
}

TEST_F(TranslateEngineTest, ADestroyedEngineDeliversNothingAndDoesNotWait) {
  MakerApiReply slow = MakerApiReply::Json(R"({"data":{"transText":"late"}})");
  slow.delay = 800ms;
  api_.Script("/api/translate", slow);
  RecordingOwner owner(kCallbackKindTips);
  auto engine = std::make_unique<TranslateEngine>();
  engine->SetCallback(&owner);
  Make(*engine, Call::kGet, L"one");
  ASSERT_TRUE(api_.WaitForRequests("/api/translate", 1, 2s));
  const Clock::time_point start = Clock::now();
  engine.reset();
  EXPECT_LT(Clock::now() - start, 100ms);
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_TRUE(owner.Results().empty());
}

// An owner whose delivery takes a while, as a window's send does.
class SlowOwner : public ITranslateEngineCallBack {
 public:
  bool OnTranslateResult(std::string) override {
    inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::rand() % 5));
    if (gone.load()) reachedAfterDestruction = true;
    inside = false;
    return true;
  }
  int GetCallbackKind() override { return kCallbackKindTips; }
  std::atomic<bool> inside{false};
  std::atomic<bool> gone{false};
  std::atomic<bool> reachedAfterDestruction{false};
};

TEST_F(TranslateEngineTest, ManyEnginesAndOwnersDestroyedMidwayAreSafe) {
  std::vector<MakerApiReply> replies;
  std::mt19937 random(7);
  for (int i = 0; i < 20; ++i) {
    MakerApiReply reply = MakerApiReply::Json(R"({"data":{"transText":"x"}})");
    reply.delay = std::chrono::milliseconds(random() % 40);
    replies.push_back(reply);
  }
  api_.Script("/api/translate", replies);
  std::vector<std::thread> threads;
  std::atomic<bool> failed{false};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 r(t);
      for (int round = 0; round < 25; ++round) {
        auto owner = std::make_unique<SlowOwner>();
        auto engine = std::make_unique<TranslateEngine>();
        engine->SetCallback(owner.get());
        for (int i = 0; i < 4; ++i) {
          engine->TranslateOwnServerGetAsync("text");
          std::this_thread::sleep_for(std::chrono::milliseconds(r() % 15));
        }
        const Clock::time_point start = Clock::now();
        engine.reset();  // waits at most for a delivery already inside the owner
        if (Clock::now() - start > 200ms) failed = true;
        owner->gone = true;
        if (owner->inside.load()) failed = true;
        std::this_thread::sleep_for(10ms);
        if (owner->reachedAfterDestruction.load()) failed = true;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(failed.load());
}

}  // namespace
