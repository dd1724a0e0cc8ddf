#include "device/device_replies.h"

#include <algorithm>
#include <vector>

#include "messages/window_messages.h"
#include "cloud/model_config.h"
#include "config/app_config.h"
#include "device/device_timers.h"
#include "device/supported_devices.h"
#include "os/clock.h"
#include "os/window_system.h"

static_assert(kFamily2TestSerial.size() == 30);
static_assert(kReceiver8373Serial.size() == 30);
static_assert(kTeLinkDefaultSerial.size() == 18);
static_assert(kTeLinkBatchMarker.size() == 10);

namespace {

constexpr int kLinkMonitorMs = 5000;
constexpr int kDeviceReadyWaitMs = 1000;
constexpr auto kLightingQueryPause = os::Milliseconds(10);

constexpr std::uint8_t kCommandInfo = 0x61;
constexpr std::uint8_t kCommandLink = 0x69;
constexpr std::uint8_t kCommandTeLinkLinked = 0x70;
constexpr std::uint8_t kCommandFamily2Ignored = 0x60;
constexpr std::uint8_t kCommandTeLinkIgnored = 0x68;

// Engine ids of CAppConfig::GetRecognitionEngineNames.
constexpr int kEngineXf = 0;
constexpr int kEngineTalvex = 6;
constexpr int kEngineLocalMic = 7;

std::span<const std::uint8_t> Bytes(const ReportBuffer& report, std::size_t first, std::size_t last) {
  return std::span<const std::uint8_t>(report).subspan(first, last - first + 1);
}

// "%d" of a value 0 to 65535, without allocating.
ReplyText<8> DecimalText(unsigned value) {
  char digits[8];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < sizeof digits);
  ReplyText<8> text;
  while (count > 0) text.push_back(digits[--count]);
  return text;
}

// IntToHexString of a byte: two upper-case hexadecimal digits.
void AppendHexByte(ReplyText<18>& text, std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  text.push_back(kDigits[byte >> 4]);
  text.push_back(kDigits[byte & 0x0F]);
}

// Whether the wide text contains the ASCII text.
bool ContainsAscii(std::wstring_view text, std::string_view ascii) {
  for (std::size_t start = 0; start + ascii.size() <= text.size(); ++start) {
    bool match = true;
    for (std::size_t i = 0; match && i < ascii.size(); ++i)
      match = text[start + i] == static_cast<wchar_t>(static_cast<unsigned char>(ascii[i]));
    if (match) return true;
  }
  return false;
}

bool HasCarriageReturnTab(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0x0D && bytes[i + 1] == 0x09) return true;
  }
  return false;
}

void PostToSettingsWindow(unsigned message) {
  PostZero(FindSettingsWindow(), message);
}

void QueryLightingState(CAppConfig& config) {
  config.QueryLightingBrightness();
  os::Sleep(kLightingQueryPause);
  config.QueryLightingColor();
  os::Sleep(kLightingQueryPause);
  config.QueryLightingMode();
  os::Sleep(kLightingQueryPause);
  config.QueryLightingSpeed();
}

void ApplyModelIndex(CAppConfig& config, std::optional<int> index) {
  if (index) config.m_modelIndex = *index;
}

void OnReceiverInfoReply20AB(CAppConfig& config, const Family2InfoReply& reply, const ReplyContext& context) {
  config.SetSn(reply.serial.wstr());
  if (!reply.hasSerial) config.SetSn(std::wstring(kFamily2TestSerial.begin(), kFamily2TestSerial.end()));
  if (reply.mouseType != 0) config.SetMouseType(DecimalText(reply.mouseType).str());
  config.SetFirmwareVersion(reply.firmware.wstr());
  PostZero(context.mainWindow, UM_USE_XF_ENGINE);
}

void OnReceiverInfoReplyOther(CAppConfig& config, const Family2InfoReply& reply, const ReplyContext& context) {
  if (reply.hasSerial) {
    config.SetSn(reply.serial.wstr());
    config.SetVid(reply.vendorId.wstr());
    config.SetPid(reply.productId.wstr());
  }
  config.SetDeviceType("1");
  if (reply.battery < 20) PostDeviceState(context.mainWindow, DeviceInfoUpdated);
  if (reply.microphoneOn && config.m_voiceIdle == 1) config.SetMicrophone(false);
  ApplyModelIndex(config, Family2ModelIndex(reply.modelCode));
  config.SetMouseDpi(DecimalText(reply.dpiLevel).str());
  if (reply.mouseType != 0) {
    const std::string type = DecimalText(reply.mouseType).str();
    if (type == "56") QueryLightingState(config);
    config.SetMouseType(type);
    if (type == "66") {
      config.SetRecognitionEngine(context.EngineName(kEngineXf));
      PostZero(context.mainWindow, UM_USE_XF_ENGINE);
    }
  }
  config.SetFirmwareVersion(reply.firmware.wstr());
}

}  // namespace

