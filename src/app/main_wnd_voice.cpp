// The voice cases of the main window's hub: voice key down and up, the end
// of a device recording, the engine results with their pacing, the end of an
// engine session, the engine switch, the language and user-word notices and
// the voice hot keys. All of them run on the UI thread.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/input_hooks.h"
#include "app/main_wnd.h"
#include "app/tip_choice.h"
#include "app/window_manager.h"
#include "messages/window_messages.h"
#include "commands/command_manager.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "device/voice_keys.h"
#include "device/device_audio.h"
#include "device/supported_devices.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "os/input.h"
#include "os/window_system.h"
#include "voice/speech_service.h"
#include "voice/voice_tips.h"
#include "voice/ws_engine.h"
#include "voice/xf_engine.h"

namespace {

constexpr unsigned kPacingPeriodMs = 15;
constexpr unsigned kPacingAfterSentenceMarkMs = 100;
constexpr int kRecordingEndedHideMs = 2000;
constexpr int kTranslationHideMs = 1500;
constexpr int kSmartTipResultHideMs = 200;
constexpr int kChatSessionHideMs = 500;
constexpr int kEngineStoppedHideMs = 1000;
constexpr int kTypingFinishHideMs = 100;
constexpr auto kEngineSwitchPause = std::chrono::milliseconds(100);

// Results received since the last final result, one count per path: the
// text results taken at once and the JSON results taken from the queue.
int g_immediateResultCount = 0;
int g_queuedResultCount = 0;

// Replaces the streaming merges of the queued results (tests).
std::function<std::wstring(const std::string&)>& StreamingMergeOverride() {
  static std::function<std::wstring(const std::string&)> merge;
  return merge;
}

enum class ResultPath { Immediate, Queued };

// The chat window and mouse model state a result is routed by, read once
// per result.
struct Routing {
  bool chatInFront = false;
  bool model209 = false;
  int languageFamily = 2;

  static Routing Now() {
    Routing routing;
    routing.chatInFront = IsChatWindowForeground();
    routing.model209 = IsMouseModel209();
    routing.languageFamily = CAppConfig::Instance()->GetLanguageFamily();
    return routing;
  }
};

// The listening animation of the first result of a sentence, and its end
// with a sentence or session end.
void TrackFirstAndFinalResult(int& counter, ResultPath path, const Routing& routing, int status, HWND parent) {
  CAppConfig* config = CAppConfig::Instance();
  const TipContext tips{config->m_voiceMode, routing.languageFamily, routing.chatInFront, routing.model209};
  const bool smart = path == ResultPath::Immediate ? ImmediateResultUsesSmartTip(tips) : QueuedResultUsesSmartTip(tips);
  if (counter == 0) {
    if (smart) {
      GetSmartTipWnd(parent)->StartIconAnimation();
    } else {
      GetVoiceTipWnd(parent)->PlayIconLoop();
    }
  }
  counter += 1;
  if (status == 0) return;
  counter = 0;
  config->m_sessionEnded = true;
  if (smart) {
    GetSmartTipWnd(parent)->StopIconAnimation();
  } else {
    GetVoiceTipWnd(parent)->ResetIcon();
  }
}

// "。", "！" or "？" after the first character, or "，" anywhere: the target
// application gets more time after a sentence mark.
bool HasPacingSentenceMark(const std::wstring& text) {
  if (text.find(L'，') != std::wstring::npos) return true;
  return text.size() > 1 && text.find_first_of(L"。！？", 1) != std::wstring::npos;
}

// 8 kHz audio: the TeLink families with rate mode 0 or firmware "10".
bool IsNarrowband() {
  CAppConfig* config = CAppConfig::Instance();
  if (!IsTeLinkFamily(config->m_deviceFamily)) return false;
  return config->m_audioRateMode == 0 || config->GetFirmwareVersion() == L"10";
}

std::string FieldText(const char* field, std::size_t capacity) { return std::string(field, strnlen(field, capacity)); }

std::size_t WideFieldLength(const char16_t* field, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && field[length] != u'\0') ++length;
  return length;
}

}  // namespace

