// The project's stand-in of the MSC recognition library: the four functions
// of msc_api.h over a script. Unscripted, it recognises nothing and
// completes every session at its last block. Tests script what it reports
// and read the log of the calls through the MscStub functions below.
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>

#include "voice/msc_stub/msc_api.h"

namespace {

constexpr int kWriteError = 10114;

std::deque<std::string> Lines(const char* text) {
  std::deque<std::string> lines;
  if (text == nullptr) return lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Stub {
  std::mutex mutex;  // guards every member
  // The script, copied into each session as it begins.
  std::deque<std::string> partials;
  std::deque<std::string> finals;
  unsigned speechEndBytes = 0;  // 0: the speaker never stops
  int writeErrorAtBlock = 0;    // 0: no write fails
  int waitFetches = 0;          // fetches at the end that find nothing yet
  int beginError = 0;
  // The session.
  std::string session;
  int sessions = 0;
  std::deque<std::string> sessionPartials;
  std::deque<std::string> sessionFinals;
  std::string ready;
  bool hasReady = false;
  bool ended = false;
  unsigned bytes = 0;
  int blocks = 0;
  int waitLeft = 0;
  std::string result;  // what the last fetch returned; valid until the next
  std::string log;
};

Stub& TheStub() {
  static Stub* const stub = new Stub();
  return *stub;
}

void Log(Stub& stub, const std::string& line) { stub.log += line + "\n"; }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* MscSessionBegin(const char* parameters, int* errorCode) {
  Stub& stub = TheStub();
  std::lock_guard<std::mutex> lock(stub.mutex);
  Log(stub, std::string("begin ") + (parameters != nullptr ? parameters : "(null)"));
  int error = parameters == nullptr ? MSC_ERROR_INVALID_PARAMETER : stub.beginError;
  if (errorCode != nullptr) *errorCode = error;
  if (error != 0) return nullptr;
  stub.session = "msc-session-" + std::to_string(++stub.sessions);
  stub.sessionPartials = stub.partials;
  stub.sessionFinals = stub.finals;
  stub.hasReady = false;
  stub.ended = false;
  stub.bytes = 0;
  stub.blocks = 0;
  stub.waitLeft = stub.waitFetches;
  return stub.session.c_str();
}

__attribute__((visibility("default"))) int MscAudioWrite(const char* session, const void* data, unsigned length,
                                                          int audioStatus, int* endpointStatus,
                                                          int* recognitionStatus) {
  Stub& stub = TheStub();
  std::lock_guard<std::mutex> lock(stub.mutex);
  Log(stub, "write " + std::to_string(audioStatus) + " " + std::to_string(length));
  if (session == nullptr || stub.session != session) return MSC_ERROR_INVALID_SESSION;
  if (length > 0 && data == nullptr) return MSC_ERROR_INVALID_PARAMETER;
  ++stub.blocks;
  if (stub.writeErrorAtBlock != 0 && stub.blocks == stub.writeErrorAtBlock) return kWriteError;
  stub.bytes += length;
  int endpoint = 0;
  if (stub.speechEndBytes != 0 && stub.bytes >= stub.speechEndBytes) endpoint = MSC_EP_SPEECH_ENDED;
  if (audioStatus == MSC_AUDIO_LAST || endpoint == MSC_EP_SPEECH_ENDED) stub.ended = true;
  if (!stub.hasReady && !stub.sessionPartials.empty() && !stub.ended) {
    stub.ready = stub.sessionPartials.front();
    stub.sessionPartials.pop_front();
    stub.hasReady = true;
  }
  if (endpointStatus != nullptr) *endpointStatus = endpoint;
  if (recognitionStatus != nullptr) *recognitionStatus = stub.hasReady ? MSC_REC_RESULT_READY : MSC_REC_NO_RESULT;
  return 0;
}

__attribute__((visibility("default"))) const char* MscResultFetch(const char* session, int* resultStatus, int,
                                                                  int* errorCode) {
  Stub& stub = TheStub();
  std::lock_guard<std::mutex> lock(stub.mutex);
  Log(stub, "fetch");
  const bool valid = session != nullptr && stub.session == session;
  if (errorCode != nullptr) *errorCode = valid ? 0 : MSC_ERROR_INVALID_SESSION;
  if (!valid) return nullptr;
  int status = MSC_REC_MORE;
  stub.result.clear();
  if (stub.hasReady) {
    stub.result = stub.ready;
    stub.hasReady = false;
  } else if (stub.ended) {
    if (stub.waitLeft > 0) {
      --stub.waitLeft;
    } else {
      if (!stub.sessionFinals.empty()) {
        stub.result = stub.sessionFinals.front();
        stub.sessionFinals.pop_front();
      }
      if (stub.sessionFinals.empty()) status = MSC_REC_COMPLETE;
    }
  }
  if (resultStatus != nullptr) *resultStatus = status;
  return stub.result.c_str();
}

__attribute__((visibility("default"))) int MscSessionEnd(const char* session, const char* hints) {
  Stub& stub = TheStub();
  std::lock_guard<std::mutex> lock(stub.mutex);
  Log(stub, std::string("end ") + (hints != nullptr ? hints : "(null)"));
  if (session == nullptr || stub.session != session) return MSC_ERROR_INVALID_SESSION;
  stub.session.clear();
  return 0;
}

// ---- the script, for tests ----------------------------------------------------

// partials: results (one a line) ready one after each written block while
// the speaker talks; finals: the results the fetches at the end return, the
// last with MSC_REC_COMPLETE. speechEndBytes: the end point comes once that
// many bytes were written (0: never). writeErrorAtBlock: that block's write
// fails (0: none). waitFetches: fetches at the end that find nothing yet.
__attribute__((visibility("default"))) void MscStubScript(const char* partials, const char* finals,
                                                         unsigned speechEndBytes, int writeErrorAtBlock,
                                                         int waitFetches, int beginError) {
  Stub& stub = TheStub();
  std::lock_guard<std::mutex> lock(stub.mutex);
  stub.partials = Lines(partials);
  stub.finals = Lines(finals);
  stub.speechEndBytes = speechEndBytes;
  stub.writeErrorAtBlock = writeErrorAtBlock;
  stub.waitFetches = waitFetches;
  stub.beginError = beginError;
  stub.log.clear();
}

// The calls since the script was set, one a line; copied into out (cut to
// size); returns the full length.
__attribute__((visibility("default"))) unsigned MscStubLog(char* out, unsigned size) {
  Stub& stub = TheStub();
  std::lock_guard<std::mutex> lock(stub.mutex);
  if (out != nullptr && size > 0) {
    const std::size_t n = std::min<std::size_t>(size - 1, stub.log.size());
    std::memcpy(out, stub.log.data(), n);
    out[n] = '\0';
  }
  return static_cast<unsigned>(stub.log.size());
}

}  // extern "C"
