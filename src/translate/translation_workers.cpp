#include "translate/translation_workers.h"

#include <curl/curl.h>

#include <system_error>
#include <thread>

#include "os/curl_transfer.h"

namespace translation {
namespace {

struct WorkerCount {
  std::mutex mutex;  // guards running and stopping
  int running = 0;
  bool stopping = false;
  std::condition_variable allEnded;
};

WorkerCount& Workers() {
  static WorkerCount* workers = new WorkerCount;  // outlives detached workers at exit
  return *workers;
}


std::size_t AppendReply(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

int CancelOnShutdown(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return Stopping() ? 1 : 0; }

}  // namespace

bool Stopping() {
  std::lock_guard<std::mutex> lock(Workers().mutex);
  return Workers().stopping;
}

bool StartWorker(std::function<void()> fn) {
  WorkerCount& workers = Workers();
  {
    std::lock_guard<std::mutex> lock(workers.mutex);
    if (workers.stopping) return false;
    ++workers.running;
  }
  try {
    std::thread([fn = std::move(fn)] {
      try {
        fn();
      } catch (...) {
        // a worker never lets an exception end the program
      }
      WorkerCount& w = Workers();
      std::lock_guard<std::mutex> lock(w.mutex);
      if (--w.running == 0) w.allEnded.notify_all();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(workers.mutex);
    if (--workers.running == 0) workers.allEnded.notify_all();
    return false;
  }
}

int RunningWorkers() {
  std::lock_guard<std::mutex> lock(Workers().mutex);
  return Workers().running;
}

std::uint64_t BeginRequest(TranslateEngine::Shared& shared) {
  std::lock_guard<std::mutex> lock(shared.mutex);
  shared.current = ++shared.lastNumber;
  return shared.current;
}

void DeliverAndFinish(TranslateEngine::Shared& shared, std::uint64_t number, const std::string* text) {
  ITranslateEngineCallBack* callback = nullptr;
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (text != nullptr && !shared.engineGone && shared.current == number) callback = shared.callback;
    if (callback != nullptr) ++shared.delivering;
  }
  if (callback != nullptr) {
    callback->OnTranslateResult(*text);
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (--shared.delivering == 0) shared.deliveryEnded.notify_all();
  }
  std::lock_guard<std::mutex> lock(shared.mutex);
  if (shared.current == number) shared.current = 0;
}

bool Transfer(const std::string& url, const std::string* body, long timeoutSeconds, std::string& reply,
              const char* header) {
  if (url.empty() || Stopping()) return false;
  os::CurlEasy handle = os::NewCurlEasy();
  if (!handle) return false;
  CURL* h = handle.get();
  bool ok = os::SetSafeTransferOptions(h, url);
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &AppendReply) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeoutSeconds) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_TIMEOUT, timeoutSeconds) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CancelOnShutdown) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  os::CurlHeaders headers;
  if (header != nullptr) {
    headers.reset(curl_slist_append(nullptr, header));
    ok = ok && headers != nullptr;
    ok = ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
  }
  if (body != nullptr) {
    ok = ok && curl_easy_setopt(h, CURLOPT_POST, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size())) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data()) == CURLE_OK;
  }
  return ok && curl_easy_perform(h) == CURLE_OK;
}

}  // namespace translation

void StopTranslationWorkers() {
  translation::WorkerCount& workers = translation::Workers();
  std::unique_lock<std::mutex> lock(workers.mutex);
  workers.stopping = true;
  workers.allEnded.wait(lock, [&] { return workers.running == 0; });
}