// ---- decoders -------------------------------------------------------------------

Family2InfoReply DecodeFamily2InfoReply(const ReportBuffer& report, bool pid20AB) {
  Family2InfoReply reply;
  reply.pid20AB = pid20AB;
  reply.hasSerial = report[5] != 0;
  std::span<const std::uint8_t> serial = Bytes(report, 5, 34);
  if (HasCarriageReturnTab(serial)) serial = serial.subspan(2);
  reply.serial = PlainText<30>(serial);
  if (pid20AB) {
    reply.mouseType = report[35];
    reply.firmware = PlainText<6>(Bytes(report, 36, 41));
    return reply;
  }
  reply.productId = PlainText<4>(Bytes(report, 12, 15));
  reply.vendorId = PlainText<4>(Bytes(report, 16, 19));
  reply.microphoneOn = report[40] == 1;
  reply.modelCode = report[41];
  reply.dpiLevel = report[42];
  reply.mouseType = report[43];
  reply.battery = report[44];
  reply.firmware = PlainText<6>(Bytes(report, 46, 50));
  return reply;
}

std::optional<bool> DecodeFamily2LinkReply(const ReportBuffer& report) {
  if (report[4] == 0) return true;
  if (report[4] == 1) return false;
  return std::nullopt;
}

TeLinkInfoReply DecodeTeLinkInfoReply(const ReportBuffer& report) {
  TeLinkInfoReply reply;
  // One text: it ends at its first zero byte, so a reply whose first
  // character is zero carries no serial.
  bool ended = false;
  for (std::size_t at = 4; at <= 5 && !ended; ++at) {
    if (report[at] == 0)
      ended = true;
    else if (report[at] >= 0x20 && report[at] <= 0x7E)
      reply.serial.push_back(static_cast<char>(report[at]));
  }
  for (std::size_t at = 6; at <= 13 && !ended; ++at) AppendHexByte(reply.serial, report[at]);
  reply.audioRateMode = report[14] >> 2;
  reply.modelCode = report[15];
  reply.dpiLevel = report[16];
  reply.mouseType = report[17];
  reply.battery = report[18];
  reply.firmware = report[19];
  reply.mouseTypeHigh = report[20];
  return reply;
}

TeLinkStateReply DecodeTeLinkStateReply(const ReportBuffer& report) {
  TeLinkStateReply reply;
  reply.mouseLinked = report[4] == 0;
  reply.battery = report[5];
  switch (report[6]) {
    case 8:
      reply.reportRate = "0";
      break;
    case 4:
      reply.reportRate = "1";
      break;
    case 2:
      reply.reportRate = "2";
      break;
    case 1:
      reply.reportRate = "3";
      break;
    default:
      break;
  }
  reply.lightingEffects = report[7] == 1;
  reply.lightFunctionOff = report[8] == 0;
  return reply;
}

SpeechChipPiece DecodeSpeechChipPiece(const ReportBuffer& report) {
  constexpr std::size_t kDataStart = 4;
  const std::size_t count = std::min<std::size_t>(report[3], report.size() - kDataStart);
  return {report[2], std::span<const std::uint8_t>(report).subspan(kDataStart, count)};
}

std::optional<int> Family2ModelIndex(std::uint8_t modelCode) {
  static constexpr int kIndex[] = {-1, 0, 1, 4, 2, 3, 5, 8};  // codes 1 to 7
  if (modelCode >= 1 && modelCode <= 7) return kIndex[modelCode];
  return std::nullopt;
}

std::optional<int> TeLinkModelIndex(std::uint8_t modelCode) {
  if (modelCode >= 1 && modelCode <= 7) return Family2ModelIndex(modelCode);
  switch (modelCode) {
    case 0x08:
      return 7;
    case 0x0F:
      return 9;
    case 0x10:
      return 10;
    case 0x11:
      return 11;
    case 0x12:
    case 0x18:
      return 12;
    case 0x13:
      return 13;
    case 0x14:
      return 14;
    case 0x15:
      return 15;
    case 0x16:
      return 16;
    case 0x19:
      return 17;
    case 0x1A:
      return 18;
    case 0x1B:
      return 19;
    default:
      return std::nullopt;
  }
}

