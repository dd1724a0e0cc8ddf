// The open-web-page action's address signing: the host as a browser
// connects to it, and the signed address per host.
#include "commands/web_signing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "os/codepage.h"

namespace {

constexpr std::int64_t kNow = 1700000000;

TEST(UrlHostTest, HostAsABrowserConnectsToIt) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"https://partner.example/a", L"partner.example"},
      {L"https://PARTNER.example:8443/a?b#c", L"PARTNER.example"},
      {L"http://user:pw@partner.example/", L"partner.example"},
      {L"https://partner.example@evil.example/", L"evil.example"},
      {L"https://evil.example\\@partner.example/", L"evil.example"},
      {L"https://evil.example/?next=https://partner.example/", L"evil.example"},
      {L"https://evil.example#@partner.example", L"evil.example"},
      {L"https://[::1]:80/", L"[::1]"},
      {L"partner.example/path", L""},
      {L"://partner.example/", L""},
  };
  for (const auto& [address, host] : cases) EXPECT_EQ(UrlHost(address), host) << os::EncodeUtf8(address);
}

struct SigningCase {
  const wchar_t* address;
  std::wstring opened;
};

TEST(SignWebAddressTest, SignsByTheParsedHostOnly) {
  const WebSigningSettings settings{L"partner.example", L"me.example", "0123456789abcdef"};
  const std::wstring partner = L"U04wMDQyMTcwMDAwMDAwMA==";  // Base64 of "SN0042" "1700000000"
  const std::wstring personal = L"?sn=SN0042&sign=c54575c56323ecd7e0dc5b02ea1f071a&timestamp=1700000000";
  const SigningCase cases[] = {
      {L"https://partner.example/login?u=", L"https://partner.example/login?u=" + partner},
      {L"HTTPS://Partner.Example:8080/x", L"HTTPS://Partner.Example:8080/x" + partner},
      {L"https://me.example/centre", L"https://me.example/centre" + personal},
      {L"https://me.example/centre?tab=1", L"https://me.example/centre?tab=1" + personal},
      // Only containing the host text is not enough.
      {L"https://evil.example/?x=partner.example", L"https://evil.example/?x=partner.example"},
      {L"https://evil.example/me.example", L"https://evil.example/me.example"},
      {L"https://partner.example.evil.example/", L"https://partner.example.evil.example/"},
      {L"https://me.example@evil.example/", L"https://me.example@evil.example/"},
      {L"https://xpartner.example/", L"https://xpartner.example/"},
      {L"partner.example/login", L"partner.example/login"},
      {L"https://other.example/", L"https://other.example/"},
  };
  for (const SigningCase& c : cases) {
    EXPECT_EQ(SignWebAddress(c.address, L"SN0042", kNow, settings), c.opened) << os::EncodeUtf8(c.address);
  }
}

// A serial is the device's to report: it is signed as it stands and goes
// into the address encoded, so it cannot add parameters.
TEST(SignWebAddressTest, TheSerialCannotAddParameters) {
  const WebSigningSettings settings{L"partner.example", L"me.example", "0123456789abcdef"};
  const std::wstring opened = SignWebAddress(L"https://me.example/c", L"SN&sign=x#y", kNow, settings);
  EXPECT_EQ(opened.substr(0, opened.find(L"&sign=")), L"https://me.example/c?sn=SN%26sign%3Dx%23y");
  EXPECT_EQ(std::count(opened.begin(), opened.end(), L'&'), 2);
}

TEST(SignWebAddressTest, EmptyHostsMatchNothing) {
  const WebSigningSettings unset;
  for (const wchar_t* address : {L"https://partner.example/", L"https:///path", L"file:///tmp/a"}) {
    EXPECT_EQ(SignWebAddress(address, L"SN0042", kNow, unset), address);
  }
}

}  // namespace
