// Addresses of the maker's HTTP API, built from the host settings ([server]
// test_host and live_host). Every request names a path; the host in force
// gives the base.
#pragma once

#include <string>
#include <string_view>

// The base address of a host setting: empty for no host (nothing may be
// sent) or for a scheme other than http and https; a bare "host[:port]" gets
// "http://"; an "http://" or "https://" address stays as it is, without a
// trailing "/".
std::string ApiBaseAddress(const std::string& host);

// The base followed by the path: a path without a leading "/" is joined with
// one "/". Empty when the base is empty.
std::string JoinUrl(const std::string& base, std::string_view path);

// The address of the path on the test host, which every request of the
// maker's API uses; empty when no test host is configured.
std::string MakerApiUrl(std::string_view path);
// The address of the path for the model fetch: the live host when the model
// information selected it ([CAppConfig::m_lives] exactly "1"), else the test
// host; empty when that host is not configured.
std::string MakerModelApiUrl(std::string_view path);

// The host of the maker's API in force: the live host when the model
// information selected it ([CAppConfig::m_lives] exactly "1"), else the test
// host.
std::string ChosenApiHost();

// The base address of a host that may only be reached over TLS: a bare
// "host[:port]" gets "https://"; an "https://" address stays as it is
// (without a trailing "/"); empty for no host and for any other scheme, so an
// "http://" host sends nothing.
std::string SecureBaseAddress(const std::string& host);
// The path on ChosenApiHost over TLS; empty when nothing may be sent.
std::string MakerSecureApiUrl(std::string_view path);