// ---- test seams -----------------------------------------------------------------

void CMainWnd::SetRecognizerForTesting(std::shared_ptr<ISpeechRecognizerEngine> engine) {
  ReplaceEngine(std::move(engine));
}

void CMainWnd::SetStreamingMergeForTesting(std::function<std::wstring(const std::string& json)> merge) {
  StreamingMergeOverride() = std::move(merge);
}

// ---- voice key down and up ----------------------------------------------------------

void CMainWnd::OnVoiceKeyDown(WPARAM wParam, LPARAM lParam) {
  os::KeybdEvent(os::VK_CONTROL, 0, os::KEYEVENTF_KEYUP);
  const ParamBlockPtr block = TakeParamBlock(wParam);  // freed on every path
  CAppConfig* config = CAppConfig::Instance();
  if (block == nullptr || config->m_voiceIdle != 1) return;
  config->m_voiceIdle = 0;
  switch (block->code) {
    case kVoiceKeyTyping:
      config->m_voiceMode = kVoiceModeTyping;
      if (TypingSessionUsesSmartTip(CurrentTipContext())) {
        GetSmartTipWnd(m_hWnd)->SetMode(1);
      } else {
        GetVoiceTipWnd(m_hWnd)->SetIconAnimation(1);
      }
      break;
    case kVoiceKeyCommand:
      config->m_voiceMode = kVoiceModeCommand;
      GetSmartTipWnd(m_hWnd)->SetMode(2);
      break;
    case kVoiceKeyTranslation:
      config->m_voiceMode = kVoiceModeTranslation;
      GetSmartTipWnd(m_hWnd)->SetMode(3);
      break;
    case kVoiceKeyAiChat:
      config->m_voiceMode = kVoiceModeAiChat;
      break;
    default:
      break;  // the mode stays
  }
  const auto sent = static_cast<std::uint32_t>(lParam);
  StartRecognition(sent != 0 ? sent : NextVoiceSessionNumber());
}

void CMainWnd::OnVoiceKeyUp() {
  StopRecognition();
  CAppConfig::Instance()->m_voiceIdle = 1;
}

// ---- the end of a device recording ----------------------------------------------------

void CMainWnd::OnRecordingEnded(bool receiver) {
  CAppConfig* config = CAppConfig::Instance();
  const std::vector<std::int16_t> samples = TakeDevicePcmBuffer();
  const int byteCount = static_cast<int>(samples.size() * sizeof(std::int16_t));
  if (AsrBackendIsJsonEngine(config->GetAsrBackendKind())) {
    // The TeLink receiver's rest is dropped: key up stops the engine.
    const std::shared_ptr<ISpeechRecognizerEngine> engine = receiver ? nullptr : GetRecognizer();
    if (engine != nullptr) engine->WriteAudio(reinterpret_cast<const std::uint8_t*>(samples.data()), byteCount, true);
  } else {
    WsAsrSetFrameStatus(2);
    WsAsrSendFrame(reinterpret_cast<const char*>(samples.data()), byteCount, config->GetFirmwareVersion() == L"10");
  }
  GetVoiceTipWnd(m_hWnd)->StartHideTimer(kRecordingEndedHideMs);
  GetSmartTipWnd(m_hWnd)->StartHideTimer(kRecordingEndedHideMs);
}

// ---- engine results ----------------------------------------------------------------------

