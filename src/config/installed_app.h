// One program of the installed-application table: display name, a second
// (reserved, always empty) text and the program path, each a zero-ended
// UTF-16 text of at most 259 units. The application scan fills it, the
// window manager holds the table, the voice commands and the settings window
// read copies.
#pragma once

#include <string_view>

struct InstalledApp {
  char16_t name[260] = {};
  char16_t second[260] = {};
  char16_t path[260] = {};
};

// Copies the text into a field, cut to leave room for the zero.
template <std::size_t N>
void SetInstalledAppField(char16_t (&field)[N], std::u16string_view text) {
  const std::size_t count = text.size() < N - 1 ? text.size() : N - 1;
  for (std::size_t i = 0; i < count; ++i) field[i] = text[i];
  for (std::size_t i = count; i < N; ++i) field[i] = u'\0';
}
