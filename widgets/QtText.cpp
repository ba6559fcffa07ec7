/*
 * Converts between QString and the program's byte strings; Windows-1252 goes through UTF-8 both
 * ways, while UTF-8 text and paths skip the code page.
 */
#include "widgets/QtText.h"

#include "base/Ansi.h"

#include <QFile>

namespace norvanta {

QString AnsiToQString(std::string_view ansi) {
    return QString::fromStdString(AnsiToUtf8(ansi));
}

std::string QStringToAnsi(const QString& text) {
    return Utf8ToAnsi(text.toStdString());
}

QString Utf8ToQString(std::string_view utf8) {
    // The explicit length matters: a string_view need not end in a null.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

TPath QStringToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString SingleLineText(const QString& text) {
    QString line;
    line.reserve(text.size());
    bool inControls = false;
    for (QChar c : text) {
        const bool control = c.category() == QChar::Other_Control;
        // In "a\r\nb" only the \r adds a blank, giving "a b"; ordinary spaces are no controls, so
        // "a \nb" keeps two.
        if (control && !inControls)
            line += QLatin1Char(' ');
        else if (!control)
            line += c;
        inControls = control;
    }
    return line;
}

} // namespace norvanta
