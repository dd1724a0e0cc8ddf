#include "config/base64_md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

std::string Encode(const std::string& bytes) {
  return Base64Encode(bytes.data(), static_cast<int32_t>(bytes.size()));
}

TEST(Base64, MatchesTheRfc4648VectorsBothWays) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},        {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Encode(plain), encoded);
    EXPECT_EQ(Base64Decode(encoded), plain) << encoded;
  }
}

TEST(Base64, EncodesEveryByteValueIncludingZero) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Encode("\0\xFF\xFE"s), "AP/+");
  EXPECT_EQ(Base64Decode(Encode(all)), all);
}

TEST(Base64, LongInputStaysOnOneLine) {
  const std::string bytes(3000, '\x5A');
  const std::string encoded = Encode(bytes);
  EXPECT_EQ(encoded.size(), 4000u);
  EXPECT_EQ(encoded.find_first_of("\r\n="), std::string::npos);
}

TEST(Base64, NothingToEncodeGivesEmptyText) {
  EXPECT_EQ(Base64Encode(nullptr, 5), "");
  EXPECT_EQ(Base64Encode("abc", 0), "");
  EXPECT_EQ(Base64Encode("abc", -1), "");
}

TEST(Base64, DecodeRejectsAnythingButStrictStandardText) {
  const char* bad[] = {
      "Zg", "Zg=",                   // padding missing, length not a multiple of four
      "Zm9v\n", "Zm 9v",             // white space
      "Zm9-", "Zm_v",                // the URL-safe alphabet
      "Zg==Zg==", "Z===", "Zm=v",    // padding misplaced or too long
      "Zh==", "Zm9=",                // unused bits set
  };
  for (const char* text : bad) EXPECT_EQ(Base64Decode(text), std::nullopt) << text;
  EXPECT_EQ(Base64Decode("Zm9v\0AAA"s), std::nullopt);  // a zero byte
}

TEST(MD5HexString, MatchesTheRfc1321TestSuite) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(MD5HexString(text), digest) << text;
}

TEST(MD5HexString, DigestsOnlyTheBytesBeforeAZero) {
  const std::string text = "abc\0def"s;
  EXPECT_EQ(MD5HexString(text.c_str()), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(MD5HexString(nullptr), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5HexUpper, KnownDigests) {
  EXPECT_EQ(MD5HexUpper(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(MD5HexUpper("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(MD5HexUpper(std::string("a\0b", 3)), "70350F6027BCE3713F6B76473084309B");  // zeros count
}

}  // namespace
