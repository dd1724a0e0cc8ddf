// One voice command, phrase or server command: the record the key
// configuration reads from the model information and the command manager
// keeps.
#pragma once

#include <string>

namespace Json {
class Value;
}

// In the user's commands customCmd is the spoken word and customName the
// target; in the server's commands the two swap roles; a phrase keeps its
// text in customCmd.
struct CustomCommand {
  int id = 0;
  std::wstring customName;
  std::wstring customCmd;
  std::wstring cmdType;  // "file", "folder", "website", "shortcuts", "text" or "phrase"
  std::wstring isShow;
  std::wstring isSys;
  std::wstring executePar;

  bool operator==(const CustomCommand&) const = default;

  // The element of customCmds.json: the six text members (no "id"), each
  // value written by CommandTextToAnsi.
  Json::Value ToJson() const;
};

// A text of customCmds.json in code page 936. A character the code page
// cannot hold is written as the text "\uXXXX" of its UTF-16 code units
// (lower-case hex, EscapeUnicode's form), so Vietnamese or Korean words
// survive; the text ends at its first zero character.
std::string CommandTextToAnsi(const std::wstring& text);
// The reverse: code page 936 to wide text, then each "\u" with four hex
// digits whose character the code page cannot hold (a surrogate pair as one
// character) decoded. Every other text, "\users" or "\u4e2d" included, is
// kept as it stands, so files of code page 936 text read back unchanged.
std::wstring CommandTextFromAnsi(const std::string& text);
