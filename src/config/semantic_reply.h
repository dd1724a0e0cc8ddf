// The semantic-parse service: its request address and the reading of its
// reply, shared by the executors that ask it what to open.
#pragma once

#include <string>
#include <string_view>

#include "os/seam.h"

// What a reply asks for.
struct SemanticReply {
  enum class Kind {
    kNotJson,    // the body is no JSON: nothing is opened, nothing searched
    kWebSearch,  // not understood ("rc" no string "0") or a member of the wrong kind
    kValue,      // understood: value is the target (empty when the path is missing)
  };
  Kind kind = Kind::kNotJson;
  std::string value;  // UTF-8 as the reply holds it; a number or boolean as its text
};

// Reads "rc" and "semantic"[0]."pars"[0]."value" (comments allowed). A
// missing member or element on the path reads as empty; a member of another
// kind than the path needs (an object where an array is read, an array or
// object as the value) asks for the web search.
SemanticReply ReadSemanticReply(std::string_view body);

// The request address for an encoded question: the service's base, the
// path "/dbzy/saapi.json", the question and the engine id ([web_services]
// semantic_parse_host, semantic_parse_engine_id); empty when no host is set.
std::string SemanticParseUrl(const std::string& encodedQuestion);

// The timed GET of the reply, reached from this layer through its seam: the
// start-up installs the HTTP helpers' one. The default has no network and
// answers 0, as a failed transfer does.
class ITimedHttpGet {
 public:
  virtual ~ITimedHttpGet() = default;
  // 1 with the body appended to output when the reply arrived whole within
  // the seconds; 0 (output unchanged) otherwise.
  virtual int HttpGetWithTimeout(const char* url, std::string& output, int timeoutSeconds) = 0;
};
ITimedHttpGet& GetTimedHttpGet();
ITimedHttpGet* InstallTimedHttpGet(ITimedHttpGet* implementation);
