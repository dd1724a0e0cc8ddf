#include "support/fake_maker_api.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <strings.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace testsupport {
namespace {

std::string NormalisePath(const std::string& path) {
  std::string result;
  for (char c : path) {
    if (c == '/' && !result.empty() && result.back() == '/') continue;
    result += c;
  }
  if (result.empty() || result.front() != '/') result.insert(result.begin(), '/');
  return result;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Decode(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      result += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() &&
               HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      result += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      result += text[i];
    }
  }
  return result;
}

void AddPairs(const std::string& text, std::vector<std::pair<std::string, std::string>>& fields) {
  if (text.empty()) return;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos) {
      fields.emplace_back(Decode(pair), std::string());
    } else {
      fields.emplace_back(Decode(pair.substr(0, equals)), Decode(pair.substr(equals + 1)));
    }
    start = end + 1;
  }
}

X509* ReadCertificate(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                BIO_free);
  return PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
}

EVP_PKEY* ReadKey(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                BIO_free);
  return PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
}

}  // namespace

std::string MakerApiRequest::Field(const std::string& name) const {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return {};
}

bool MakerApiRequest::HasField(const std::string& name) const {
  for (const auto& field : fields) {
    if (field.first == name) return true;
  }
  return false;
}

std::string MakerApiRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return {};
}

MakerApiReply MakerApiReply::Json(std::string body, int status) {
  MakerApiReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

MakerApiReply MakerApiReply::Redirect(std::string location, int status) {
  MakerApiReply reply;
  reply.status = status;
  reply.redirect = std::move(location);
  reply.body = "{\"redirected\":true}";
  return reply;
}

namespace {

std::string Md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  static const char* const kDigits = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0x0F];
  }
  return hex;
}

// A JSON string literal of UTF-8 text.
std::string JsonString(const std::string& text) {
  static const char* const kDigits = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      quoted += "\\u00";
      quoted += kDigits[(c >> 4) & 0x0F];
      quoted += kDigits[c & 0x0F];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

constexpr const char* kBaiduPath = "/api/trans/vip/translate";

// The fake Baidu endpoint's account and answers.
struct BaiduAccount {
  std::string appId;
  std::string secret;
  std::vector<std::string> translations;

  MakerApiReply ReplyFor(const MakerApiRequest& request) const {
    if (request.Field("appid") != appId) {
      return MakerApiReply::Json(R"({"error_code":"52003","error_msg":"UNAUTHORIZED USER"})");
    }
    const std::string q = request.Field("q");
    if (request.Field("sign") != Md5Hex(appId + q + request.Field("salt") + secret)) {
      return MakerApiReply::Json(R"({"error_code":"54001","error_msg":"Invalid Sign"})");
    }
    std::string elements;
    for (const std::string& translation : translations) {
      if (!elements.empty()) elements += ',';
      elements += R"({"src":)" + JsonString(q) + R"(,"dst":)" + JsonString(translation) + "}";
    }
    return MakerApiReply::Json(R"({"from":)" + JsonString(request.Field("from")) + R"(,"to":)" +
                               JsonString(request.Field("to")) + R"(,"trans_result":[)" + elements + "]}");
  }
};

}  // namespace

