// customCmds.json and the common-command reply, as bytes: pure readers and
// the writer, kept apart from the manager so they can be tested and fuzzed
// alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/custom_command.h"

// A customCmds.json larger than this is not read.
inline constexpr std::size_t kMaxCustomCommandsFileBytes = 4 * 1024 * 1024;

// The whole file: one JSON array of CustomCommand::ToJson elements written by
// CCommandManager::ToJsonText, then a line feed; every line feed written as
// CR LF. Empty when the writer gives no text.
std::string CustomCommandsFileBytes(const std::vector<CustomCommand>& commands);

// The records of a customCmds.json: "id" as an integer (0 when absent or
// not an integer), the five texts by CommandTextFromAnsi, isShow "1". An
// element that is not an object, and a member that is not a text, a number
// or a boolean, are taken as absent. Nothing when the bytes do not parse;
// errors then receives the parser's messages. A document that is not an
// array gives no records.
std::optional<std::vector<CustomCommand>> ReadCustomCommandsFile(std::string_view bytes, std::string* errors = nullptr);

// The server's commands of an api/commonCmd reply.
struct ServerCommands {
  std::vector<CustomCommand> common;   // isSys "1"
  std::vector<CustomCommand> pending;  // other non-empty isSys
};
// Nothing when the reply is empty, does not parse, is not an object or its
// "data" is not an array. Items that are not objects are skipped; a member
// that is an array or object counts as absent; items with an empty isSys
// are dropped.
std::optional<ServerCommands> ReadCommonCommandReply(std::string_view reply);
