// What translation, recognition and speech workers share: the engine state
// a translation worker delivers through, the count of running workers with
// the shut-down's cancel, and one libcurl transfer that honours that cancel.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "translate/translate_engine.h"

struct TranslateEngine::Shared {
  std::mutex mutex;  // guards every member below
  ITranslateEngineCallBack* callback = nullptr;
  std::uint64_t current = 0;      // number of the current request; 0 for none
  std::uint64_t lastNumber = 0;   // the number the latest request got
  bool engineGone = false;        // the engine was destroyed: nothing more is delivered
  int delivering = 0;             // workers inside OnTranslateResult
  std::condition_variable deliveryEnded;
};

namespace translation {

// Starts fn on a counted worker thread of its own; false (fn not run) when
// shut-down has begun or the thread cannot be started.
bool StartWorker(std::function<void()> fn);
// True once shut-down has begun: transfers end.
bool Stopping();
// Workers that have not ended yet (tests wait for 0).
int RunningWorkers();

// Makes number the engine's current request (after abandoning any other);
// returns it.
std::uint64_t BeginRequest(TranslateEngine::Shared& shared);
// Delivers text to the callback when number is still current and the engine
// lives; no lock is held during the call. Then, when number is still
// current, the engine becomes idle.
void DeliverAndFinish(TranslateEngine::Shared& shared, std::uint64_t number, const std::string* text);

// One transfer over TLS-verified libcurl: a GET, or a form POST when body is
// given, with the connect and total time-out in seconds. True when libcurl
// reports success (whatever the HTTP status), the reply in reply. Nothing is
// sent to an empty address; shut-down cancels a running transfer.
// A header line, when given, is sent with the request.
bool Transfer(const std::string& url, const std::string* body, long timeoutSeconds, std::string& reply,
              const char* header = nullptr);

}  // namespace translation
