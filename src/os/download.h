// The stand-in for the system's download of a URL into a file: an http or
// https address only, the TLS peer verified, redirects followed (never from
// https to http). Unlike the system call it is bounded: connecting may take
// at most the connect limit and the transfer ends when no byte arrives for
// the stall limit, since pictures are downloaded on the UI thread. The bytes
// go to a temporary file beside the target, which replaces the target only
// when the whole body arrived with a success status: a failed download
// leaves the old file (or none) and no broken one.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace os {

struct DownloadLimits {
  std::chrono::seconds connect{10};
  std::chrono::seconds stall{15};
};

// True when the file now holds the whole body of a 2xx reply.
bool DownloadUrlToFile(const std::string& url, const std::filesystem::path& file,
                       const DownloadLimits& limits = DownloadLimits());

}  // namespace os
