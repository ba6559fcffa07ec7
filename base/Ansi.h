// Text inside the program is 8-bit Windows-1252. This is the one place that turns it into Unicode
// (for the window and for file names on disk) and back, and that folds its case.
#pragma once

#include <string>
#include <string_view>

namespace norvanta {

// Windows-1252 bytes to UTF-8. The five codes that code page leaves unassigned map to the
// C1 control of the same number, so every byte survives the round trip.
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 to Windows-1252; a character the code page cannot hold becomes "?".
std::string Utf8ToAnsi(std::string_view utf8);

// Upper case of one Windows-1252 character: a-z, à-þ except ÷, and š œ ž ÿ.
unsigned char AnsiUpperChar(unsigned char c);
std::string AnsiUpperCase(std::string_view text);

// Equality without regard to case, for every Windows-1252 case pair.
bool AnsiSameText(std::string_view a, std::string_view b);

// Equality without regard to the case of the letters A to Z only.
bool SameText(std::string_view a, std::string_view b);

// Removes every character of code 32 or less from both ends.
std::string_view TrimControl(std::string_view text);

// Removes every character of code 32 or less from the start.
std::string_view TrimLeftControl(std::string_view text);

} // namespace norvanta
