/*
 * Decodes one picture with the PNG handler alone, whatever the path's suffix says.
 */
#include "controls/PngResource.h"

#include <QImageReader>

namespace norvanta {

QImage ReadPng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace norvanta
