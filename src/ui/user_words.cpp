#include "ui/user_words.h"

#include <json/value.h>
#include <json/writer.h>

#include "os/codepage.h"
#include "os/file_io.h"
#include "os/paths.h"

std::string UserWordsFileText(const std::vector<std::wstring>& words) {
  // Written by hand: the keys keep their order ("words", then "name"), which
  // an object writer would sort.
  Json::StreamWriterBuilder settings;
  settings["indentation"] = "";
  settings["emitUTF8"] = true;
  std::string text = "{\"userword\":[{\"words\":[";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i != 0) text += ',';
    text += Json::writeString(settings, Json::Value(os::EncodeUtf8(words[i])));
  }
  text += "],\"name\":\"Talvex\"}]}\r\n";
  return text;
}

bool WriteUserWordsFile(const std::vector<std::wstring>& words) {
  return os::ReplaceFileAtomically(os::ProgramFolder() / "userwords.txt", UserWordsFileText(words), 0644);
}
