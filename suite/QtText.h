// The program's Windows-1252 text at the edge of the window: turned into QString for display and
// back. Built on the one conversion table of data/Ansi.h.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace norvanta {

// Windows-1252 bytes to a QString.
QString AnsiToQString(std::string_view ansi);

// A QString to Windows-1252; a character the code page cannot hold becomes "?".
std::string QStringToAnsi(const QString& text);

// `text` for a place that shows one line, such as a window title: each run of control
// characters (line breaks, tabs) becomes one blank.
QString SingleLineText(const QString& text);

} // namespace norvanta
