// Built in the WebSocket library's language mode (see the header).
#include "support/fake_speech_service.h"

#include <json/json.h>
#include <websocketpp/base64/base64.hpp>
#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/post.hpp>

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace testsupport {

namespace {

using Server = websocketpp::server<websocketpp::config::asio>;
using Handle = websocketpp::connection_hdl;

constexpr websocketpp::close::status::value kGoingAway = websocketpp::close::status::going_away;
constexpr websocketpp::close::status::value kNormal = websocketpp::close::status::normal;
constexpr std::chrono::seconds kStopGrace{2};

std::optional<std::string> StringMember(const Json::Value& object, const char* name) {
  const Json::Value& value = object[name];
  if (!value.isString()) return std::nullopt;
  return value.asString();
}

bool BoolMember(const Json::Value& object, const char* name) {
  const Json::Value& value = object[name];
  return value.isBool() && value.asBool();
}

FakeSpeechFrame ParseFrame(const std::string& message) {
  FakeSpeechFrame frame;
  frame.raw = message;
  Json::Value root;
  try {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(message.data(), message.data() + message.size(), &root, nullptr)) return frame;
  } catch (const std::exception&) {
    return frame;
  }
  if (!root.isObject()) return frame;
  const Json::Value& object = root;
  frame.parsed = true;
  frame.start = BoolMember(object, "start");
  frame.end = BoolMember(object, "end");
  frame.clientId = StringMember(object, "clientId").value_or("");
  const std::string content = StringMember(object, "content").value_or("");
  frame.content = websocketpp::base64_decode(content);
  frame.contentCanonical = websocketpp::base64_encode(frame.content) == content;
  frame.format = StringMember(object, "format");
  frame.rate = StringMember(object, "rate");
  frame.dwa = StringMember(object, "dwa");
  frame.ptt = StringMember(object, "ptt");
  frame.language = StringMember(object, "language").value_or("");
  frame.apiKey = StringMember(object, "apiKey").value_or("");
  frame.deviceNo = StringMember(object, "deviceNo").value_or("");
  frame.serialNo = StringMember(object, "serialNo").value_or("");
  return frame;
}

std::string ReplyText(const FakeSpeechStep& step, const std::string& clientId) {
  Json::Value reply(Json::objectValue);
  reply["status"] = step.status;
  reply["data"]["type"] = step.type;
  reply["data"]["text"] = step.text;
  reply["data"]["clientId"] = clientId;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, reply);
}

}  // namespace

FakeSpeechStep FakeSpeechStep::AfterFrame(int n) {
  FakeSpeechStep step;
  step.trigger = Trigger::kAfterFrame;
  step.frame = n;
  return step;
}

FakeSpeechStep FakeSpeechStep::OnEndFrame() {
  FakeSpeechStep step;
  step.trigger = Trigger::kOnEndFrame;
  return step;
}

FakeSpeechStep FakeSpeechStep::Reply(int replyStatus, std::string replyType, std::string replyText) const {
  FakeSpeechStep step = *this;
  step.action = Action::kReply;
  step.status = replyStatus;
  step.type = std::move(replyType);
  step.text = std::move(replyText);
  return step;
}

FakeSpeechStep FakeSpeechStep::RawText(std::string message) const {
  FakeSpeechStep step = *this;
  step.action = Action::kRawText;
  step.text = std::move(message);
  return step;
}

FakeSpeechStep FakeSpeechStep::Close() const {
  FakeSpeechStep step = *this;
  step.action = Action::kClose;
  return step;
}

struct FakeSpeechService::Impl {
  // What the service's thread keeps of one connection.
  struct Live {
    Handle handle;
    std::vector<FakeSpeechStep> script;
    bool endSeen = false;
    bool serviceClosing = false;
    std::string clientId;  // of the latest frame
  };

  Server server;
  std::thread thread;
  int port = 0;  // set before the thread starts
  bool started = false;
  bool stopped = false;

