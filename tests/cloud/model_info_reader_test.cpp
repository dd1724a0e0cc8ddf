#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "cloud/model_info_reader.h"
#include "support/temp_folder.h"

namespace {

// A document whose "data" is the given members.
std::string Doc(const std::string& dataMembers) { return R"({"status":0,"data":{)" + dataMembers + "}}"; }

// One key with one press kind and the given command choices.
std::string KeyTree(const std::string& commands) {
  return R"("keyInfos":[{"key":"voice_key","childs":[{"operation":"sk","childs":[)" + commands + "]}]}]";
}

ModelInfoDocument MustRead(const std::string& text) {
  ModelInfoDocument doc;
  EXPECT_TRUE(ReadModelInfo(text, doc)) << text;
  return doc;
}

struct LenientCase {
  const char* name;
  std::string text;
  std::function<void(const ModelInfoDocument&)> check;
};

void PrintTo(const LenientCase& c, std::ostream* os) { *os << c.name; }

class LenientReadingTest : public ::testing::TestWithParam<LenientCase> {};

TEST_P(LenientReadingTest, ReadsByTheRules) {
  const LenientCase& c = GetParam();
  ModelInfoDocument doc;
  ASSERT_TRUE(ReadModelInfo(c.text, doc)) << c.text;
  c.check(doc);
}

const KeyCommand& OnlyCommand(const ModelInfoDocument& doc) {
  return doc.product.keyInfos.at(0).childs.at(0).childs.at(0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LenientReadingTest,
    ::testing::Values(
        LenientCase{"IntegersFromOtherKinds",
                    Doc(R"("id":12.9,"first":true,"memberId":false,"productId":null,"productModelId":-3.7)"),
                    [](const ModelInfoDocument& d) {
                      EXPECT_EQ(d.product.id, 12);
                      EXPECT_EQ(d.product.first, 1);
                      EXPECT_EQ(d.product.memberId, 0);
                      EXPECT_EQ(d.product.productId, 0);
                      EXPECT_EQ(d.product.productModelId, -3);
                    }},
        LenientCase{"IntegerLimitsOf32Bits", Doc(R"("id":2147483647,"first":-2147483648)"),
                    [](const ModelInfoDocument& d) {
                      EXPECT_EQ(d.product.id, 2147483647);
                      EXPECT_EQ(d.product.first, -2147483647 - 1);
                    }},
        LenientCase{"TextsFromOtherKinds", Doc(R"("name":5,"type":true,"region":null,"appkey":1.5)"),
                    [](const ModelInfoDocument& d) {
                      EXPECT_EQ(d.product.name, L"5");
                      EXPECT_EQ(d.product.type, L"true");
                      EXPECT_EQ(d.product.region, L"");
                      EXPECT_EQ(d.product.appkey, L"1.5");
                      EXPECT_EQ(d.appkey, "1.5");
                    }},
        LenientCase{"MissingDataGivesAnEmptyModel", R"({"status":0})",
                    [](const ModelInfoDocument& d) {
                      EXPECT_EQ(d.product, ProductInfo());
                      EXPECT_FALSE(d.languages.has_value());
                      EXPECT_TRUE(d.bindings.empty());
                    }},
        LenientCase{"ExtraMembersAndCommentsAreIgnored",
                    "// saved reply\n" + Doc(R"("unknown":{"deep":[1,2,{}]},"name":"M1",)" +
                                             KeyTree(R"({"cmd":"Action_VI","first":1,"colour":[1]})")),
                    [](const ModelInfoDocument& d) {
                      EXPECT_EQ(d.product.name, L"M1");
                      EXPECT_EQ(OnlyCommand(d).cmd, L"Action_VI");
                    }},
        LenientCase{"UnicodeTextsComeFromUtf8", Doc(R"("name":"语音鼠标","appkey":"k\u00e9y")"),
                    [](const ModelInfoDocument& d) {
                      EXPECT_EQ(d.product.name, L"语音鼠标");
                      EXPECT_EQ(d.product.appkey, L"k\u00e9y");
                    }},
        LenientCase{"ListsThatAreNotFilledArraysAreSkipped",
                    Doc(R"("languages":[],"transLanguages":"EN","functions":{},"images":7,"keyInfos":"x")"),
                    [](const ModelInfoDocument& d) {
                      EXPECT_FALSE(d.languages.has_value());
                      EXPECT_FALSE(d.transLanguages.has_value());
                      EXPECT_FALSE(d.reportRates.has_value());
                      EXPECT_TRUE(d.pictures.empty());
                      EXPECT_TRUE(d.product.keyInfos.empty());
                    }},
        LenientCase{"KeyWithoutNamesHasFourteenEmptyNames",
                    Doc(R"("keyInfos":[{"key":"search_key","name":"Search"}])"),
                    [](const ModelInfoDocument& d) {
                      const KeyInfo& key = d.product.keyInfos.at(0);
                      EXPECT_EQ(key.name, L"Search");
                      ASSERT_EQ(key.names.size(), 14u);
                      for (const auto& [code, text] : key.names) EXPECT_EQ(text, L"") << code;
                      EXPECT_TRUE(key.childs.empty());
                    }},
        LenientCase{"NamesKeepOnlyTheFourteenCodes",
                    Doc(KeyTree(R"({"cmd":"A","names":{"EN_US":"Voice","ZH_CN":"语音","XX_YY":"dropped"}})")),
                    [](const ModelInfoDocument& d) {
                      const LanguageNames& names = OnlyCommand(d).names;
                      EXPECT_EQ(names.size(), 14u);
                      EXPECT_EQ(names.at("EN_US"), L"Voice");
                      EXPECT_EQ(names.at("ZH_CN"), L"语音");
                      EXPECT_EQ(names.at("TR_TR"), L"");
                      EXPECT_EQ(names.count("XX_YY"), 0u);
                    }},
        LenientCase{"BindingPathsKeepTheDocumentCase",
                    Doc(KeyTree(R"({"cmd":"Action_OF","attr0":"/tmp/a","first":1},{"cmd":"DEL_OPT"})")),
                    [](const ModelInfoDocument& d) {
                      ASSERT_EQ(d.bindings.size(), 2u);
                      EXPECT_EQ(d.bindings[0],
                                (CommandBinding{L"voice_key|sk|Action_OF", L"Action_OF", L"/tmp/a", 1}));
                      EXPECT_EQ(d.bindings[1].path, L"voice_key|sk|DEL_OPT");
                    }},
        LenientCase{
            "LanguagesInDocumentOrder",
            Doc(R"("languages":[{"code":"ZH_CN","name":"普通话","nameEn":"Mandarin"},{"code":"EN_US"}])"),
            [](const ModelInfoDocument& d) {
              ASSERT_TRUE(d.languages.has_value());
              ASSERT_EQ(d.languages->size(), 2u);
              EXPECT_EQ((*d.languages)[0].code, L"ZH_CN");
              EXPECT_EQ((*d.languages)[0].name, L"普通话");
              EXPECT_EQ((*d.languages)[0].nameEn, L"Mandarin");
              EXPECT_EQ((*d.languages)[1].code, L"EN_US");
            }},
        LenientCase{
            "CommandsSplitIntoPhrasesAndSeeds",
            Doc(R"("cmds":[{"id":7,"customName":"记事本","customCmd":"notepad","cmdType":"file"},)"
                R"({"customCmd":"你好","cmdType":"phrase"},{"customCmd":"x","cmdType":"Phrase"}])"),
            [](const ModelInfoDocument& d) {
              ASSERT_EQ(d.seeds.size(), 2u);
              ASSERT_EQ(d.phrases.size(), 1u);
              EXPECT_EQ(d.seeds[0], (CustomCommand{7, L"记事本", L"notepad", L"file", L"1", L"", L""}));
              EXPECT_EQ(d.seeds[1].cmdType, L"Phrase");
              EXPECT_EQ(d.phrases[0].customCmd, L"你好");
              EXPECT_EQ(d.phrases[0].isShow, L"1");
            }},
        LenientCase{
            "ReportRatesKeepEmptyPieces",
            Doc(R"("functions":[{"name":"ReportRate","code":",125,,1000"},{"name":"Other","code":"YES"}])"),
            [](const ModelInfoDocument& d) {
              ASSERT_TRUE(d.reportRates.has_value());
              EXPECT_EQ(*d.reportRates, (std::vector<std::string>{"", "125", "", "1000"}));
              EXPECT_FALSE(d.speechChip);
            }},
        LenientCase{"EmptyReportRateIsOneEmptyEntry",
                    Doc(R"("functions":[{"name":"ReportRate"},{"name":"IFlytekChip","code":"YES"}])"),
                    [](const ModelInfoDocument& d) {
                      EXPECT_EQ(*d.reportRates, (std::vector<std::string>{""}));
                      EXPECT_TRUE(d.speechChip);
                    }},
        LenientCase{
            "PictureObjectUsesItsFirstFilledLanguage",
            Doc(R"("images":[{"ZH_CN":[{"img":"http://h/1.jpg"}],"EN_US":[{"img":"http://h/2.jpg"}]},)"
                R"({"ZH_CN":[],"RU_RU":"x","KO_KR":[{"thumbImg":"http://h/3.jpg"}]},{"DE_DE":[{}]}])"),
            [](const ModelInfoDocument& d) {
              ASSERT_EQ(d.pictures.size(), 2u);
              EXPECT_EQ(d.pictures[0].language, L"ZH_CN");
              EXPECT_EQ(d.pictures[0].sets,
                        (std::vector<ModelPictureSet>{{"http://h/1.jpg", "", "", "", ""}}));
              EXPECT_EQ(d.pictures[1].language, L"KO_KR");
              EXPECT_EQ(d.pictures[1].sets[0].thumbImg, "http://h/3.jpg");
            }}),
    [](const ::testing::TestParamInfo<LenientCase>& info) { return std::string(info.param.name); });

struct MalformedCase {
  const char* name;
  std::string text;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedDocumentTest : public ::testing::TestWithParam<MalformedCase> {};

// What an earlier read left in the output; a failed read must not touch it.
ModelInfoDocument EarlierDocument() {
  return MustRead(Doc(R"("name":"before","languages":[{"code":"ZH_CN"}],)" +
                      KeyTree(R"({"cmd":"Action_VI","first":1})")));
}

TEST_P(MalformedDocumentTest, FailsAndLeavesTheOutputAlone) {
  const ModelInfoDocument before = EarlierDocument();
  ModelInfoDocument doc = before;
  EXPECT_FALSE(ReadModelInfo(GetParam().text, doc));
  EXPECT_EQ(doc, before);
}

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string ManyElements(std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i) list += i ? ",{}" : "{}";
  return list;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedDocumentTest,
    ::testing::Values(
        MalformedCase{"Empty", ""}, MalformedCase{"NotJson", "{\"data\":"},
        MalformedCase{"RootArray", "[{\"data\":{}}]"}, MalformedCase{"RootText", "\"data\""},
        MalformedCase{"RootNumber", "17"}, MalformedCase{"DataArray", R"({"data":[]})"},
        MalformedCase{"DataText", R"({"data":"x"})"}, MalformedCase{"TextForInteger", Doc(R"("id":"12")")},
        MalformedCase{"IntegerBeyond32Bits", Doc(R"("id":3000000000)")},
        MalformedCase{"NegativeBeyond32Bits", Doc(R"("first":-2147483649)")},
        MalformedCase{"RealBeyond32Bits", Doc(R"("memberId":1e12)")},
        MalformedCase{"ArrayForText", Doc(R"("name":["a"])")},
        MalformedCase{"ObjectForText", Doc(R"("lives":{})")},
        MalformedCase{"CmdsNotArray", Doc(R"("cmds":{"id":1})")},
        MalformedCase{"LanguageNotObject", Doc(R"("languages":[{"code":"ZH_CN"},"EN_US"])")},
        MalformedCase{"NamesNotObject", Doc(R"("keyInfos":[{"key":"k","names":["x"]}])")},
        MalformedCase{"DeepCommandOddity", Doc(KeyTree(R"({"cmd":"Action_VI","first":"1"})"))},
        MalformedCase{"PressKindNotObject", Doc(R"("keyInfos":[{"key":"k","childs":[3]}])")},
        MalformedCase{"PictureSetNotObject", Doc(R"("images":[{"ZH_CN":["http://h/1.jpg"]}])")},
        MalformedCase{"DeepNesting", Doc("\"extra\":" + Nested(5000))},
        MalformedCase{"HugeArray", Doc("\"keyInfos\":[" + ManyElements(kMaxModelInfoRecords + 1) + "]")},
        MalformedCase{"OversizedText", Doc("\"name\":\"" + std::string(kMaxModelInfoBytes, 'a') + "\"")}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(ModelInfoBoundsTest, ListsUpToTheBudgetAreRead) {
  const ModelInfoDocument doc = MustRead(Doc("\"languages\":[" + ManyElements(kMaxModelInfoRecords) + "]"));
  EXPECT_EQ(doc.languages->size(), kMaxModelInfoRecords);
}

// The files shipped for the simulated devices: each holds keys and
// languages, since the device timers count only such a configuration as
// loaded, and the build puts the same bytes beside the program.
TEST(ShippedDefaultKeysTest, EveryFileLoadsWithKeysAndLanguages) {
  for (const auto& entry : std::filesystem::directory_iterator(TALVEX_DEFAULT_KEY_DIR)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const std::string bytes = testsupport::ReadFileBytes(entry.path());
    const ModelInfoDocument doc = MustRead(bytes);
    EXPECT_FALSE(doc.product.keyInfos.empty());
    ASSERT_TRUE(doc.languages.has_value());
    EXPECT_FALSE(doc.languages->empty());
    for (const KeyInfo& key : doc.product.keyInfos) {
      for (const KeyOperation& operation : key.childs) {
        int assigned = 0;
        for (const KeyCommand& command : operation.childs) assigned += command.first == 1;
        EXPECT_EQ(assigned, 1) << std::string(key.key.begin(), key.key.end());
      }
    }
    EXPECT_EQ(testsupport::ReadFileBytes(std::filesystem::path(TALVEX_PROGRAM_MODEL_DIR) / name), bytes);
  }
  for (const char* product : {"5", "50", "52", "113"}) {
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TALVEX_DEFAULT_KEY_DIR) /
                                        (std::string(product) + "defaultkey.json")))
        << product;
  }
}

}  // namespace
