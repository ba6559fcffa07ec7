// The base map of the map window: land and country borders of Natural Earth, kept in the program's
// resources as resources/map/world.bin (made by scripts/make-world-map.py; its notice in
// resources/map/NOTICE).
#pragma once

#include <QByteArray>
#include <QPainterPath>

namespace norvanta {

struct TWorldMap {
    // Closed rings, x longitude and y latitude in degrees. A ring that crosses the date line
    // runs on past 180 (or -180) instead of back across the map; one around a pole is closed
    // along the pole. No step of a ring spans more than half a turn of longitude.
    QPainterPath Land;
    QPainterPath Borders; // open lines, likewise, broken at the date line
};

// Reads the bytes of world.bin ("NVWM", version 1, the land rings, the border lines; every
// point two int16: longitude * 32767 / 180, latitude * 32767 / 90). Returns false, leaving `map`
// empty, for any other bytes, a truncated file included.
bool ReadWorldMap(const QByteArray& bytes, TWorldMap& map);

// The map of the resources, read once; empty when the resource is missing or damaged.
const TWorldMap& WorldMap();

} // namespace norvanta
