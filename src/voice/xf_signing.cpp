#include "voice/xf_signing.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

#include "config/base64_md5.h"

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
  static constexpr char kHex[] = "0123456789ABCDEF";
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
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

namespace {

// Days since 1970-01-01 to the civil date (proleptic Gregorian).
struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1 to 12
  unsigned day;    // 1 to 31
};

CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const unsigned month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

void AppendTwoDigits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

std::string XfHttpDate(std::int64_t unixSeconds) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::int64_t days = unixSeconds / 86400;
  std::int64_t secondOfDay = unixSeconds % 86400;
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    --days;
  }
  const CivilDate date = CivilFromDays(days);
  const std::int64_t weekday = ((days % 7) + 7 + 4) % 7;  // 1970-01-01 was a Thursday
  std::string out = kDays[weekday];
  out += ", ";
  AppendTwoDigits(out, date.day);
  out += ' ';
  out += kMonths[date.month - 1];
  out += ' ';
  out += std::to_string(date.year);
  out += ' ';
  AppendTwoDigits(out, static_cast<unsigned>(secondOfDay / 3600));
  out += ':';
  AppendTwoDigits(out, static_cast<unsigned>(secondOfDay / 60 % 60));
  out += ':';
  AppendTwoDigits(out, static_cast<unsigned>(secondOfDay % 60));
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
