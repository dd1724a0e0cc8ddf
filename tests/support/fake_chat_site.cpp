#include "support/fake_chat_site.h"

#include <httplib.h>
#include <json/json.h>

#include <mutex>
#include <thread>

#include "support/temp_folder.h"

namespace testsupport {

struct FakeChatSite::Impl {
  TempFolder keys;  // the leaf's certificate and key, as the server reads them
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;  // guards calls and requests
  std::vector<PageCall> calls;
  std::vector<std::string> requests;
};

FakeChatSite::FakeChatSite(const TestCa& ca) : impl_(std::make_unique<Impl>()) {
  const TestCertificate leaf = ca.Issue();
  WriteFileBytes(impl_->keys / "leaf.pem", leaf.certificatePem);
  WriteFileBytes(impl_->keys / "leaf.key", leaf.keyPem);
  impl_->server = std::make_unique<httplib::SSLServer>((impl_->keys / "leaf.pem").c_str(),
                                                       (impl_->keys / "leaf.key").c_str());
  Impl* impl = impl_.get();
  const auto page = [impl](const httplib::Request& request, httplib::Response& response) {
    {
      std::lock_guard<std::mutex> lock(impl->mutex);
      impl->requests.push_back(request.path);
    }
    response.set_content(PageHtml(), "text/html; charset=utf-8");
  };
  impl_->server->Get(R"(/norbrook/.*|/v2/.*|/ppt\.html)", page);
  impl_->server->Post("/report", [impl](const httplib::Request& request, httplib::Response& response) {
    Json::Value values;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(request.body.data(), request.body.data() + request.body.size(), &values, &errors) ||
        !values.isArray() || values.empty()) {
      response.status = 400;
      return;
    }
    PageCall call{values[0].asString(), {}};
    for (Json::ArrayIndex i = 1; i < values.size(); ++i) {
      call.arguments.push_back(DecodeDuktapeText(values[i].asString()));
    }
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->calls.push_back(std::move(call));
  });
}

FakeChatSite::~FakeChatSite() { Stop(); }

bool FakeChatSite::Start() {
  if (!impl_->server->is_valid() || impl_->thread.joinable()) return false;
  impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) return false;
  impl_->thread = std::thread([this] { impl_->server->listen_after_bind(); });
  while (!impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void FakeChatSite::Stop() {
  if (!impl_->thread.joinable()) return;
  impl_->server->stop();
  impl_->thread.join();
}

std::string FakeChatSite::Origin() const { return "https://127.0.0.1:" + std::to_string(impl_->port); }

std::string FakeChatSite::PageHtml() {
  return std::string(
             "<!doctype html><html><head><meta charset=\"utf-8\"><title>chat</title><script>\n"
             "function report() {\n"
             "  var values = [];\n"
             "  for (var i = 0; i < arguments.length; i++) values.push(String(arguments[i]));\n"
             "  var request = new XMLHttpRequest();\n"
             "  request.open('POST', '/report', false);\n"
             "  request.setRequestHeader('Content-Type', 'application/json');\n"
             "  request.send(JSON.stringify(values));\n"
             "}\n") +
         kFakeChatPageScript + "</script></head><body><div id=\"chat\"></div></body></html>\n";
}

std::vector<PageCall> FakeChatSite::Calls() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->calls;
}

std::vector<std::string> FakeChatSite::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace testsupport
