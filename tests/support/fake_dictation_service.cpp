// Built in the WebSocket library's language mode (see the header).
#include "support/fake_dictation_service.h"

#include <json/json.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <websocketpp/base64/base64.hpp>
#include <websocketpp/config/asio.hpp>
#include <websocketpp/server.hpp>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>

#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "support/test_ca.h"

namespace testsupport {

namespace {

// The library's TLS server, except that a client which leaves the TLS
// shutdown unanswered is let go after a moment rather than five seconds.
struct TlsConfig : public websocketpp::config::asio_tls {
  using type = TlsConfig;
  struct transport_config : public websocketpp::config::asio_tls::transport_config {
    static const long timeout_socket_shutdown = 100;
  };
  using transport_type = websocketpp::transport::asio::endpoint<transport_config>;
};

using Server = websocketpp::server<TlsConfig>;
using Handle = websocketpp::connection_hdl;
using TlsContext = boost::asio::ssl::context;

constexpr std::chrono::seconds kStopGrace{2};
constexpr std::int64_t kDateToleranceSeconds = 300;

std::optional<Json::Value> ParseObject(const std::string& text) {
  Json::Value root;
  try {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!root.isObject()) return std::nullopt;
  return root;
}

std::optional<std::string> StringMember(const Json::Value& object, const char* name) {
  if (!object.isObject() || !object[name].isString()) return std::nullopt;
  return object[name].asString();
}

std::optional<int> IntMember(const Json::Value& object, const char* name) {
  if (!object.isObject() || !object[name].isInt()) return std::nullopt;
  return object[name].asInt();
}

FakeDictationFrame ParseFrame(const std::string& message) {
  FakeDictationFrame frame;
  frame.raw = message;
  frame.received = std::chrono::steady_clock::now();
  const std::optional<Json::Value> root = ParseObject(message);
  if (!root) return frame;
  frame.parsed = true;
  const Json::Value& data = (*root)["data"];
  frame.status = IntMember(data, "status");
  if (const auto audio = StringMember(data, "audio")) frame.audio = websocketpp::base64_decode(*audio);
  frame.encoding = StringMember(data, "encoding");
  frame.format = StringMember(data, "format");
  frame.hasCommon = root->isMember("common");
  frame.hasBusiness = root->isMember("business");
  frame.appId = StringMember((*root)["common"], "app_id").value_or("");
  const Json::Value& business = (*root)["business"];
  frame.accent = StringMember(business, "accent");
  frame.domain = StringMember(business, "domain");
  frame.dwa = StringMember(business, "dwa");
  frame.language = StringMember(business, "language");
  frame.ptt = IntMember(business, "ptt");
  frame.vadEos = IntMember(business, "vad_eos");
  return frame;
}

std::string Hmac(const std::string& message, const std::string& key) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest, &length);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::map<std::string, std::string> QueryOf(const std::string& resource, std::string* path) {
  std::map<std::string, std::string> query;
  const std::size_t mark = resource.find('?');
  *path = resource.substr(0, mark);
  if (mark == std::string::npos) return query;
  std::size_t at = mark + 1;
  while (at <= resource.size()) {
    std::size_t end = resource.find('&', at);
    if (end == std::string::npos) end = resource.size();
    const std::string pair = resource.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    if (equals != std::string::npos) query[pair.substr(0, equals)] = pair.substr(equals + 1);
    at = end + 1;
  }
  return query;
}

// The moment of an RFC 1123 date in English, or nullopt.
std::optional<std::int64_t> ParseHttpDate(const std::string& date) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char day[4] = {}, month[4] = {};
  int dayOfMonth = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(date.c_str(), "%3s, %d %3s %d %d:%d:%d GMT", day, &dayOfMonth, month, &year, &hour, &minute,
                  &second) != 7) {
    return std::nullopt;
  }
  int monthIndex = -1;
  for (int i = 0; i < 12; ++i) {
    if (std::string(month) == kMonths[i]) monthIndex = i;
  }
  if (monthIndex < 0) return std::nullopt;
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = monthIndex;
  parts.tm_mday = dayOfMonth;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&parts));
}

std::string ReplyText(const FakeDictationStep& step) {
  std::string result = step.text.empty() ? "null" : step.text;
  return "{\"code\":" + std::to_string(step.code) + ",\"message\":\"" + (step.code == 0 ? "success" : "error") +
         "\",\"sid\":\"iat-fake\",\"data\":{\"status\":" + std::to_string(step.dataStatus) +
         ",\"result\":" + result + "}}";
}

