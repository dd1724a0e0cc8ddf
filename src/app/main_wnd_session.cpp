// The main window's side of a voice session: starting and stopping it, the
// engine callbacks that turn results into posted RecognitionResultBlocks,
// the tips shown on the way and the recording file.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/input_hooks.h"
#include "app/main_wnd.h"
#include "app/tip_choice.h"
#include "app/window_manager.h"
#include "messages/window_messages.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/device_audio.h"
#include "device/device_timers.h"
#include "device/supported_devices.h"
#include "device/voice_keys.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "os/file_io.h"
#include "os/paths.h"
#include "voice/text_plan.h"
#include "voice/voice_tips.h"

namespace {

constexpr int kStartTipHideMs = 1000;
constexpr int kStartFailureMessageMs = 1500;
constexpr int kStartFailureTipHideMs = 500;
constexpr int kEndedWhileHeldHideMs = 500;
constexpr int kNoTextTipHideMs = 600;
constexpr int kNoTextHideMs = 700;
constexpr int kLinkMonitorPeriodMs = 5000;
constexpr mode_t kRecordingFileMode = 0600;  // the user's own voice

// Results since the last session end; the first one starts the speaking
// animation. Only the engine thread that delivers results touches it, but
// successive sessions may deliver on different threads.
std::atomic<int> s_firstResultPending{0};

std::wstring TipText(int code) {
  const std::map<int, std::wstring> texts = CAppConfig::Instance()->GetTipTextTable();
  const auto found = texts.find(code);
  return found != texts.end() ? found->second : std::wstring();
}

// The main window as other threads find it: the engine threads must not
// read the window object's handle, which its destruction clears.
os::WindowHandle MainWindowHandle() { return os::FindWindowW(kMainWindowClass, nullptr); }

// What OnStatus does, callable from the session thread without the window
// object: the smart tip's hide timer, then the codes it shows.
void ShowSmartStatus(os::WindowHandle parent, int tipCode, bool startHideTimer, int elapseMs) {
  ISmartTip* tip = GetSmartTipWnd(parent);
  if (startHideTimer) tip->StartHideTimer(elapseMs);
  if ((tipCode >= 1 && tipCode <= 10) || tipCode == 13) tip->ShowStatus(tipCode);
}

// Copies text into a zero-ended field of capacity units, cut at capacity - 1
// without splitting a character.
void CopyUtf8Field(const std::string& text, char* field, std::size_t capacity) {
  std::size_t length = std::min(text.size(), capacity - 1);
  if (length < text.size()) {
    // Step back over continuation bytes so the cut lands on a character start.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

void CopyWideField(const std::wstring& text, char16_t* field, std::size_t capacity) {
  std::u16string units = os::ToUtf16(text);
  if (units.size() > capacity - 1) {
    units.resize(capacity - 1);
    if (units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();  // half a pair
  }
  std::copy(units.begin(), units.end(), field);
  field[units.size()] = u'\0';
}

// A text cut to at most capacity - 1 bytes without splitting a character:
// no result holds more than its block could carry.
std::string CutUtf8(std::string text, std::size_t capacity) {
  if (text.size() < capacity) return text;
  std::size_t length = capacity - 1;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return text.substr(0, length);  // a copy: the cut text keeps no long buffer
}

// Appends to the session's final texts what the block's text field can
// still carry; the rest would never reach a block.
void AppendFinalText(std::string& finalText, const std::string& text) {
  constexpr std::size_t kCapacity = sizeof(RecognitionResultBlock::text);
  if (finalText.size() + 1 >= kCapacity) return;
  finalText += CutUtf8(text, kCapacity - finalText.size());
}

// How long a poster waits before it looks at the stop flag again.
constexpr auto kPostWaitSlice = std::chrono::milliseconds(50);

// ---- the session thread ---------------------------------------------------

// What the session thread needs, taken on the UI thread: the thread never
// touches the window object, which may be gone before it runs.
struct SessionThreadStart {
  std::shared_ptr<ISpeechRecognizerEngine> engine;
  os::WindowHandle mainWindow = nullptr;
  int mode = kVoiceModeTyping;
};

// The start tip of a typing session, in the tip a typing session uses (read
// once the engine has started, which may take a while).
void ShowTypingStartTip(const SessionThreadStart& start) {
  if (TypingSessionUsesSmartTip(CurrentTipContext())) {
    ShowSmartStatus(start.mainWindow, kTipStart, false, kStartTipHideMs);
  } else {
    GetVoiceTipWnd(start.mainWindow)->ShowStatusAtCaret(kTipStart);
  }
}

// The engine refused to start: the general message, and the voice tip goes.
void ReportStartFailure(const SessionThreadStart& start) {
  CWindowManager::GetInstance()->ShowGeneralMessage(TipText(kTipLetGoInvalidAgain), kStartFailureMessageMs);
  GetVoiceTipWnd(start.mainWindow)->StartHideTimer(kStartFailureTipHideMs);
}

void RecognitionThreadMain(const SessionThreadStart& start) {
  CAppConfig* config = CAppConfig::Instance();
  const bool usesEngine = AsrBackendUsesEngine(config->GetAsrBackendKind());
  ISpeechRecognizerEngine* engine = start.engine.get();
  switch (start.mode) {
    case kVoiceModeTyping:
      if (config->GetLanguageFamily() == 1) {
        ShowSmartStatus(start.mainWindow, kTipStart, false, kStartTipHideMs);
      } else if (!usesEngine) {
        ShowTypingStartTip(start);
      } else if (engine != nullptr) {
        if (engine->Start()) {
          ShowTypingStartTip(start);
        } else {
          ReportStartFailure(start);
        }
      }
      break;
    case kVoiceModeAiChat:
      if (usesEngine && engine != nullptr && !engine->Start()) ReportStartFailure(start);
      break;
    case kVoiceModeCommand:
    case kVoiceModeTranslation:
      if (!usesEngine) {
        ShowSmartStatus(start.mainWindow, kTipStart, false, kStartTipHideMs);
      } else if (engine != nullptr) {
        if (engine->Start()) {
          ShowSmartStatus(start.mainWindow, kTipStart, false, kStartTipHideMs);
        } else {
          ReportStartFailure(start);
        }
      }
      break;
    default:
      break;
  }
}

unsigned RecognitionThreadProc(void* parameter) {
  const std::unique_ptr<SessionThreadStart> start(static_cast<SessionThreadStart*>(parameter));
  RecognitionThreadMain(*start);
  return 0;
}

void StartSessionThread(std::unique_ptr<SessionThreadStart> start) {
  try {
    std::thread(RecognitionThreadProc, start.get()).detach();
    start.release();  // the thread owns it now
  } catch (const std::system_error&) {
    // No thread: the session starts nothing and ends at key up as usual.
  }
}

// ---- the recording file -------------------------------------------------------

// "pcms/<seconds>.pcm" beside the program (or in the user's data folder for
// an installed copy), written whole; failures are ignored.
void SaveRecording(std::int64_t unixSeconds, const std::vector<std::int16_t>& samples) {
  std::error_code error;
  const std::filesystem::path folder = os::ProgramFileForWriting("pcms", os::ProgramFileKind::kRecording);
  std::filesystem::create_directories(folder, error);
  if (error) return;
  const std::string name = FormatString("%ld", static_cast<long>(static_cast<std::int32_t>(unixSeconds)));
  std::string bytes(samples.size() * sizeof(std::int16_t), '\0');
  if (!bytes.empty()) std::memcpy(bytes.data(), samples.data(), bytes.size());
  os::ReplaceFileAtomically(folder / (name + ".pcm"), bytes, kRecordingFileMode);
}

}  // namespace

// ---- key down and key up (UI thread) ------------------------------------------------

bool CMainWnd::StartRecognition(std::uint32_t session) {
  CAppConfig* config = CAppConfig::Instance();
  CWindowManager* windows = CWindowManager::GetInstance();
  const int mode = config->m_voiceMode;
  if (IsChatWindowForeground()) {
    config->SetTypeMode(windows->GetChatTab() > 0 ? "type2" : "type1");
  } else {
    if (mode == kVoiceModeAiChat) windows->SendChatText(L"", true);
    const std::string userChoice = config->m_userTypeMode.Get();
    config->SetTypeMode(userChoice.empty() ? "type1" : userChoice);
  }
  if (IsTeLinkFamily(config->m_deviceFamily)) StopDeviceTimer1();
  if (mode == kVoiceModeTyping && config->GetLanguageFamily() == 2) {
    GetVoiceTipWnd(m_hWnd)->StopHideTimer();
  } else {
    GetSmartTipWnd(m_hWnd)->KillTip();
  }
  {
    os::MutexLock lock(m_sessionTextMutex);
    m_sessionStart = os::GetClock().UnixSeconds();
    m_sessionNumber = session;
    m_finalText.clear();
    m_mergedText.clear();
  }
  StartPostingSession();
  m_typedText.clear();
  // The streaming merge starts over with the session, whatever its first segment.
  m_segments.clear();
  m_assembledText.clear();
  m_lastMergeText.clear();
  m_replaceCount = 0;
  auto start = std::make_unique<SessionThreadStart>();
  start->engine = GetRecognizer();
  start->mainWindow = m_hWnd;
  start->mode = mode;
  StartSessionThread(std::move(start));
  return true;
}

int CMainWnd::StopRecognition() {
  CAppConfig* config = CAppConfig::Instance();
  if (IsTeLinkFamily(config->m_deviceFamily)) StartDeviceTimer1(kLinkMonitorPeriodMs);
  if (config->GetSaveData() == "on") SaveRecording(os::GetClock().UnixSeconds(), TakeDeviceSaveBuffer());
  if (AsrBackendUsesEngine(config->GetAsrBackendKind())) {
    if (const std::shared_ptr<ISpeechRecognizerEngine> engine = GetRecognizer()) engine->Stop();
  }
  return 1;
}

// ---- engine callbacks (engine threads) --------------------------------------------------

bool CMainWnd::OnStatus(int tipCode, bool startHideTimer, int elapseMs) {
  ShowSmartStatus(MainWindowHandle(), tipCode, startHideTimer, elapseMs);
  return true;
}

bool CMainWnd::OnTranslateText(std::string utf8Text) { return OnTranslateResult(std::move(utf8Text)); }

bool CMainWnd::OnTranslateResult(std::string utf8Text) {
  TypeTranslationResult(utf8Text);
  return true;
}

bool CMainWnd::OnResultText(std::string utf8Text, int status) {
  if (s_firstResultPending == 0) {
    if (SessionResultUsesSmartTip(CurrentTipContext())) {
      GetSmartTipWnd(MainWindowHandle())->StartIconAnimation();
    } else {
      GetVoiceTipWnd(MainWindowHandle())->PlayIconLoop();
    }
  }
  s_firstResultPending += 1;
  if (status == 1) s_firstResultPending = 0;
  // The widest field that carries the latest text bounds what is kept of it.
  utf8Text = CutUtf8(std::move(utf8Text), sizeof(RecognitionResultBlock::payload));
  std::wstring wide = Utf8StringToWide(utf8Text);
  std::string narrow = WideToAnsi(wide);
  {
    os::MutexLock lock(m_sessionTextMutex);
    m_resultTextW = std::move(wide);
    if (status != 0) AppendFinalText(m_finalText, utf8Text);
    m_resultTextUtf8 = std::move(utf8Text);
    m_mergedText = std::move(narrow);
  }
  PostResultText(status);
  return true;
}

bool CMainWnd::OnResultJson(std::string resultJson, bool isLast) {
  PostResultJson(isLast, resultJson);
  return true;
}

bool CMainWnd::OnTimeLimit(int, char code, int) {
  if (code != 'y') return true;
  CAppConfig* config = CAppConfig::Instance();
  config->SetMicrophone(false);
  config->m_sessionEnded = true;
  config->m_voiceIdle = 1;
  if (const std::shared_ptr<ISpeechRecognizerEngine> engine = GetRecognizer()) engine->Stop();
  return true;
}

void CMainWnd::PostResultText(int status) {
  CAppConfig* config = CAppConfig::Instance();
  if (status == 1) {
    config->m_sessionEnded = true;
    GetSmartTipWnd(MainWindowHandle())->StopIconAnimation();
    if (config->m_voiceIdle != 1) {
      // The service ended the session while the key is still down.
      GetSmartTipWnd(MainWindowHandle())->StartHideTimer(kEndedWhileHeldHideMs);
      GetVoiceTipWnd(MainWindowHandle())->StartHideTimer(kEndedWhileHeldHideMs);
      config->m_voiceIdle = 1;
      config->SetMicrophone(false);
      config->m_sessionEnded = true;
    } else {
      bool noText = false;
      std::int64_t sessionStart = 0;
      {
        os::MutexLock lock(m_sessionTextMutex);
        noText = m_mergedText.empty();
        sessionStart = m_sessionStart;
      }
      if (noText) {
        // Released too fast, or nothing recognised: no block.
        const int mode = config->m_voiceMode;
        if (mode == kVoiceModeCommand || mode == kVoiceModeTranslation) {
          const bool tooFast = os::GetClock().UnixSeconds() - sessionStart < 1;
          OnStatus(tooFast ? kTipLetGoTooFast : kTipNoResult, true, kNoTextTipHideMs);
        }
        config->m_sessionEnded = true;
        GetSmartTipWnd(MainWindowHandle())->StartHideTimer(kNoTextHideMs);
        GetVoiceTipWnd(MainWindowHandle())->StartHideTimer(kNoTextHideMs);
        return;
      }
    }
  }
  RecognitionResultPtr block(new RecognitionResultBlock());
  const int mode = config->m_voiceMode;
  block->status = status;
  block->mode = mode;
  block->foldable = status == 0;
  {
    os::MutexLock lock(m_sessionTextMutex);
    block->session = LatestVoiceSessionNumber();
    switch (mode) {
      case kVoiceModeTyping:
        CopyWideField(m_resultTextW, block->wideText, std::size(block->wideText));
        CopyUtf8Field(m_finalText, block->text, sizeof(block->text));
        break;
      case kVoiceModeCommand:
        CopyWideField(m_resultTextW, block->wideText, std::size(block->wideText));
        break;
      case kVoiceModeTranslation: {
        const std::string& text = status == 1 && !m_finalText.empty() ? m_finalText : m_resultTextUtf8;
        CopyUtf8Field(text, block->text, sizeof(block->text));
        break;
      }
      case kVoiceModeAiChat:
        CopyUtf8Field(m_resultTextUtf8, block->payload, sizeof(block->payload));
        break;
      default:
        break;
    }
  }
  PostResultBlock(std::move(block));
}

void CMainWnd::PostResultJson(bool isLast, const std::string& json) {
  std::uint32_t session = 0;
  {
    os::MutexLock lock(m_sessionTextMutex);
    m_resultTextUtf8 = CutUtf8(json, sizeof(RecognitionResultBlock::payload));
    session = LatestVoiceSessionNumber();
  }
  const int mode = CAppConfig::Instance()->m_voiceMode;
  if (mode < kVoiceModeTyping || mode > kVoiceModeAiChat) return;
  RecognitionResultPtr block(new RecognitionResultBlock());
  block->status = isLast ? 1 : 0;
  block->mode = mode;
  block->session = session;
  CopyUtf8Field(json, block->payload, sizeof(block->payload));
  PostResultBlock(std::move(block));
}

// ---- the hand-over to the hub ----------------------------------------------------------

void CMainWnd::StartPostingSession() {
  os::MutexLock lock(m_postMutex);
  m_lastStrictSequence = 0;
  m_foldTarget = 0;
  m_newerPartial.reset();
}

void CMainWnd::PostResultBlock(RecognitionResultPtr block) {
  const os::WindowHandle window = MainWindowHandle();
  // The hub's own thread cannot wait for itself.
  const bool mayWait = window != nullptr && os::GetWindowThread(window) != std::this_thread::get_id();
  os::MutexLock lock(m_postMutex);
  block->sequence = m_nextSequence++;
  if (block->foldable) {
    if (m_foldTarget != 0) {
      m_newerPartial = std::move(block);  // the hub takes it with the one on its way
      return;
    }
  } else {
    // A partial still on its way is stale now, and so is what was folded into it.
    m_lastStrictSequence = block->sequence;
    m_foldTarget = 0;
    m_newerPartial.reset();
  }
  while (mayWait && m_postedResults + m_queuedResults >= kMaxPendingResults && !TextOutputStopped() &&
         os::IsWindow(window)) {
    lock.WaitFor(m_postSlotFreed, kPostWaitSlice);
  }
  if (TextOutputStopped()) return;  // the program is ending: nothing more is handled
  ++m_postedResults;
  const std::uint64_t sequence = block->sequence;
  if (block->foldable) m_foldTarget = sequence;
  lock.Unlock();

  // Freed here when the post fails, and by the drop notice when the window
  // goes before handling it.
  RecognitionResultBlock* raw = block.get();
  if (os::PostMessageW(window, UM_ENGINE_RESULT, reinterpret_cast<os::Wparam>(raw), 0,
                       [raw] { RecognitionResultDeleter()(raw); })) {
    block.release();
    return;
  }
  lock.Lock();
  --m_postedResults;
  if (m_foldTarget == sequence) m_foldTarget = 0;
}

RecognitionResultPtr CMainWnd::TakePostedResult(RecognitionResultPtr block) {
  if (block == nullptr || block->sequence == 0) return block;
  {
    os::MutexLock lock(m_postMutex);
    --m_postedResults;
    if (block->foldable) {
      if (block->sequence == m_foldTarget) {
        m_foldTarget = 0;
        if (m_newerPartial != nullptr) block = std::move(m_newerPartial);
      } else if (block->sequence < m_lastStrictSequence) {
        block.reset();  // a newer result of its session is on its way
      }
    }
  }
  m_postSlotFreed.notify_all();
  if (block != nullptr && !IsCurrentSession(*block)) block.reset();
  return block;
}

bool CMainWnd::IsCurrentSession(const RecognitionResultBlock& block) {
  os::MutexLock lock(m_sessionTextMutex);
  // Modulo 2^32, so the numbers' wrap keeps the order.
  return static_cast<std::int32_t>(block.session - m_sessionNumber) >= 0;
}

void CMainWnd::SetQueuedResultCount(std::size_t count) {
  {
    os::MutexLock lock(m_postMutex);
    m_queuedResults = static_cast<int>(count);
  }
  m_postSlotFreed.notify_all();
}
