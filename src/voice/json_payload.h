// Reading a peer's JSON reply, shared by the speech clients.
#pragma once

#include <json/json.h>

#include <string_view>

// Parses payload into root with the JSON library's default reader. False for
// a payload that is not JSON or that nests beyond the reader's limit (the
// reader throws then); root may be partly filled on failure.
bool ParseJsonPayload(std::string_view payload, Json::Value& root);