std::string WordsJson(const std::string& text) {
  Json::Value ws(Json::arrayValue);
  Json::Value word;
  word["cw"][0]["w"] = text;
  ws.append(word);
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, ws);
}

}  // namespace

std::string DictationResult(int sn, bool isLast, const std::string& text) {
  return "{\"sn\":" + std::to_string(sn) + ",\"ls\":" + (isLast ? "true" : "false") +
         ",\"pgs\":\"apd\",\"ws\":" + WordsJson(text) + "}";
}

std::string DictationReplace(int sn, bool isLast, int first, int last, const std::string& text) {
  return "{\"sn\":" + std::to_string(sn) + ",\"ls\":" + (isLast ? "true" : "false") +
         ",\"pgs\":\"rpl\",\"rg\":[" + std::to_string(first) + "," + std::to_string(last) +
         "],\"ws\":" + WordsJson(text) + "}";
}

FakeDictationStep FakeDictationStep::AfterFrame(int n) {
  FakeDictationStep step;
  step.trigger = Trigger::kAfterFrame;
  step.frame = n;
  return step;
}

FakeDictationStep FakeDictationStep::OnLastFrame() {
  FakeDictationStep step;
  step.trigger = Trigger::kOnLastFrame;
  return step;
}

FakeDictationStep FakeDictationStep::Reply(int replyCode, int replyDataStatus, std::string resultJson) const {
  FakeDictationStep step = *this;
  step.action = Action::kReply;
  step.code = replyCode;
  step.dataStatus = replyDataStatus;
  step.text = std::move(resultJson);
  return step;
}

FakeDictationStep FakeDictationStep::RawText(std::string message) const {
  FakeDictationStep step = *this;
  step.action = Action::kRawText;
  step.text = std::move(message);
  return step;
}

FakeDictationStep FakeDictationStep::Close() const {
  FakeDictationStep step = *this;
  step.action = Action::kClose;
  return step;
}

struct FakeDictationService::Impl {
  struct Live {
    Handle handle;
    std::vector<FakeDictationStep> script;
    bool firstSeen = false;
    bool lastSeen = false;
    bool serviceClosing = false;
  };

  Server server;
  std::thread thread;
  int port = 0;
  bool started = false;
  bool stopped = false;
  FakeDictationAccount account;
  std::string certificatePem;
  std::string keyPem;

  mutable std::mutex mutex;  // guards everything below
  mutable std::condition_variable changed;
  std::vector<FakeDictationStep> script;
  bool refuseAll = false;
  std::vector<FakeDictationConnection> log;
  std::vector<Live> live;
  std::map<Handle, std::size_t, std::owner_less<Handle>> indexOf;
  std::vector<std::string> refusals;
  bool loopEnded = false;

  std::string Host() const { return "127.0.0.1:" + std::to_string(port); }

  // The reason to refuse the handshake; empty when it passes.
  std::string CheckRequest(const std::string& resource, const std::string& origin) {
    std::string path;
    const std::map<std::string, std::string> query = QueryOf(resource, &path);
    if (path != "/v2/iat") return "path " + path;
    const auto field = [&query](const char* name) {
      const auto it = query.find(name);
      return it == query.end() ? std::string() : it->second;
    };
    if (field("host") != Host()) return "host " + field("host");
    if (origin != "https://" + Host()) return "origin " + origin;
    const std::string date = PercentDecode(field("date"));
    const std::optional<std::int64_t> moment = ParseHttpDate(date);
    if (!moment) return "date " + date;
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    if (std::llabs(*moment - now) > kDateToleranceSeconds) return "stale date " + date;
    const std::string authorization = websocketpp::base64_decode(field("authorization"));
    const std::string signature = websocketpp::base64_encode(
        Hmac("host: " + Host() + "\ndate: " + date + "\nGET /v2/iat HTTP/1.1", account.apiSecret));
    const std::string expected = "api_key=\"" + account.apiKey +
                                 "\", algorithm=\"hmac-sha256\", headers=\"host date request-line\", signature=\"" +
                                 signature + "\"";
    if (authorization != expected) return "authorization " + authorization;
    return {};
  }