TeLinkMouseTypes ResolveTeLinkMouseTypes(const TeLinkInfoReply& reply, std::wstring_view storedSerial,
                                         std::string_view storedType) {
  TeLinkMouseTypes result;
  if (reply.mouseType == 0) return result;
  const bool hasMarker = ContainsAscii(storedSerial, kTeLinkBatchMarker);
  unsigned type = reply.mouseType;
  if (hasMarker && type == 193)
    type = 14;
  else if (type == 233)
    type = 221;
  result.types[result.count++] = storedType == "147" && reply.modelCode == 1 ? DecimalText(177) : DecimalText(type);
  if (reply.firmware >= 39) result.types[result.count++] = DecimalText(reply.mouseTypeHigh * 256u + type);
  return result;
}

// ---- handlers -------------------------------------------------------------------

std::string ReplyContext::EngineName(int id) const {
  const auto found = engineNames.find(id);
  return found == engineNames.end() ? std::string() : found->second;
}

bool HandleReceiverReplyCode(const ReportBuffer& report, const ReplyContext& context) {
  switch (report[3]) {
    case kCommandLink:
      OnReceiverLinkReply(report, context);
      return true;
    case kCommandInfo:
      OnReceiverInfoReply(report, context);
      return true;
    case 0x89:
    case 0x87:
    case 0x85:
    case 0x83:
      OnReceiverLightingReply(report);
      return true;
    case kCommandFamily2Ignored:
      return true;
    default:
      return false;
  }
}

void OnReceiverLinkReply(const ReportBuffer& report, const ReplyContext& context) {
  CAppConfig& config = *CAppConfig::Instance();
  const std::optional<bool> linked = DecodeFamily2LinkReply(report);
  if (!linked) return;
  if (*linked) {
    config.m_mouseLinked = true;
    config.m_deviceFamily = FamilyReceiver;
    StopDeviceTimer1();  // the link monitor runs only while the mouse is away
    PostZero(context.mainWindow, UM_USE_XF_ENGINE);
    return;
  }
  config.m_mouseLinked = false;
  StartDeviceTimer1(kLinkMonitorMs);
  config.m_deviceFamily = FamilyDisconnected;
  PostDeviceState(context.mainWindow, DeviceDisconnected);
}

void OnReceiverInfoReply(const ReportBuffer& report, const ReplyContext& context) {
  CAppConfig& config = *CAppConfig::Instance();
  config.m_deviceFamily = FamilyReceiver;
  const bool pid20AB = config.GetPid() == L"20AB";
  const Family2InfoReply reply = DecodeFamily2InfoReply(report, pid20AB);
  if (pid20AB)
    OnReceiverInfoReply20AB(config, reply, context);
  else
    OnReceiverInfoReplyOther(config, reply, context);
  PostDeviceState(context.mainWindow, DeviceReady);
}

void OnReceiverLightingReply(const ReportBuffer& report) {
  CAppConfig& config = *CAppConfig::Instance();
  const int value = report[5];
  switch (report[3]) {
    case 0x89:
      config.m_lightColor = value;
      break;
    case 0x87:
      config.m_lightSpeed = value;
      break;
    case 0x85:
      config.m_lightBrightness = value;
      break;
    case 0x83:
      config.m_lightMode = value;
      break;
    default:
      break;
  }
}

bool HandleTeLinkReplyCode(const ReportBuffer& report, const ReplyContext& context) {
  switch (report[3]) {
    case kCommandInfo:
      OnTeLinkInfoReply(report, context);
      return true;
    case kCommandLink:
      OnTeLinkStateReply(report, context);
      return true;
    case kCommandTeLinkLinked:
      OnTeLinkLinkReport(context);
      return true;
    case kCommandTeLinkIgnored:
      return true;
    default:
      return false;
  }
}

