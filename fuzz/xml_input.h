// Input bytes as the text the UI library's XML readers take: UTF-8 decoded,
// and starting with '<' (the readers take anything else as a file name).
#pragma once

#include <string>
#include <string_view>

#include "os/codepage.h"

namespace fuzzing {

inline std::wstring AsXmlText(std::string_view bytes) {
  std::wstring text = os::DecodeUtf8(bytes);
  if (text.empty() || text.front() != L'<') text.insert(text.begin(), L'<');
  return text;
}

}  // namespace fuzzing