  bool OnValidate(Handle handle) {
    const Server::connection_ptr con = server.get_con_from_hdl(handle);
    std::string reason;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (refuseAll) reason = "refused";
    }
    if (reason.empty()) reason = CheckRequest(con->get_resource(), con->get_request_header("Origin"));
    if (reason.empty()) return true;
    con->set_status(websocketpp::http::status_code::unauthorized);
    {
      std::lock_guard<std::mutex> lock(mutex);
      refusals.push_back(reason);
    }
    changed.notify_all();
    return false;
  }

  void Perform(std::size_t index, const FakeDictationStep& step) {
    Handle handle;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (index >= live.size()) return;
      handle = live[index].handle;
    }
    websocketpp::lib::error_code ec;
    switch (step.action) {
      case FakeDictationStep::Action::kReply:
        server.send(handle, ReplyText(step), websocketpp::frame::opcode::text, ec);
        break;
      case FakeDictationStep::Action::kRawText:
        server.send(handle, step.text, websocketpp::frame::opcode::text, ec);
        break;
      case FakeDictationStep::Action::kClose: {
        server.close(handle, websocketpp::close::status::normal, "", ec);
        std::lock_guard<std::mutex> lock(mutex);
        if (!ec) live[index].serviceClosing = true;
        break;
      }
    }
  }

  void OnOpen(Handle handle) {
    const Server::connection_ptr con = server.get_con_from_hdl(handle);
    {
      std::lock_guard<std::mutex> lock(mutex);
      FakeDictationConnection connection;
      connection.resource = con->get_resource();
      connection.origin = con->get_request_header("Origin");
      indexOf[handle] = log.size();
      log.push_back(std::move(connection));
      live.push_back(Live{handle, script});
    }
    changed.notify_all();
  }

  void OnMessage(Handle handle, Server::message_ptr message) {
    FakeDictationFrame frame = ParseFrame(message->get_payload());
    std::vector<FakeDictationStep> due;
    std::size_t index = 0;
    {
      std::lock_guard<std::mutex> lock(mutex);
      const auto found = indexOf.find(handle);
      if (found == indexOf.end()) return;
      index = found->second;
      Live& connection = live[index];
      FakeDictationConnection& entry = log[index];
      const int status = frame.status.value_or(-1);
      const bool first = frame.hasCommon || frame.hasBusiness || status == 0;
      if (connection.lastSeen) entry.sequenceFaults.push_back("frame after the last");
      if (first && connection.firstSeen) entry.sequenceFaults.push_back("second first frame");
      if (!first && !connection.firstSeen) entry.sequenceFaults.push_back("frame before the first");
      if (first && !(frame.hasCommon && frame.hasBusiness && status == 0)) {
        entry.sequenceFaults.push_back("incomplete first frame");
      }
      if (!frame.parsed || status < 0 || status > 2) entry.sequenceFaults.push_back("malformed frame");
      const bool isLast = status == 2;
      connection.firstSeen = connection.firstSeen || first;
      const bool firstLast = isLast && !connection.lastSeen;
      connection.lastSeen = connection.lastSeen || isLast;
      entry.frames.push_back(std::move(frame));
      const int number = static_cast<int>(entry.frames.size());
      for (const FakeDictationStep& step : connection.script) {
        if ((step.trigger == FakeDictationStep::Trigger::kAfterFrame && step.frame == number) ||
            (step.trigger == FakeDictationStep::Trigger::kOnLastFrame && firstLast)) {
          due.push_back(step);
        }
      }
    }
    changed.notify_all();
    for (const FakeDictationStep& step : due) Perform(index, step);
  }

  void OnClose(Handle handle) {
    const int code = server.get_con_from_hdl(handle)->get_remote_close_code();
    {
      std::lock_guard<std::mutex> lock(mutex);
      const auto found = indexOf.find(handle);
      if (found == indexOf.end()) return;
      log[found->second].closed = true;
      log[found->second].closedByService = live[found->second].serviceClosing;
      log[found->second].clientCloseCode = code;
    }
    changed.notify_all();
  }

  void CloseEverything() {
    websocketpp::lib::error_code ec;
    server.stop_listening(ec);
    std::vector<Handle> open;
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (std::size_t i = 0; i < live.size(); ++i) {
        if (!log[i].closed) open.push_back(live[i].handle);
      }
    }
    for (const Handle& handle : open) server.close(handle, websocketpp::close::status::going_away, "", ec);
  }

  template <typename Predicate>
  bool WaitFor(std::chrono::milliseconds timeout, Predicate predicate) const {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, predicate);
  }
};

FakeDictationService::FakeDictationService(const TestCa& ca, FakeDictationAccount account)
    : impl_(std::make_unique<Impl>()) {
  impl_->account = std::move(account);
  const TestCertificate leaf = ca.Issue("IP:127.0.0.1");
  impl_->certificatePem = leaf.certificatePem;
  impl_->keyPem = leaf.keyPem;
}

