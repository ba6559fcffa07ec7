#include "suite/QtText.h"

#include "data/Ansi.h"

namespace norvanta {

QString AnsiToQString(std::string_view ansi) {
    return QString::fromStdString(AnsiToUtf8(ansi));
}

std::string QStringToAnsi(const QString& text) {
    return Utf8ToAnsi(text.toStdString());
}

} // namespace norvanta
