// Where a point of the earth falls on the map window and back: an equirectangular projection
// (longitude and latitude as x and y, equally scaled) around a centre that the user moves. The
// map repeats every 360 degrees of longitude, so a view across the date line shows the places of
// both sides; each place is drawn at the copy nearest the centre.
#pragma once

#include <QPointF>
#include <QSizeF>

namespace norvanta {

class TMapProjection {
public:
    // A view of `size` pixels centred on (latitude, longitude), `pixelsPerDegree` pixels for one
    // degree. The latitude of the centre is kept within -90..90; the longitude is free.
    TMapProjection(QSizeF size, double latitude, double longitude, double pixelsPerDegree);

    QSizeF Size() const { return FSize; }
    double CentreLatitude() const { return FLatitude; }
    double CentreLongitude() const { return FLongitude; }
    double PixelsPerDegree() const { return FScale; }

    // The pixel of a point, at the copy of its longitude nearest the centre.
    QPointF ToPixel(double latitude, double longitude) const;
    // The pixel of a point at exactly this longitude (no copy chosen), for lines.
    QPointF ToPixelUnwrapped(double latitude, double longitude) const;
    // The point under a pixel: latitude (may lie beyond +-90 off the map) and longitude within
    // -180 (exclusive) .. 180.
    void ToPoint(QPointF pixel, double& latitude, double& longitude) const;

    // The same view moved by `pixels` (the map follows the pointer), or zoomed by `factor` about
    // `pixel`, which keeps the point under it; the scale stays within MinScale .. MaxScale.
    TMapProjection Panned(QPointF pixels) const;
    TMapProjection Zoomed(QPointF pixel, double factor) const;

    static constexpr double MinScale = 0.5;
    static constexpr double MaxScale = 2000;

private:
    QSizeF FSize;
    double FLatitude;
    double FLongitude;
    double FScale;
};

// `longitude` moved by whole turns into -180 (exclusive) .. 180.
double WrapLongitude(double longitude);

} // namespace norvanta