const std::map<std::string, std::string>& FakeMakerApi::Catalogue() {
  static const std::map<std::string, std::string> catalogue = {
      // No product is known until a test scripts one.
      {"/api/getModelInfo.json", R"({"status":-1,"message":"unknown product"})"},
      {"/api/addCustomerKey", R"({"status":0})"},
      {"/api/resetCustomerKey", R"({"status":0})"},
      {"/api/getCode", R"({"statusCode":200,"message":"ok"})"},
      {"/api/register", R"({"statusCode":200,"message":"ok","data":{}})"},
      {"/api/login", R"({"statusCode":200,"message":"ok","data":{}})"},
      {"/api/eventLog", R"({"status":0})"},
      {"/api/languages", R"({"statusCode":200,"data":[]})"},
      {"/api/transLanguages", R"({"statusCode":200,"data":[]})"},
      {"/api/productLanguage", R"({"statusCode":200,"data":[]})"},
      {"/api/productImg", R"({"statusCode":200,"data":[]})"},
      {"/api/memberInfo", R"({"statusCode":200,"data":{}})"},
      {"/api/saveDeviceCmd", R"({"status":0})"},
      {"/api/deleteDeviceCmd", R"({"status":0})"},
      {"/api/commonCmd", R"({"status":0,"data":[]})"},
      {"/api/addCommonCmd.json", R"({"status":0})"},
      // The semantic-parse service: not understood until a test scripts it.
      {"/dbzy/saapi.json", R"({"rc":"1"})"},
      // The device data-push service (a partner's, reached over TLS).
      {"/talvex/pushData", R"({"status":2000})"},
      // No new firmware until a test offers an image.
      {"/api/upgrade", R"({"status":0,"data":{"downloadUrl":""}})"},
      // The partners: the speech-token service and the AI-search partner's
      // certificate endpoint (a key of 2 characters: the phrase is searched).
      {"/v1/auth/tokens", R"({"token":"fake-speech-token"})"},
      {"/partner/certificate", R"({"data":{"secretKey":"no"}})"},
      // Translation by GET and POST, and text recognition: a fixed answer
      // until a test scripts one.
      {"/api/translate", R"({"statusCode":200,"message":"ok","data":{"transText":"translated"}})"},
      {"/api/ocrbase64", R"({"statusCode":"200","message":"ok","data":{"words":[{"text":"recognised"}]}})"},
  };
  return catalogue;
}

struct FakeMakerApi::Impl {
  Transport transport = Transport::kPlain;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
  bool started = false;

  mutable std::mutex mutex;  // guards the members below
  mutable std::condition_variable changed;
  bool stopping = false;
  std::map<std::string, std::vector<MakerApiReply>> scripts;
  std::map<std::string, std::size_t> played;
  std::map<std::string, std::pair<std::string, std::string>> files;  // path -> bytes, type
  std::map<std::string, std::string> modelInfo;                       // product code -> document
  std::optional<BaiduAccount> baidu;
  std::vector<MakerApiRequest> log;

  // Sleeps for the duration or until Stop; false when stopping.
  bool Wait(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(mutex);
    return !changed.wait_for(lock, duration, [this] { return stopping; });
  }

  MakerApiReply ReplyFor(const MakerApiRequest& request) {
    const std::string& path = request.path;
    const std::string& method = request.method;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto script = scripts.find(path); script != scripts.end() && !script->second.empty()) {
      std::size_t& next = played[path];
      const MakerApiReply reply = script->second[std::min(next, script->second.size() - 1)];
      ++next;
      return reply;
    }
    if (method == "GET") {
      if (auto file = files.find(path); file != files.end()) {
        MakerApiReply reply;
        reply.body = file->second.first;
        reply.contentType = file->second.second;
        return reply;
      }
    }
    if (baidu && path == kBaiduPath) return baidu->ReplyFor(request);
    if (path == "/api/getModelInfo.json") {
      if (auto document = modelInfo.find(request.Field("productCode")); document != modelInfo.end()) {
        return MakerApiReply::Json(document->second);
      }
    }
    if (auto entry = Catalogue().find(path); entry != Catalogue().end()) return MakerApiReply::Json(entry->second);
    return MakerApiReply::Json(R"({"status":-1,"message":"no such route"})", 404);
  }

  void Handle(const httplib::Request& request, httplib::Response& response) {
    MakerApiRequest entry;
    entry.method = request.method;
    entry.path = NormalisePath(request.path);
    const std::size_t question = request.target.find('?');
    if (question != std::string::npos) entry.query = request.target.substr(question + 1);
    AddPairs(entry.query, entry.fields);
    entry.body = request.body;
    for (const auto& header : request.headers) entry.headers.insert(header);
    const std::string type = request.get_header_value("Content-Type");
    if (type.rfind("application/x-www-form-urlencoded", 0) == 0) AddPairs(entry.body, entry.fields);
    const MakerApiReply reply = ReplyFor(entry);
    {
      std::lock_guard<std::mutex> lock(mutex);
      log.push_back(std::move(entry));
    }
    changed.notify_all();

    if (reply.delay.count() > 0 && !Wait(reply.delay)) return;
    response.status = reply.status;
    if (!reply.redirect.empty()) response.set_header("Location", reply.redirect);
    if (reply.drop) {
      response.set_content_provider(reply.body.size() + 1, reply.contentType,
                                    [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
      return;
    }
    if (reply.stall.count() > 0) {
      const std::string body = reply.body;
      const std::chrono::milliseconds stall = reply.stall;
      response.set_content_provider(
          body.size(), reply.contentType,
          [this, body, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            const std::size_t half = body.size() / 2;
            if (offset < half) return sink.write(body.data() + offset, half - offset);
            if (offset == half && !Wait(stall)) return false;
            return sink.write(body.data() + offset, body.size() - offset);
          });
      return;
    }
    response.set_content(reply.body, reply.contentType);
  }
};

FakeMakerApi::FakeMakerApi(Transport transport, const TestCa* ca, const TestCertificate* leaf)
    : impl_(std::make_unique<Impl>()) {
  impl_->transport = transport;
  if (transport == Transport::kPlain) {
    impl_->server = std::make_unique<httplib::Server>();
  } else {
    TestCertificate issued;
    if (leaf == nullptr && ca != nullptr) issued = ca->Issue();
    const TestCertificate& certificate = leaf != nullptr ? *leaf : issued;
    X509* x509 = ReadCertificate(certificate.certificatePem);
    EVP_PKEY* key = ReadKey(certificate.keyPem);
    impl_->server = std::make_unique<httplib::SSLServer>(x509, key);
    X509_free(x509);
    EVP_PKEY_free(key);
  }
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    impl_->Handle(request, response);
  };
  impl_->server->Get(".*", handler);
  impl_->server->Post(".*", handler);
  impl_->server->Put(".*", handler);
  impl_->server->Delete(".*", handler);
}

