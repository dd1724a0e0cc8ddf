// The DevTools protocol on the pipe of a browser started with
// "--remote-debugging-pipe": the browser reads commands on its descriptor 3
// and writes replies and events on 4, each message one JSON text ended by
// NUL. No port is opened, so no other local process can drive the browser.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "os/child_process.h"
#include "os/thread_annotations.h"

namespace cef_chromium {

class DevToolsPipe {
 public:
  // A command's reply: its result, or the error's message (result null).
  using Reply = std::function<void(const Json::Value& result, const std::string& error)>;
  // An event: its method, parameters and the session it belongs to (empty
  // for the browser's own).
  using EventSink = std::function<void(const std::string& method, const Json::Value& params,
                                       const std::string& sessionId)>;
  // The pipe ended (the browser exited or closed it).
  using Ended = std::function<void()>;

  DevToolsPipe() = default;
  ~DevToolsPipe();
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;

  // Starts the browser with the pipe's switch added to the arguments. The
  // sinks run on the pipe's reader thread. False when it could not start.
  bool Start(const std::filesystem::path& program, std::vector<std::string> arguments,
             const os::ChildProcessOptions& options, EventSink events, Ended ended);
  // Sends a command; the reply (when asked for) comes on the reader thread.
  // A command sent after the pipe ended is answered with an error at once.
  void Send(const std::string& method, Json::Value params, const std::string& sessionId = {}, Reply reply = {});
  // Asks the browser to close, waits a little for it and ends it otherwise.
  void Stop();

 private:
  void ReadLoop(int fd);
  void Dispatch(const std::string& text);
  std::vector<Reply> TakeAllReplies();

  os::ChildProcess process_;
  int commands_ = -1;  // our end of the browser's descriptor 3
  int answers_ = -1;   // our end of its descriptor 4, read (and closed) by the reader
  std::thread reader_;
  EventSink events_;
  Ended ended_;

  os::Mutex mutex_;
  bool open_ GUARDED_BY(mutex_) = false;
  std::int64_t nextId_ GUARDED_BY(mutex_) = 1;
  std::map<std::int64_t, Reply> replies_ GUARDED_BY(mutex_);
};

}  // namespace cef_chromium
