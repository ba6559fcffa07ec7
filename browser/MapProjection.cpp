#include "browser/MapProjection.h"

#include <algorithm>
#include <cmath>

namespace norvanta {

double WrapLongitude(double longitude) {
    double wrapped = std::fmod(longitude + 180, 360);
    if (wrapped <= 0)
        wrapped += 360;
    return wrapped - 180;
}

TMapProjection::TMapProjection(QSizeF size, double latitude, double longitude,
                               double pixelsPerDegree)
    : FSize(size), FLatitude(std::clamp(latitude, -90.0, 90.0)), FLongitude(longitude),
      FScale(std::clamp(pixelsPerDegree, MinScale, MaxScale)) {}

QPointF TMapProjection::ToPixelUnwrapped(double latitude, double longitude) const {
    return {FSize.width() / 2 + (longitude - FLongitude) * FScale,
            FSize.height() / 2 - (latitude - FLatitude) * FScale};
}

QPointF TMapProjection::ToPixel(double latitude, double longitude) const {
    // The copy of the longitude within half a turn of the centre.
    const double shift = 360 * std::round((FLongitude - longitude) / 360);
    return ToPixelUnwrapped(latitude, longitude + shift);
}

void TMapProjection::ToPoint(QPointF pixel, double& latitude, double& longitude) const {
    latitude = FLatitude - (pixel.y() - FSize.height() / 2) / FScale;
    longitude = WrapLongitude(FLongitude + (pixel.x() - FSize.width() / 2) / FScale);
}

TMapProjection TMapProjection::Panned(QPointF pixels) const {
    return TMapProjection(FSize, FLatitude + pixels.y() / FScale,
                          WrapLongitude(FLongitude - pixels.x() / FScale), FScale);
}

TMapProjection TMapProjection::Zoomed(QPointF pixel, double factor) const {
    const double scale = std::clamp(FScale * factor, MinScale, MaxScale);
    // The point under the pixel before, at the same pixel after.
    const double dx = pixel.x() - FSize.width() / 2, dy = pixel.y() - FSize.height() / 2;
    const double longitude = FLongitude + dx / FScale - dx / scale;
    const double latitude = FLatitude - dy / FScale + dy / scale;
    return TMapProjection(FSize, latitude, WrapLongitude(longitude), scale);
}

} // namespace norvanta