FakeMakerApi::~FakeMakerApi() { Stop(); }

bool FakeMakerApi::Start() {
  if (impl_->started || !impl_->server->is_valid()) return false;
  impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) return false;
  impl_->started = true;
  impl_->thread = std::thread([this] { impl_->server->listen_after_bind(); });
  while (!impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void FakeMakerApi::Stop() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->changed.notify_all();
  if (impl_->started) impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int FakeMakerApi::port() const { return impl_->port; }

std::string FakeMakerApi::Host() const {
  const std::string hostPort = "127.0.0.1:" + std::to_string(impl_->port);
  return impl_->transport == Transport::kTls ? "https://" + hostPort : hostPort;
}

std::string FakeMakerApi::Url(const std::string& path) const {
  const std::string scheme = impl_->transport == Transport::kTls ? "https://" : "http://";
  return scheme + "127.0.0.1:" + std::to_string(impl_->port) + NormalisePath(path);
}

void FakeMakerApi::Script(const std::string& path, std::vector<MakerApiReply> replies) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const std::string key = NormalisePath(path);
  impl_->scripts[key] = std::move(replies);
  impl_->played[key] = 0;
}

void FakeMakerApi::ServeModelInfo(const std::string& productCode, std::string document) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->modelInfo[productCode] = std::move(document);
}

void FakeMakerApi::ServeBaidu(std::string appId, std::string secret, std::vector<std::string> translations) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->baidu = BaiduAccount{std::move(appId), std::move(secret), std::move(translations)};
}

void FakeMakerApi::ServeFile(const std::string& path, std::string bytes, std::string contentType) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->files[NormalisePath(path)] = {std::move(bytes), std::move(contentType)};
}

std::vector<MakerApiRequest> FakeMakerApi::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->log;
}

std::vector<MakerApiRequest> FakeMakerApi::Requests(const std::string& path) const {
  const std::string key = NormalisePath(path);
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<MakerApiRequest> result;
  for (const MakerApiRequest& request : impl_->log) {
    if (request.path == key) result.push_back(request);
  }
  return result;
}

bool FakeMakerApi::WaitForRequests(const std::string& path, std::size_t count,
                                   std::chrono::milliseconds timeout) const {
  const std::string key = NormalisePath(path);
  std::unique_lock<std::mutex> lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] {
    std::size_t n = 0;
    for (const MakerApiRequest& request : impl_->log) n += request.path == key ? 1 : 0;
    return n >= count;
  });
}

}  // namespace testsupport
