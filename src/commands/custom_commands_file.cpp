#include "commands/custom_commands_file.h"

#include <json/json.h>

#include "cloud/api_request.h"
#include "cloud/json_rules.h"
#include "commands/command_manager.h"
#include "config/text_helpers.h"
#include "os/json_text.h"

namespace {

// A member read as text by the documents' rules; an array or object is
// taken as absent.
std::string MemberText(const Json::Value& object, std::string_view key) {
  return JsonText(JsonMember(object, key)).value_or(std::string());
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

std::string CustomCommandsFileBytes(const std::vector<CustomCommand>& commands) {
  Json::Value array(Json::arrayValue);
  for (const CustomCommand& command : commands) array.append(command.ToJson());
  const std::string text = CCommandManager::ToJsonText(array);
  if (text.empty()) return {};
  // Written as the system's text mode would: Linux has none.
  return WithCrLf(text + "\n");
}

std::optional<std::vector<CustomCommand>> ReadCustomCommandsFile(std::string_view bytes, std::string* errors) {
  if (bytes.size() > kMaxCustomCommandsFileBytes) {
    if (errors) *errors = "file too large";
    return std::nullopt;
  }
  Json::Value root;
  std::string messages;
  // The library's default settings: comments allowed.
  if (!os::ParseJson(bytes, root, Json::CharReaderBuilder(), &messages)) {
    if (errors) *errors = messages;
    return std::nullopt;
  }
  std::vector<CustomCommand> commands;
  if (!root.isArray()) return commands;
  for (const Json::Value& element : root) {
    if (!element.isObject()) continue;
    CustomCommand command;
    command.id = JsonInt(JsonMember(element, "id")).value_or(0);
    command.customName = CommandTextFromAnsi(MemberText(element, "customName"));
    command.customCmd = CommandTextFromAnsi(MemberText(element, "customCmd"));
    command.cmdType = CommandTextFromAnsi(MemberText(element, "cmdType"));
    command.isShow = L"1";
    command.isSys = CommandTextFromAnsi(MemberText(element, "isSys"));
    command.executePar = CommandTextFromAnsi(MemberText(element, "executePar"));
    commands.push_back(std::move(command));
  }
  return commands;
}

std::optional<ServerCommands> ReadCommonCommandReply(std::string_view reply) {
  const std::optional<Json::Value> root = ParseReplyObject(reply);
  if (!root) return std::nullopt;
  const Json::Value& data = JsonMember(*root, "data");
  if (!data.isArray()) return std::nullopt;
  ServerCommands commands;
  for (const Json::Value& item : data) {
    if (!item.isObject()) continue;
    CustomCommand command;
    command.customName = Utf8StringToWide(MemberText(item, "cmdWord"));
    command.customCmd = Utf8StringToWide(MemberText(item, "cmdExecute"));
    command.cmdType = AnsiToWide(MemberText(item, "cmdType"));
    command.executePar = Utf8StringToWide(MemberText(item, "executePar"));
    command.isSys = Utf8StringToWide(MemberText(item, "isSys"));
    if (command.isSys.empty()) continue;
    (command.isSys == L"1" ? commands.common : commands.pending).push_back(std::move(command));
  }
  return commands;
}
