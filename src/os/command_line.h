// Splitting command lines into arguments, without any shell: Windows' rules
// for the parameters of a program, and the Desktop Entry rules for an
// entry's Exec line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Windows' rules for the arguments after the program: blanks and tabs
// separate; double quotes group; 2n backslashes before a quote give n
// backslashes and the quote groups, 2n+1 give n and a literal quote; other
// backslashes are literal; "" inside a group is a literal quote.
std::vector<std::wstring> SplitWindowsCommandLine(std::wstring_view line);

// An Exec value (its string escapes already undone) split by the Desktop
// Entry rules: blanks separate; double quotes group, and inside them a
// backslash escapes '"', '`', '$' and '\'. Field codes ("%f", "%U", ...) are
// dropped, "%%" is a literal "%". Nullopt for a quote left open or an empty
// line; the first argument is the program.
std::optional<std::vector<std::string>> SplitDesktopExec(std::string_view exec);

}  // namespace os