  mutable std::mutex mutex;  // guards everything below
  mutable std::condition_variable changed;
  std::vector<FakeSpeechStep> script;
  bool closeFirst = false;
  std::vector<FakeSpeechConnection> log;
  std::vector<Live> live;  // parallel to log
  std::map<Handle, std::size_t, std::owner_less<Handle>> indexOf;
  bool frozen = false;
  bool freezeHeld = false;
  bool loopEnded = false;

  std::optional<std::size_t> IndexLocked(const Handle& handle) const {
    const auto it = indexOf.find(handle);
    if (it == indexOf.end()) return std::nullopt;
    return it->second;
  }

  // On the service's thread.
  void Perform(std::size_t index, const FakeSpeechStep& step) {
    Handle handle;
    std::string clientId;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (index >= live.size()) return;
      handle = live[index].handle;
      clientId = live[index].clientId;
    }
    websocketpp::lib::error_code ec;
    switch (step.action) {
      case FakeSpeechStep::Action::kReply:
        server.send(handle, ReplyText(step, clientId), websocketpp::frame::opcode::text, ec);
        break;
      case FakeSpeechStep::Action::kRawText:
        server.send(handle, step.text, websocketpp::frame::opcode::text, ec);
        break;
      case FakeSpeechStep::Action::kClose: {
        server.close(handle, kNormal, "", ec);
        std::lock_guard<std::mutex> lock(mutex);
        if (!ec) live[index].serviceClosing = true;
        break;
      }
    }
  }

  void OnOpen(Handle handle) {
    std::size_t index = 0;
    bool closeNow = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      index = log.size();
      FakeSpeechConnection connection;
      connection.resource = server.get_con_from_hdl(handle)->get_resource();
      log.push_back(std::move(connection));
      live.push_back(Live{handle, script, false, false, {}});
      indexOf[handle] = index;
      closeNow = closeFirst;
    }
    changed.notify_all();
    if (closeNow) Perform(index, FakeSpeechStep().Close());
  }

  void OnMessage(Handle handle, Server::message_ptr message) {
    FakeSpeechFrame frame = ParseFrame(message->get_payload());
    std::vector<FakeSpeechStep> due;
    std::size_t index = 0;
    {
      std::lock_guard<std::mutex> lock(mutex);
      const std::optional<std::size_t> found = IndexLocked(handle);
      if (!found) return;
      index = *found;
      Live& connection = live[index];
      const bool firstEnd = frame.end && !connection.endSeen;
      connection.endSeen = connection.endSeen || frame.end;
      connection.clientId = frame.clientId;
      log[index].frames.push_back(std::move(frame));
      const int number = static_cast<int>(log[index].frames.size());
      for (const FakeSpeechStep& step : connection.script) {
        const bool afterThis = step.trigger == FakeSpeechStep::Trigger::kAfterFrame && step.frame == number;
        const bool onEnd = step.trigger == FakeSpeechStep::Trigger::kOnEndFrame && firstEnd;
        if (afterThis || onEnd) due.push_back(step);
      }
    }
    changed.notify_all();
    for (const FakeSpeechStep& step : due) Perform(index, step);
  }

  void OnClose(Handle handle) {
    const int code = server.get_con_from_hdl(handle)->get_remote_close_code();
    {
      std::lock_guard<std::mutex> lock(mutex);
      const std::optional<std::size_t> index = IndexLocked(handle);
      if (!index) return;
      log[*index].closed = true;
      log[*index].closedByService = live[*index].serviceClosing;
      log[*index].clientCloseCode = code;
    }
    changed.notify_all();
  }

  // Runs on the service's thread until Thaw.
  void HoldThread() {
    std::unique_lock<std::mutex> lock(mutex);
    freezeHeld = true;
    changed.notify_all();
    changed.wait(lock, [this] { return !frozen; });
    freezeHeld = false;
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
    for (const Handle& handle : open) server.close(handle, kGoingAway, "", ec);
  }

  template <typename Predicate>
  bool WaitFor(std::chrono::milliseconds timeout, Predicate predicate) const {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, predicate);
  }
};

