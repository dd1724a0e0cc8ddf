// The four functions of the MSC recognition library the recogniser uses,
// named by role (the platform's library exports them by number only), with
// the statuses they report. The program loads the library at run time from
// its own folder; this project ships a small stand-in of its own
// (msc_stub.cpp).
#pragma once

extern "C" {

// Audio status of a written block.
enum {
  MSC_AUDIO_FIRST = 1,
  MSC_AUDIO_CONTINUE = 2,
  MSC_AUDIO_LAST = 4,
};
// End-point status: the speaker has stopped.
enum { MSC_EP_SPEECH_ENDED = 3 };
// Recognition and result status.
enum {
  MSC_REC_RESULT_READY = 0,
  MSC_REC_NO_RESULT = 1,
  MSC_REC_MORE = 2,
  MSC_REC_COMPLETE = 5,
};
// Error codes (0 is success).
enum {
  MSC_ERROR_INVALID_PARAMETER = 10106,
  MSC_ERROR_INVALID_SESSION = 10108,
};

// Begins a session; the session id, or null with *errorCode set.
typedef const char* (*MscSessionBeginFn)(const char* parameters, int* errorCode);
// Writes one block with its audio status; 0 or an error code.
typedef int (*MscAudioWriteFn)(const char* session, const void* data, unsigned length, int audioStatus,
                               int* endpointStatus, int* recognitionStatus);
// Fetches the result ready now (null or "" when none); *resultStatus is
// MSC_REC_COMPLETE once the session has nothing more.
typedef const char* (*MscResultFetchFn)(const char* session, int* resultStatus, int waitMs, int* errorCode);
// Ends the session with a hint text saying why.
typedef int (*MscSessionEndFn)(const char* session, const char* hints);

}  // extern "C"

// The exported names and the library's file name in the program's folder.
inline constexpr const char* kMscSessionBegin = "MscSessionBegin";
inline constexpr const char* kMscAudioWrite = "MscAudioWrite";
inline constexpr const char* kMscResultFetch = "MscResultFetch";
inline constexpr const char* kMscSessionEnd = "MscSessionEnd";
inline constexpr const char* kMscLibraryFileName = "libtalvex_msc.so";
