// Reading the program's own pictures, which are all PNG.
#pragma once

#include <QImage>
#include <QString>

namespace norvanta {

// The PNG picture at `path` (a resource path such as ":/norvanta/images/logo.png"); a null image
// when it cannot be read. The format is named and not guessed, so no image format plugin is
// loaded to be asked whether it reads the bytes: that would cost the start-up a few milliseconds.
QImage ReadPng(const QString& path);

} // namespace norvanta
