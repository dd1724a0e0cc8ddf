// The firmware upgrade's image and block senders. The device drives the
// upgrade: each acknowledgement the receiver reader decodes reaches the hub,
// which calls these on the UI thread.
#include "app/ota_steps.h"

#include <array>
#include <string>

#include "app/main_wnd.h"
#include "config/app_config.h"
#include "device/hid_transport.h"
#include "messages/window_messages.h"
#include "os/file_io.h"
#include "os/paths.h"

namespace {

// A text image spends at most a few characters per byte; anything larger is
// not an image.
constexpr std::size_t kMaxImageFileBytes = 64u << 20;
constexpr std::size_t kHeaderPart = 6;
constexpr std::size_t kReportLength = 64;

OtaImage& Image() {
  static OtaImage image;
  return image;
}

bool IsWordSeparator(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

using Report = std::array<unsigned char, kReportLength>;

int WriteReport(const Report& report) {
  const HidDevicePtr receiver = CAppConfig::Instance()->m_hidReceiver.load();
  if (!receiver) return -1;
  return hid_write(receiver.get(), report.data(), report.size());
}

void PutLittleEndian(Report& report, std::size_t at, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) report[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Posts the progress when the settings window exists and the value changed.
void ReportProgress(int percent, unsigned message) {
  const os::WindowHandle settings = FindSettingsWindow();
  if (!settings) return;
  CAppConfig* config = CAppConfig::Instance();
  const std::string text = std::to_string(percent);
  if (config->m_otaProgressText.Get() == text) return;
  config->m_otaProgressText.Set(text);
  os::PostMessageW(settings, message, 0, 0);
}

int BlockCount(const OtaImage& image) {
  return static_cast<int>((image.bytes.size() + kOtaBlockSize - 1) / kOtaBlockSize);
}

// The bytes of the block starting at first: 57, or what is left.
std::size_t BlockLength(const OtaImage& image, std::size_t first) {
  return std::min(kOtaBlockSize, image.bytes.size() - first);
}

}  // namespace

bool ParseOtaImage(std::string_view file, OtaImage& image) {
  // A header of 6 bytes, then one word (up to a space, tab, vertical tab or
  // form feed) whose first 6 characters are the rest of the header and whose
  // lines are the image's bytes in hexadecimal.
  std::size_t at = std::min(file.size(), kHeaderPart);
  while (at < file.size() && IsWordSeparator(file[at])) ++at;
  std::size_t end = at;
  while (end < file.size() && !IsWordSeparator(file[end])) ++end;
  const std::string_view word = file.substr(at, end - at);
  if (word.size() < kHeaderPart) return false;

  OtaImage parsed;
  const std::string_view lines = word.substr(kHeaderPart);
  std::size_t i = 0;
  while (i < lines.size()) {
    if (IsLineBreak(lines[i])) {
      ++i;
      continue;
    }
    std::size_t tokenEnd = i;
    while (tokenEnd < lines.size() && !IsLineBreak(lines[tokenEnd])) ++tokenEnd;
    const std::string_view token = lines.substr(i, tokenEnd - i);
    if (token.size() > 2) return false;
    int value = 0;
    for (char c : token) {
      const int digit = HexDigit(c);
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    if (parsed.bytes.size() == kOtaMaxImageBytes) return false;
    parsed.bytes.push_back(static_cast<std::uint8_t>(value));
    parsed.byteSum += value;
    i = tokenEnd;
  }
  if (parsed.bytes.empty()) return false;
  parsed.byteCount = static_cast<int>(parsed.bytes.size());
  image = std::move(parsed);
  return true;
}

bool LoadOtaImage(const std::string& fileName) {
  const std::optional<std::string> file =
      os::ReadRegularFile(os::ProgramFileForReading(fileName), kMaxImageFileBytes);
  if (!file) return false;
  return ParseOtaImage(*file, Image());
}

const OtaImage& LoadedOtaImage() { return Image(); }

void CMainWnd::SendMouseOtaBlock() {
  const OtaImage& image = Image();
  const int blocks = BlockCount(image);
  // The end frame always carries the image being sent, also when the mouse
  // cuts the upgrade short.
  m_otaByteCount = image.byteCount;
  m_otaByteSum = image.byteSum;
  if (m_otaBlockIndex < 0 || m_otaBlockIndex >= blocks) {
    SendMouseOtaEnd();
    return;
  }
  const std::size_t first = static_cast<std::size_t>(m_otaBlockIndex) * kOtaBlockSize;
  const std::size_t n = BlockLength(image, first);
  Report report{0x0D, 0xA6, 0x4D, static_cast<unsigned char>(n + 5), 0x71};
  PutLittleEndian(report, 5, static_cast<std::uint32_t>(m_otaBlockIndex), 2);
  std::copy_n(image.bytes.begin() + static_cast<std::ptrdiff_t>(first), n, report.begin() + 7);
  WriteReport(report);
  ReportProgress(m_otaBlockIndex * 100 / blocks, UM_MOUSE_OTA_PROGRESS);
}

int CMainWnd::SendMouseOtaEnd() {
  Report report{0x0D, 0xA6, 0x4D, 0x0C, 0x72};
  PutLittleEndian(report, 5, static_cast<std::uint32_t>(m_otaByteCount), 4);
  PutLittleEndian(report, 9, static_cast<std::uint32_t>(m_otaByteSum), 4);
  report[13] = 0x4C;
  return WriteReport(report);
}

int CMainWnd::SendMouseOtaCancel() { return WriteReport(Report{0x0D, 0xA6, 0x4D, 0x04, 0x74, 0x4C}); }

void CMainWnd::SendReceiverOtaBlock() {
  const OtaImage& image = Image();
  const int blocks = BlockCount(image);
  m_otaByteCount = image.byteCount;
  m_otaByteSum = image.byteSum;
  if (m_otaBlockIndex < 1 || m_otaBlockIndex > blocks) {
    SendReceiverOtaEnd();
    return;
  }
  const std::size_t first = static_cast<std::size_t>(m_otaBlockIndex - 1) * kOtaBlockSize;
  const std::size_t n = BlockLength(image, first);
  Report report{0x0D, 0xBA, 0xC1};
  PutLittleEndian(report, 3, static_cast<std::uint32_t>(m_otaBlockIndex), 2);
  report[5] = static_cast<unsigned char>(n);
  report[6] = 0x00;
  std::copy_n(image.bytes.begin() + static_cast<std::ptrdiff_t>(first), n, report.begin() + 7);
  WriteReport(report);
  ReportProgress(m_otaBlockIndex * 100 / blocks, UM_RECEIVER_OTA_PROGRESS);
}

int CMainWnd::SendReceiverOtaEnd() {
  Report report{0x0D, 0xBA, 0xC2};
  PutLittleEndian(report, 3, static_cast<std::uint32_t>(m_otaBlockIndex), 2);
  PutLittleEndian(report, 5, static_cast<std::uint32_t>(m_otaByteSum) & 0xFFFFFF, 3);
  PutLittleEndian(report, 8, static_cast<std::uint32_t>(m_otaByteCount) & 0xFFFFFF, 3);
  return WriteReport(report);
}
