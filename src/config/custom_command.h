// One voice command, phrase or server command: the record the key
// configuration reads from the model information and the command manager
// keeps.
#pragma once

#include <string>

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
};