void CMainWnd::OnEngineResult(WPARAM wParam) {
  RecognitionResultPtr block = TakePostedResult(TakeRecognitionResult(wParam));
  if (block == nullptr) return;
  if (AsrBackendIsJsonEngine(CAppConfig::Instance()->GetAsrBackendKind())) {
    m_resultQueue.push_back(std::move(block));
    SetQueuedResultCount(m_resultQueue.size());
    os::KillTimer(m_hWnd, kResultPacingTimerId);
    os::SetTimer(m_hWnd, kResultPacingTimerId, kPacingPeriodMs);
    return;
  }
  const std::string narrow = FieldText(block->text, sizeof(block->text));
  const int status = block->status;
  const int mode = block->mode;

  // S and U are the texts of this result: the block carries them as they
  // were when it was posted. The session's texts may already belong to a
  // later result (a sentence end and the session end arrive together), and
  // typing or running those would lose the sentence.
  std::wstring latest;  // S
  std::string latestUtf8;  // U
  if (mode == kVoiceModeAiChat) {
    latestUtf8 = FieldText(block->payload, sizeof(block->payload));
    latest = Utf8StringToWide(latestUtf8);
  } else {
    latest = os::FromUtf16(std::u16string(block->wideText, WideFieldLength(block->wideText, std::size(block->wideText))));
    latestUtf8 = WideStringToUtf8(latest);
  }
  block.reset();
  const Routing routing = Routing::Now();
  TrackFirstAndFinalResult(g_immediateResultCount, ResultPath::Immediate, routing, status, m_hWnd);

  CWindowManager* windows = CWindowManager::GetInstance();
  ISmartTip* smartTip = GetSmartTipWnd(m_hWnd);
  // The smart tip shows the text and types it at the ends.
  const auto smartTyping = [&] {
    smartTip->ShowTextAtCaret(latest);
    if (status == 1) {
      if (!latest.empty()) TypeRecognizedText(latest, 1);
      smartTip->StartHideTimer(kSmartTipResultHideMs);
      m_typedText.clear();
    } else if (status == 2) {
      TypeRecognizedText(latest, 2);
      m_typedText.clear();
    }
  };
  // The text goes straight into the foreground application.
  const auto plainTyping = [&] {
    if (!latest.empty()) TypeRecognizedText(latest, status);
    if (status == 1) {
      OnTipState(kTipProcessing, true, kTypingFinishHideMs);
      windows->StartDesktopTimer();
      m_typedText.clear();
    } else if (status == 2) {
      m_typedText.clear();
    }
  };

  switch (mode) {
    case kVoiceModeTyping:
      if (!routing.chatInFront) {
        if (routing.languageFamily == 1) {
          smartTyping();
        } else {
          plainTyping();
        }
        break;
      }
      {
        const int tab = windows->GetChatTab();
        if (tab == 0 && !routing.model209) {
          if (!latest.empty()) windows->InputChatText(latest, false);
          if (status == 1 && !latestUtf8.empty()) windows->InputChatText(Utf8StringToWide(latestUtf8), false);
        } else if (tab >= 1 || routing.model209) {
          if (routing.languageFamily == 1 || routing.model209) {
            smartTyping();
          } else {
            plainTyping();
          }
        }
        // No chat tab on another model: nothing.
      }
      break;
    case kVoiceModeTranslation:
      if (!narrow.empty()) windows->ShowSmartTipResult(narrow, status);
      if (status == 1) smartTip->StartHideTimer(kTranslationHideMs);
      break;
    case kVoiceModeAiChat:
      if (!latest.empty()) windows->InputChatText(latest, false);
      if (status == 1 && !latestUtf8.empty()) windows->SendChatText(Utf8StringToWide(latestUtf8), true);
      break;
    default:  // voice command, and any other mode
      if (!latest.empty()) smartTip->ShowTextAtCaret(latest);
      if (status == 1) {
        if (!latestUtf8.empty()) CCommandManager::Instance()->ExecuteVoiceCommandAsync(latestUtf8);
        smartTip->StartHideTimer(kSmartTipResultHideMs);
      }
      break;
  }
}

