#include "voice/xf_signing.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <chrono>

#include "config/base64_md5.h"
#include "config/text_helpers.h"

std::string XfHmacSha256(std::string_view message, std::string_view key) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(),
           &length) == nullptr) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

std::string XfBase64Encode(std::string_view bytes) {
  return Base64Encode(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

std::string XfUrlEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                      byte == '&' || byte == '=';
    if (kept) {
      out += c;
    } else {
      out += '%';
      out += HexDigit(byte >> 4);
      out += HexDigit(byte);
    }
  }
  return out;
}

namespace {

void AppendTwoDigits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

std::string XfHttpDate(std::int64_t unixSeconds) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  using namespace std::chrono;
  const sys_seconds moment{seconds(unixSeconds)};
  const sys_days day = floor<days>(moment);
  const year_month_day date(day);
  const hh_mm_ss<seconds> time(moment - day);
  std::string out = kDays[weekday(day).c_encoding()];
  out += ", ";
  AppendTwoDigits(out, static_cast<unsigned>(date.day()));
  out += ' ';
  out += kMonths[static_cast<unsigned>(date.month()) - 1];
  out += ' ';
  out += std::to_string(static_cast<int>(date.year()));
  out += ' ';
  AppendTwoDigits(out, static_cast<unsigned>(time.hours().count()));
  out += ':';
  AppendTwoDigits(out, static_cast<unsigned>(time.minutes().count()));
  out += ':';
  AppendTwoDigits(out, static_cast<unsigned>(time.seconds().count()));
  out += " GMT";
  return out;
}

std::string XfSignatureOrigin(const std::string& host, const std::string& date) {
  std::string origin = "host: " + host + "\ndate: " + date + "\n";
  origin += kXfRequestLine;
  return origin;
}

std::string XfSignedUrl(const std::string& host, const DictationCredentials& set, std::int64_t unixSeconds) {
  const std::string date = XfHttpDate(unixSeconds);
  const std::string signature = XfBase64Encode(XfHmacSha256(XfSignatureOrigin(host, date), set.apiSecret));
  const std::string authorizationOrigin = "api_key=\"" + set.apiKey +
                                          "\", algorithm=\"hmac-sha256\", headers=\"host date request-line\", "
                                          "signature=\"" +
                                          signature + "\"";
  // Base64 text goes into the query as it stands.
  const std::string query =
      "authorization=" + XfBase64Encode(authorizationOrigin) + "&date=" + XfUrlEncode(date) + "&host=" + host;
  std::string url = "wss://" + host;
  url += kXfPath;
  url += "?" + query;
  return url;
}

bool XfUsesFirstCredentials(const std::string& language) { return language == "ZH_GD" || language == "ZH_SC"; }

std::size_t XfChooseCredentialIndex(std::size_t drawn, const std::string& language) {
  return XfUsesFirstCredentials(language) ? 0 : drawn;
}
