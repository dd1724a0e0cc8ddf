#include "cloud/timed_get.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "config/system_helpers.h"
#include "os/curl_transfer.h"
#include "os/network.h"

namespace {

constexpr std::size_t kPieceBytes = 4095;
// The worker looks at the cancel flag at least this often even when no
// wake-up reaches it.
constexpr int kPollMs = 200;

std::atomic<int> runningWorkers{0};

std::size_t AppendPieces(char* data, std::size_t size, std::size_t count, void* target) {
  auto* request = static_cast<TimedGetRequest*>(target);
  const std::size_t bytes = size * count;
  std::size_t offset = 0;
  while (offset < bytes) {
    const std::size_t take = std::min(bytes - offset, kPieceBytes - request->pieceUsed);
    if (!request->pieceCut) {
      const char* begin = data + offset;
      const void* zero = std::memchr(begin, '\0', take);
      const std::size_t keep = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin) : take;
      request->body.append(begin, keep);
      request->pieceCut = zero != nullptr;
    }
    offset += take;
    request->pieceUsed += take;
    if (request->pieceUsed == kPieceBytes) {
      request->pieceUsed = 0;
      request->pieceCut = false;
    }
  }
  return bytes;
}

bool Cancelled(TimedGetRequest& request) {
  os::MutexLock lock(request.mutex);
  return request.cancelled;
}

// Runs the transfer on the request's handles; true when it completed.
bool RunTransfer(TimedGetRequest& request) {
  CURL* transfer = request.transfer;
  bool ok = os::SetSafeTransferOptions(transfer, request.url);
  ok = ok && curl_easy_setopt(transfer, CURLOPT_USERAGENT, "UrlTest") == CURLE_OK;
  ok = ok && curl_easy_setopt(transfer, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(transfer, CURLOPT_WRITEFUNCTION, &AppendPieces) == CURLE_OK;
  ok = ok && curl_easy_setopt(transfer, CURLOPT_WRITEDATA, &request) == CURLE_OK;
  ok = ok && curl_multi_add_handle(request.session, transfer) == CURLM_OK;
  if (!ok) return false;
  int running = 1;
  while (running > 0 && !Cancelled(request)) {
    if (curl_multi_perform(request.session, &running) != CURLM_OK) break;
    if (running > 0 && curl_multi_poll(request.session, nullptr, 0, kPollMs, nullptr) != CURLM_OK) break;
  }
  bool completed = false;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(request.session, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == transfer) {
      completed = message->data.result == CURLE_OK;
    }
  }
  curl_multi_remove_handle(request.session, transfer);
  return completed && !Cancelled(request);
}

}  // namespace

void HttpGetThread(std::shared_ptr<TimedGetRequest> request) {
  request->done = false;
  os::InitNetworkLibrary();
  {
    os::MutexLock lock(request->mutex);
    if (!request->cancelled) {
      request->session = curl_multi_init();
      if (request->session != nullptr) request->transfer = curl_easy_init();
    }
  }
  const bool completed = request->transfer != nullptr && RunTransfer(*request);
  {
    os::MutexLock lock(request->mutex);
    if (request->transfer != nullptr) curl_easy_cleanup(request->transfer);
    request->transfer = nullptr;
    request->done = completed;
    if (request->session != nullptr) curl_multi_cleanup(request->session);
    request->session = nullptr;
    request->ended = true;
  }
  request->endedChanged.notify_all();
  runningWorkers.fetch_sub(1, std::memory_order_acq_rel);
}

int HttpGetWithTimeout(const char* url, std::string& output, int timeoutSeconds) {
  if (!IsNetworkConnected()) return 0;
  auto request = std::make_shared<TimedGetRequest>(url != nullptr ? url : "");
  runningWorkers.fetch_add(1, std::memory_order_acq_rel);
  try {
    std::thread(HttpGetThread, request).detach();
  } catch (const std::system_error&) {
    runningWorkers.fetch_sub(1, std::memory_order_acq_rel);
    return 0;
  }
  os::MutexLock lock(request->mutex);
  const auto limit = std::chrono::seconds(std::max(timeoutSeconds, 0));
  if (!lock.WaitFor(request->endedChanged, limit, [&]() REQUIRES(request->mutex) { return request->ended; })) {
    // Time-out: the worker's transfer sees the cancel and the worker closes
    // its own handles; what it read is dropped.
    request->cancelled = true;
    if (request->session != nullptr) curl_multi_wakeup(request->session);
    return 0;
  }
  if (!request->done) return 0;
  output += request->body;
  return 1;
}

int RunningTimedGetWorkers() { return runningWorkers.load(std::memory_order_acquire); }

namespace {

class CloudTimedHttpGet final : public ITimedHttpGet {
 public:
  int HttpGetWithTimeout(const char* url, std::string& output, int timeoutSeconds) override {
    return ::HttpGetWithTimeout(url, output, timeoutSeconds);
  }
};

}  // namespace

ITimedHttpGet& TheTimedHttpGet() {
  static CloudTimedHttpGet timedGet;
  return timedGet;
}