void OnTeLinkInfoReply(const ReportBuffer& report, const ReplyContext& context) {
  CAppConfig& config = *CAppConfig::Instance();
  const TeLinkInfoReply reply = DecodeTeLinkInfoReply(report);
  const bool bluetooth = context.teLinkFamily == FamilyTeLinkBluetooth;
  if (!bluetooth) {
    config.m_deviceConnected = true;
    CModelConfig::Instance()->ClearKeysAndLanguages();
    StopDeviceTimer500();
    StartDeviceTimer300(kDeviceReadyWaitMs);
    config.m_deviceFamily = FamilyTeLinkReceiver;
  }
  config.SetSn(reply.serial.size == 0 ? std::wstring(kTeLinkDefaultSerial.begin(), kTeLinkDefaultSerial.end())
                                      : reply.serial.wstr());
  config.m_audioRateMode = reply.audioRateMode;
  ApplyModelIndex(config, TeLinkModelIndex(reply.modelCode));
  config.SetMouseDpi(DecimalText(reply.dpiLevel).str());
  ReplyText<18> firmware;
  AppendHexByte(firmware, reply.firmware);
  config.SetFirmwareVersion(firmware.wstr());
  const TeLinkMouseTypes types = ResolveTeLinkMouseTypes(reply, config.GetSn(), config.GetMouseType());
  for (std::size_t i = 0; i < types.count; ++i) config.SetMouseType(types.types[i].str());
  config.SetBatteryLevel(reply.battery);
  PostDeviceState(context.mainWindow, DeviceInfoUpdated);
  const std::string type = config.GetMouseType();
  if (type == "113" || type == "251") {
    config.SetRecognitionEngine(context.EngineName(kEngineLocalMic));
    PostZero(context.mainWindow, UM_USE_WS_ENGINE);
  } else if (bluetooth) {
    // The Bluetooth mouse's order: the message goes out before the engine is stored.
    PostZero(context.mainWindow, UM_USE_XF_ENGINE);
    config.SetRecognitionEngine(context.EngineName(kEngineTalvex));
  } else {
    config.SetRecognitionEngine(context.EngineName(kEngineTalvex));
    PostZero(context.mainWindow, UM_USE_XF_ENGINE);
  }
  StartDeviceTimer1(kLinkMonitorMs);
}

void OnTeLinkStateReply(const ReportBuffer& report, const ReplyContext& context) {
  CAppConfig& config = *CAppConfig::Instance();
  const TeLinkStateReply reply = DecodeTeLinkStateReply(report);
  if (reply.reportRate) config.SetMouseRate(reply.reportRate);
  if (reply.mouseLinked) {
    config.SendDeviceToggleFG();
    config.m_mouseLinked = true;
  }
  PostToSettingsWindow(UM_SET_SERVER_STATE);
  config.SetLightingEffects(reply.lightingEffects);
  config.SetGlFunctionOff(reply.lightFunctionOff);
  config.SetBatteryLevel(reply.battery);
  PostDeviceState(context.mainWindow, DeviceInfoUpdated);
}

void OnTeLinkLinkReport(const ReplyContext& context) {
  CAppConfig& config = *CAppConfig::Instance();
  config.m_deviceFamily = context.teLinkFamily;
  config.SendDeviceToggleFG();
  config.m_mouseLinked = true;
}

bool IsTeLinkMouseNotLinkedFrame(const ReportBuffer& report) {
  return report[0] == 0x0C && report[1] == 'M' && report[2] == 0 && report[3] == 0 && report[4] == 0;
}

void OnTeLinkMouseNotLinked(const ReplyContext& context) {
  CAppConfig::Instance()->m_mouseLinked = false;
  PostDeviceState(context.mainWindow, MouseNotLinked);
}

bool IsSpeechChipFrame(const ReportBuffer& report) { return report[0] == 0x0C && report[1] == 'N'; }

void OnSpeechChipPiece(const ReportBuffer& report) {
  CAppConfig& config = *CAppConfig::Instance();
  const SpeechChipPiece piece = DecodeSpeechChipPiece(report);
  switch (piece.step) {
    case 3:
      config.SetDeviceSn(PlainText<kReportBufferSize>(piece.data).str());
      config.SendTimeSync();
      break;
    case 4:
      config.m_authDataBuffer.Set(std::vector<std::uint8_t>(piece.data.begin(), piece.data.end()));
      break;
    case 5: {
      // Kept byte for byte: the auth data is stored protected, never as an
      // INI line of its own.
      const std::vector<std::uint8_t> whole = config.m_authDataBuffer.Update([&](std::vector<std::uint8_t>& buffer) {
        buffer.insert(buffer.end(), piece.data.begin(), piece.data.end());
        return buffer;
      });
      config.SetAuthData(std::string(whole.begin(), whole.end()));
      CModelConfig::Instance()->RequestSpeechTokenAsync("");
      break;
    }
    default:
      break;  // steps 1 and 2 carry nothing the program keeps
  }
}

void ReceiverIdentity8373(const ReplyContext& context) {
  CAppConfig& config = *CAppConfig::Instance();
  config.SetSn(std::wstring(kReceiver8373Serial.begin(), kReceiver8373Serial.end()));
  config.m_modelIndex = 5;
  config.SetMouseType("52");
  StartDeviceTimer110(kDeviceReadyWaitMs);
  config.SetRecognitionEngine(context.EngineName(kEngineLocalMic));
  PostZero(context.mainWindow, UM_USE_WS_ENGINE);
}

// ---- posts ----------------------------------------------------------------------

bool PostDeviceState(os::WindowHandle window, std::int32_t event) {
  return PostParamBlock(window, UM_DEVICE_STATE, event);
}

void PostZero(os::WindowHandle window, unsigned message) { os::PostMessageW(window, message, 0, 0); }
