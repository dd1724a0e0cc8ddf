// The one JSON parse of outside text: what is no document, nested past the
// reader's limit included, is a failure with the reader's message, never a
// thrown error.
#include "os/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ParseJsonTest, NestingPastTheLimitFailsWithTheReadersMessage) {
  Json::CharReaderBuilder shallow;
  shallow["stackLimit"] = 8;
  struct Case {
    std::string text;
    const Json::CharReaderBuilder* settings;  // the library's defaults when null
    bool parses;
  };
  const Case cases[] = {
      {R"({"a":[1,{"b":"c"}]})", nullptr, true},
      {std::string(5000, '[') + std::string(5000, ']'), nullptr, false},
      {std::string(6, '[') + std::string(6, ']'), &shallow, true},
      {std::string(20, '[') + std::string(20, ']'), &shallow, false},
      {"{", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    Json::Value root;
    std::string errors;
    const bool parsed = c.settings != nullptr ? os::ParseJson(c.text, root, *c.settings, &errors)
                                              : os::ParseJson(c.text, root, Json::CharReaderBuilder(), &errors);
    EXPECT_EQ(parsed, c.parses);
    EXPECT_EQ(errors.empty(), c.parses);
  }
  Json::Value root;
  EXPECT_FALSE(os::ParseJson(std::string(5000, '{'), root));
  EXPECT_TRUE(os::ParseJson("[[1]]", root));
  EXPECT_EQ(root[0][0].asInt(), 1);
}

}  // namespace
