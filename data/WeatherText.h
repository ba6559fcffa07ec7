// Turns the texts of a weather file (place, state and country names) into program text
// (Windows-1252), and a place name into what a source line can hold.
#pragma once

#include <string>
#include <string_view>

namespace norvanta {

struct TWeatherText {
    std::string Ansi;     // the text in Windows-1252
    bool Changed = false; // some character had no Windows-1252 form and was replaced
};

// Bytes that form valid UTF-8 are read as UTF-8, any other bytes as Windows-1252 (the 8-bit
// code page of older weather files). A character that Windows-1252 lacks becomes its closest
// letter where one exists (Ł -> L, ő -> o, ș -> s, a combining accent is dropped), else "?".
TWeatherText WeatherTextToAnsi(std::string_view text);

// The place name as a source line carries it: a comma (which would split the line) and every
// control character (a tab, or a Ctrl-Z that would end the file) become a blank, blanks around it
// are removed, and it is cut to its first 30 characters, which is all a record keeps.
std::string SourcePlaceName(std::string_view ansi);

// Whether the text is valid UTF-8 holding at least one character above 127.
bool LooksLikeUtf8(std::string_view text);

} // namespace norvanta
