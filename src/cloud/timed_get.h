// A GET of a text reply that gives up after a number of seconds: the
// transfer runs on a worker thread, so the caller stops waiting when the time
// is up while the worker ends on its own. Shared by every part that needs a
// bounded GET (the firmware download, the translation requests).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include <curl/curl.h>

#include "config/semantic_reply.h"
#include "os/thread_annotations.h"

// One request, shared by the caller and its worker until both are done.
struct TimedGetRequest {
  explicit TimedGetRequest(std::string address) : url(std::move(address)) {}

  const std::string url;
  // Written by the worker only, read by the caller after `ended`.
  std::string body;
  bool done = false;  // the whole reply was read
  std::size_t pieceUsed = 0;  // bytes of the current 4,095-byte piece
  bool pieceCut = false;      // the current piece reached a zero byte

  os::Mutex mutex;
  // Set and closed by the worker under the lock; the worker reads them
  // without it, the caller (to wake the session) only with it.
  CURLM* session = nullptr;   // the worker's session; closed once, by the worker
  CURL* transfer = nullptr;   // the worker's transfer; closed once, by the worker
  bool cancelled GUARDED_BY(mutex) = false;    // the caller gave up: the worker's transfer stops
  bool ended GUARDED_BY(mutex) = false;        // the worker is finished with the request
  std::condition_variable endedChanged;
};

// Returns 1 when the reply was read completely within the time-out and
// appends the body to output; 0, output unchanged, when there is no network
// connection (at once, without a thread), the address cannot be opened, the
// transfer fails or the time-out passes first. HTTP error statuses count as
// replies. Each piece of at most 4,095 bytes is kept up to its first zero
// byte: the function serves text replies.
int HttpGetWithTimeout(const char* url, std::string& output, int timeoutSeconds);

// The worker: one transfer with the agent name "UrlTest" and the system's
// proxy settings; sets done when the reply arrived whole.
void HttpGetThread(std::shared_ptr<TimedGetRequest> request);

// HttpGetWithTimeout for the settings layer's seam, installed at start-up.
ITimedHttpGet& TheTimedHttpGet();

// Workers that have not ended yet (tests wait for 0).
int RunningTimedGetWorkers();
