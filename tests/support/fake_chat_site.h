// The fake chat site: HTTPS on 127.0.0.1 with a leaf of the test CA,
// serving the chat pages' paths ("/norbrook/...", "/v2/...", "/ppt.html")
// with a page that defines the fake chat page's functions (fake_chat_page.h)
// and reports every call's arguments back to the site (POST "/report", a
// JSON array: the function's name, then its arguments as strings). A browser
// that drives the chat window's scripts against it shows what the page got.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/fake_chat_page.h"
#include "support/test_ca.h"

namespace testsupport {

class FakeChatSite {
 public:
  explicit FakeChatSite(const TestCa& ca);
  ~FakeChatSite();
  FakeChatSite(const FakeChatSite&) = delete;
  FakeChatSite& operator=(const FakeChatSite&) = delete;

  bool Start();
  void Stop();
  // "https://127.0.0.1:<port>"
  std::string Origin() const;
  // The page's HTML, as served.
  static std::string PageHtml();
  // The calls the page reported, in order; the paths served.
  std::vector<PageCall> Calls() const;
  std::vector<std::string> Requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