void CMainWnd::OnResultPacingTimer() {
  if (m_resultQueue.empty()) return;  // the timer stays armed
  RecognitionResultPtr block = std::move(m_resultQueue.front());
  m_resultQueue.pop_front();
  SetQueuedResultCount(m_resultQueue.size());
  if (!IsCurrentSession(*block)) return;  // its session ended while it waited
  const std::string json = FieldText(block->payload, sizeof(block->payload));
  const int status = block->status;
  const int mode = block->mode;
  block.reset();

  const Routing routing = Routing::Now();
  TrackFirstAndFinalResult(g_queuedResultCount, ResultPath::Queued, routing, status, m_hWnd);
  // Results queued while the dictation engine was in use but handled after a
  // switch skip the merge.
  const bool merge = AsrBackendIsJsonEngine(CAppConfig::Instance()->GetAsrBackendKind()) && !json.empty();

  CWindowManager* windows = CWindowManager::GetInstance();
  const auto assemble = [&] {
    const auto& mergeOverride = StreamingMergeOverride();
    return mergeOverride ? WideStringToUtf8(mergeOverride(json)) : AssembleStreamingResult(json);
  };
  // The merge types the change itself; a sentence mark slows the pacing.
  const auto mergeAndType = [&] {
    if (merge) {
      const auto& mergeOverride = StreamingMergeOverride();
      const std::wstring merged = mergeOverride ? mergeOverride(json) : AssembleAndTypeStreamingResult(json, 0);
      if (HasPacingSentenceMark(merged)) {
        os::KillTimer(m_hWnd, kResultPacingTimerId);
        os::SetTimer(m_hWnd, kResultPacingTimerId, kPacingAfterSentenceMarkMs);
      }
    }
    if (status == 1) {
      OnTipState(kTipProcessing, true, kTypingFinishHideMs);
      windows->StartDesktopTimer();
      m_typedText.clear();
    }
  };
  // Into the chat input box, sent or put again at the session end.
  const auto toChat = [&](bool sendAtEnd) {
    if (!merge) return;
    const std::wstring assembled = Utf8StringToWide(assemble());
    if (!assembled.empty()) windows->InputChatText(assembled, false);
    if (status != 1) return;
    GetVoiceTipWnd(m_hWnd)->StartHideTimer(kChatSessionHideMs);
    if (assembled.empty()) return;
    if (sendAtEnd) {
      windows->SendChatText(assembled, true);
    } else {
      windows->InputChatText(assembled, false);
    }
  };

  switch (mode) {
    case kVoiceModeTranslation: {
      const std::string assembled = merge ? assemble() : std::string();
      if (!assembled.empty()) windows->ShowSmartTipResult(assembled, status);
      if (status == 1) GetSmartTipWnd(m_hWnd)->StartHideTimer(kTranslationHideMs);
      break;
    }
    case kVoiceModeAiChat:
      toChat(true);
      break;
    case kVoiceModeTyping: {
      if (!routing.chatInFront) {
        mergeAndType();
        break;
      }
      const int tab = windows->GetChatTab();
      if (tab >= 1) {
        mergeAndType();
      } else if (routing.model209) {
        const std::wstring merged = MergeStreamingResult(json);
        ISmartTip* smartTip = GetSmartTipWnd(m_hWnd);
        if (!merged.empty()) smartTip->ShowTextAtCaret(merged);
        if (status == 1) {
          if (!merged.empty()) TypeRecognizedText(merged, 1);
          smartTip->StartHideTimer(kSmartTipResultHideMs);
        }
      } else if (tab == 0) {
        toChat(false);
      }
      // No chat tab on another model: nothing.
      break;
    }
    default: {  // voice command, and any other mode
      if (!merge) break;
      const std::string assembled = assemble();
      ISmartTip* smartTip = GetSmartTipWnd(m_hWnd);
      if (!assembled.empty()) smartTip->ShowAtCaret(assembled, false);
      if (status == 1) {
        if (!assembled.empty()) CCommandManager::Instance()->ExecuteVoiceCommandAsync(assembled);
        smartTip->StartHideTimer(kSmartTipResultHideMs);
      }
      break;
    }
  }
}