FakeSpeechService::FakeSpeechService() : impl_(std::make_unique<Impl>()) {}

FakeSpeechService::~FakeSpeechService() { Stop(); }

void FakeSpeechService::SetScript(std::vector<FakeSpeechStep> steps) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->script = std::move(steps);
}

void FakeSpeechService::SetCloseFirst(bool on) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->closeFirst = on;
}

bool FakeSpeechService::Start() {
  Impl& impl = *impl_;
  if (impl.started) return false;
  impl.started = true;
  Server& server = impl.server;
  server.clear_access_channels(websocketpp::log::alevel::all);
  server.clear_error_channels(websocketpp::log::elevel::all);
  websocketpp::lib::error_code ec;
  server.init_asio(ec);
  if (ec) return false;
  server.set_open_handler([&impl](Handle handle) { impl.OnOpen(handle); });
  server.set_message_handler(
      [&impl](Handle handle, Server::message_ptr message) { impl.OnMessage(handle, message); });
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

void FakeSpeechService::Stop() {
  Impl& impl = *impl_;
  if (!impl.thread.joinable() || impl.stopped) return;
  impl.stopped = true;
  Thaw();
  boost::asio::post(impl.server.get_io_service(), [&impl] { impl.CloseEverything(); });
  if (!impl.WaitFor(kStopGrace, [&impl] { return impl.loopEnded; })) impl.server.stop();
  impl.thread.join();
}

bool FakeSpeechService::Refuse() {
  if (!Start()) return false;
  Stop();
  return true;
}

int FakeSpeechService::port() const { return impl_->port; }

std::string FakeSpeechService::Host() const { return "127.0.0.1:" + std::to_string(impl_->port); }

void FakeSpeechService::Play(std::size_t connection, const FakeSpeechStep& step) {
  Impl& impl = *impl_;
  boost::asio::post(impl.server.get_io_service(),
                    [&impl, connection, step] { impl.Perform(connection, step); });
}

void FakeSpeechService::Freeze() {
  Impl& impl = *impl_;
  {
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (impl.frozen || impl.loopEnded || !impl.thread.joinable()) return;
    impl.frozen = true;
  }
  boost::asio::post(impl.server.get_io_service(), [&impl] { impl.HoldThread(); });
  impl.WaitFor(std::chrono::milliseconds(kStopGrace), [&impl] { return impl.freezeHeld || impl.loopEnded; });
}

void FakeSpeechService::Thaw() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->frozen = false;
  }
  impl_->changed.notify_all();
}

std::vector<FakeSpeechConnection> FakeSpeechService::Connections() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->log;
}

std::size_t FakeSpeechService::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->log.size();
}

FakeSpeechConnection FakeSpeechService::Connection(std::size_t connection) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return connection < impl_->log.size() ? impl_->log[connection] : FakeSpeechConnection();
}

bool FakeSpeechService::WaitForConnections(std::size_t count, std::chrono::milliseconds timeout) const {
  return impl_->WaitFor(timeout, [this, count] { return impl_->log.size() >= count; });
}

bool FakeSpeechService::WaitForFrames(std::size_t connection, std::size_t count,
                                      std::chrono::milliseconds timeout) const {
  return impl_->WaitFor(timeout, [this, connection, count] {
    return connection < impl_->log.size() && impl_->log[connection].frames.size() >= count;
  });
}

bool FakeSpeechService::WaitForEndFrame(std::size_t connection, std::chrono::milliseconds timeout) const {
  return impl_->WaitFor(timeout, [this, connection] {
    return connection < impl_->live.size() && impl_->live[connection].endSeen;
  });
}

bool FakeSpeechService::WaitForClosed(std::size_t connection, std::chrono::milliseconds timeout) const {
  return impl_->WaitFor(timeout, [this, connection] {
    return connection < impl_->log.size() && impl_->log[connection].closed;
  });
}

}  // namespace testsupport
