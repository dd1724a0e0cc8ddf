#include "browser/devtools_pipe.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "os/json_text.h"

namespace cef_chromium {

namespace {

// Socket pairs rather than pipes: a write to a browser that has gone fails
// with an error instead of a signal that would end this program.
bool MakePair(int fds[2]) { return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0; }

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

DevToolsPipe::~DevToolsPipe() { Stop(); }

bool DevToolsPipe::Start(const std::filesystem::path& program, std::vector<std::string> arguments,
                         const os::ChildProcessOptions& options, EventSink events, Ended ended) {
  int commands[2];
  int answers[2];
  if (!MakePair(commands)) return false;
  if (!MakePair(answers)) {
    ::close(commands[0]);
    ::close(commands[1]);
    return false;
  }
  os::ChildProcessOptions childOptions = options;
  childOptions.descriptors.emplace_back(3, commands[1]);
  childOptions.descriptors.emplace_back(4, answers[1]);
  arguments.insert(arguments.begin(), "--remote-debugging-pipe");
  const bool started = process_.Start(program, arguments, childOptions);
  ::close(commands[1]);
  ::close(answers[1]);
  if (!started) {
    ::close(commands[0]);
    ::close(answers[0]);
    return false;
  }
  commands_ = commands[0];
  answers_ = answers[0];
  events_ = std::move(events);
  ended_ = std::move(ended);
  {
    os::MutexLock lock(mutex_);
    open_ = true;
  }
  reader_ = std::thread([this, fd = answers[0]] { ReadLoop(fd); });
  return true;
}

void DevToolsPipe::Send(const std::string& method, Json::Value params, const std::string& sessionId, Reply reply) {
  Json::Value message(Json::objectValue);
  message["method"] = method;
  message["params"] = params.isNull() ? Json::Value(Json::objectValue) : std::move(params);
  if (!sessionId.empty()) message["sessionId"] = sessionId;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  bool sent = false;
  {
    os::MutexLock lock(mutex_);
    if (open_) {
      const std::int64_t id = nextId_++;
      message["id"] = Json::Int64(id);
      if (reply) replies_.emplace(id, reply);
      // The whole message goes in one write under the lock, so two threads'
      // messages never interleave.
      sent = WriteAll(commands_, Json::writeString(writer, message) + '\0');
      if (!sent) replies_.erase(id);
    }
  }
  if (!sent && reply) reply(Json::Value(), "the browser is not running");
}

void DevToolsPipe::ReadLoop(int fd) {
  std::string buffer;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t end = buffer.find('\0'); end != std::string::npos; end = buffer.find('\0', start)) {
      Dispatch(buffer.substr(start, end - start));
      start = end + 1;
    }
    buffer.erase(0, start);
  }
  ::close(fd);
  {
    os::MutexLock lock(mutex_);
    open_ = false;
  }
  for (const Reply& reply : TakeAllReplies()) reply(Json::Value(), "the browser ended");
  if (ended_) ended_();
}

void DevToolsPipe::Dispatch(const std::string& text) {
  Json::Value message;
  if (!os::ParseJson(text, message) || !message.isObject()) return;
  if (message.isMember("id")) {
    Reply reply;
    {
      os::MutexLock lock(mutex_);
      auto found = replies_.find(message["id"].asInt64());
      if (found == replies_.end()) return;
      reply = std::move(found->second);
      replies_.erase(found);
    }
    if (message.isMember("error")) {
      reply(Json::Value(), message["error"].get("message", "error").asString());
    } else {
      reply(message["result"], {});
    }
    return;
  }
  if (events_ && message["method"].isString()) {
    events_(message["method"].asString(), message["params"], message.get("sessionId", "").asString());
  }
}

std::vector<DevToolsPipe::Reply> DevToolsPipe::TakeAllReplies() {
  std::vector<Reply> replies;
  os::MutexLock lock(mutex_);
  for (auto& [id, reply] : replies_) replies.push_back(std::move(reply));
  replies_.clear();
  return replies;
}

void DevToolsPipe::Stop() {
  if (!process_.Running() && !reader_.joinable()) return;
  Send("Browser.close", Json::Value());
  if (!process_.WaitFor(std::chrono::seconds(3))) process_.Kill();
  {
    os::MutexLock lock(mutex_);
    open_ = false;
    if (commands_ >= 0) ::close(commands_);
    commands_ = -1;
  }
  // A helper process of the browser's that outlived it could still hold the
  // other end open: the reader is woken all the same.
  if (reader_.joinable()) {
    ::shutdown(answers_, SHUT_RDWR);
    reader_.join();
  }
  answers_ = -1;
}

}  // namespace cef_chromium
