// The program's Windows-1252 text at the edge of the window: turned into QString for display and
// back. Built on the one conversion table of base/Ansi.h. Paths and messages (which may name a
// path) are UTF-8 and have their own conversions here.
#pragma once

#include "base/Path.h"

#include <QString>
#include <string>
#include <string_view>

namespace norvanta {

// Windows-1252 bytes to a QString.
QString AnsiToQString(std::string_view ansi);

// A QString to Windows-1252; a character the code page cannot hold becomes "?".
std::string QStringToAnsi(const QString& text);

// UTF-8 text to show, a path or a message that may name one: a byte that is no UTF-8 shows as
// U+FFFD. Never goes through Windows-1252.
QString Utf8ToQString(std::string_view utf8);

// A path from a Qt widget (a file dialog) as the system's bytes for that file name.
TPath QStringToPath(const QString& path);

// `text` for a place that shows one line, such as a window title: each run of control
// characters (line breaks, tabs) becomes one blank.
QString SingleLineText(const QString& text);

} // namespace norvanta
