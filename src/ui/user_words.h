// userwords.txt in the program folder: the recite words in the form of a
// user-word list for speech recognition, one line of JSON without spaces
// ({"userword":[{"words":[...],"name":"Talvex"}]}), then CR LF, in UTF-8
// without a byte-order mark.
#pragma once

#include <string>
#include <vector>

// The whole content of the file for the words, in their order.
std::string UserWordsFileText(const std::vector<std::wstring>& words);
// Replaces the file whole; false when it cannot be written.
bool WriteUserWordsFile(const std::vector<std::wstring>& words);
