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

} // namespace norvanta