// ---- the end of an engine session and the engine switch ------------------------------------

void CMainWnd::ReplaceEngine(std::shared_ptr<ISpeechRecognizerEngine> engine) {
  {
    os::MutexLock lock(m_engineMutex);
    m_engine.swap(engine);
  }
  // `engine` now holds the previous one, released here outside the lock.
}

void CMainWnd::OnEngineStopped() {
  CAppConfig* config = CAppConfig::Instance();
  const int mode = config->m_voiceMode;
  if (mode != kVoiceModeTyping && mode != kVoiceModeAiChat) {
    GetSmartTipWnd(m_hWnd)->StartHideTimer(kEngineStoppedHideMs);
  }
  config->m_voiceIdle = 1;
  config->m_sessionEnded = true;
}

void CMainWnd::UseXfEngine() {
  std::shared_ptr<ISpeechRecognizerEngine> current = GetRecognizer();
  if (dynamic_cast<XFEngine*>(current.get()) != nullptr) {
    current->Init(this, IsNarrowband());
    return;
  }
  if (current != nullptr) current->UnInit();
  os::Sleep(kEngineSwitchPause);
  const std::shared_ptr<ISpeechRecognizerEngine> fresh = std::make_shared<XFEngine>();
  ReplaceEngine(fresh);
  current.reset();  // the old engine goes when its last holder lets go
  fresh->Init(this, IsNarrowband());
}

void CMainWnd::UseWsEngine() {
  std::shared_ptr<ISpeechRecognizerEngine> current = GetRecognizer();
  if (current == nullptr) return;
  if (dynamic_cast<CWSEngine*>(current.get()) != nullptr) {
    current->Init(this, false);
    return;
  }
  current->UnInit();
  os::Sleep(kEngineSwitchPause);
  const std::shared_ptr<ISpeechRecognizerEngine> fresh = std::make_shared<CWSEngine>();
  ReplaceEngine(fresh);
  current.reset();
  fresh->Init(this, false);
}

void CMainWnd::OnRecognitionLanguageChanged(WPARAM wParam) {
  TakeParamBlock(wParam).reset();
  const std::shared_ptr<ISpeechRecognizerEngine> engine = GetRecognizer();
  if (dynamic_cast<XFEngine*>(engine.get()) == nullptr) return;  // the PC-microphone engine is not told
  const int family = CAppConfig::Instance()->m_deviceFamily;
  if (family == FamilyReceiver) {
    engine->SwitchLanguage(false);
  } else if (IsTeLinkFamily(family)) {
    engine->SwitchLanguage(IsNarrowband());
  }
}

void CMainWnd::OnUserWordsUpdated() {
  if (const std::shared_ptr<ISpeechRecognizerEngine> engine = GetRecognizer()) engine->UpdateUserWords();
}

// ---- the voice hot keys ----------------------------------------------------------------------

void CMainWnd::OnVoiceHotKey(WPARAM wParam) {
  CAppConfig* config = CAppConfig::Instance();
  if (!config->m_deviceConnected) return;
  CWindowManager* windows = CWindowManager::GetInstance();
  const std::uint16_t id = static_cast<std::uint16_t>(wParam & 0xFFFFu);
  if (id == 0) return;  // ids not computed yet
  std::int32_t kind = 0;
  if (id == windows->m_hotKeyInput) {
    kind = kVoiceKeyTyping;
  } else if (id == windows->m_hotKeySearch) {
    kind = kVoiceKeyCommand;
  } else if (id == windows->m_hotKeyTrans) {
    kind = kVoiceKeyTranslation;
  } else {
    return;  // not a voice hot key
  }
  ToggleVoiceSession(*config, os::FindWindowW(kMainWindowClass, nullptr), kind);
}