FakeDictationService::~FakeDictationService() { Stop(); }

void FakeDictationService::SetScript(std::vector<FakeDictationStep> steps) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->script = std::move(steps);
}

void FakeDictationService::SetRefuseAll(bool on) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->refuseAll = on;
}

void FakeDictationService::UseCertificate(std::string certificatePem, std::string keyPem) {
  impl_->certificatePem = std::move(certificatePem);
  impl_->keyPem = std::move(keyPem);
}

bool FakeDictationService::Start() {
  Impl& impl = *impl_;
  if (impl.started) return false;
  impl.started = true;
  Server& server = impl.server;
  server.clear_access_channels(websocketpp::log::alevel::all);
  server.clear_error_channels(websocketpp::log::elevel::all);
  websocketpp::lib::error_code ec;
  server.init_asio(ec);
  if (ec) return false;
  server.set_tls_init_handler([&impl](Handle) {
    auto context = std::make_shared<TlsContext>(TlsContext::tls_server);
    context->use_certificate_chain(boost::asio::buffer(impl.certificatePem));
    context->use_private_key(boost::asio::buffer(impl.keyPem), TlsContext::pem);
    return context;
  });
  server.set_validate_handler([&impl](Handle handle) { return impl.OnValidate(handle); });
  server.set_open_handler([&impl](Handle handle) { impl.OnOpen(handle); });
  server.set_message_handler([&impl](Handle handle, Server::message_ptr message) { impl.OnMessage(handle, message); });
  server.set_close_handler([&impl](Handle handle) { impl.OnClose(handle); });
  server.listen(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0), ec);
  if (ec) return false;
  boost::system::error_code endpointError;
  impl.port = server.get_local_endpoint(endpointError).port();
  server.start_accept(ec);
  if (ec || endpointError) return false;
  impl.thread = std::thread([&impl] {
    try {
      impl.server.run();
    } catch (const std::exception&) {
    }
    std::lock_guard<std::mutex> lock(impl.mutex);
    impl.loopEnded = true;
    impl.changed.notify_all();
  });
  return true;
}

void FakeDictationService::Stop() {
  Impl& impl = *impl_;
  if (!impl.thread.joinable() || impl.stopped) return;
  impl.stopped = true;
  boost::asio::post(impl.server.get_io_service(), [&impl] { impl.CloseEverything(); });
  if (!impl.WaitFor(kStopGrace, [&impl] { return impl.loopEnded; })) impl.server.stop();
  impl.thread.join();
}

std::string FakeDictationService::Host() const { return impl_->Host(); }

void FakeDictationService::Play(std::size_t connection, const FakeDictationStep& step) {
  Impl& impl = *impl_;
  boost::asio::post(impl.server.get_io_service(), [&impl, connection, step] { impl.Perform(connection, step); });
}

std::vector<FakeDictationConnection> FakeDictationService::Connections() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->log;
}

FakeDictationConnection FakeDictationService::Connection(std::size_t connection) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return connection < impl_->log.size() ? impl_->log[connection] : FakeDictationConnection();
}

std::vector<std::string> FakeDictationService::Refusals() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->refusals;
}

bool FakeDictationService::WaitForConnections(std::size_t count, std::chrono::milliseconds timeout) const {
  return impl_->WaitFor(timeout, [this, count] { return impl_->log.size() >= count; });
}

bool FakeDictationService::WaitForFrames(std::size_t connection, std::size_t count,
                                         std::chrono::milliseconds timeout) const {
  return impl_->WaitFor(timeout, [this, connection, count] {
    return connection < impl_->log.size() && impl_->log[connection].frames.size() >= count;
  });
}

bool FakeDictationService::WaitForLastFrame(std::size_t connection, std::chrono::milliseconds timeout) const {
  return impl_->WaitFor(timeout, [this, connection] {
    return connection < impl_->live.size() && impl_->live[connection].lastSeen;
  });
}

bool FakeDictationService::WaitForClosed(std::size_t connection, std::chrono::milliseconds timeout) const {
  return impl_->WaitFor(timeout, [this, connection] {
    return connection < impl_->log.size() && impl_->log[connection].closed;
  });
}

bool FakeDictationService::WaitForRefusals(std::size_t count, std::chrono::milliseconds timeout) const {
  return impl_->WaitFor(timeout, [this, count] { return impl_->refusals.size() >= count; });
}

}  // namespace testsupport
