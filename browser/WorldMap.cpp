#include "browser/WorldMap.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Q_INIT_RESOURCE must be used outside any namespace. The library is static, so nothing would
// register the map's resource unless the map asked for it itself.
static void InitMapResources() {
    Q_INIT_RESOURCE(map);
}

namespace norvanta {

namespace {

// A step across the date line (from 179.9 to -179.9, say) is a short step east or west, never
// one across the whole map: each point's longitude is taken by whole turns to within half a turn
// of the one before. A ring around a pole then ends a turn away from where it began; it is closed
// along the pole in steps of a quarter turn. A ring that ends up east of 180 (or west of -180) is
// moved back by a turn; the map draws every turn, so the part beyond shows on the next one.
void Unwrap(std::vector<QPointF>& line) {
    for (size_t k = 1; k < line.size(); ++k) {
        const double step = line[k].x() - line[k - 1].x();
        line[k].rx() -= 360 * std::round(step / 360);
    }
}

void AddRing(QPainterPath& path, std::vector<QPointF> ring) {
    if (ring.empty())
        return;
    Unwrap(ring);
    const double closing = ring.front().x() - ring.back().x();
    if (std::fabs(closing) > 180) {
        double latitudes = 0;
        for (const QPointF& p : ring)
            latitudes += p.y();
        const double pole = latitudes < 0 ? -90 : 90;
        const double from = ring.back().x(), to = ring.front().x();
        const int steps = static_cast<int>(std::ceil(std::fabs(to - from) / 90));
        for (int k = 0; k <= steps; ++k)
            ring.emplace_back(from + (to - from) * k / steps, pole);
    }
    double low = ring.front().x(), high = low;
    for (const QPointF& p : ring) {
        low = std::min(low, p.x());
        high = std::max(high, p.x());
    }
    const double shift = (low + high) / 2 > 180 ? -360 : (low + high) / 2 < -180 ? 360 : 0;
    path.moveTo(ring.front() + QPointF(shift, 0));
    for (size_t k = 1; k < ring.size(); ++k)
        path.lineTo(ring[k] + QPointF(shift, 0));
    path.closeSubpath();
}

// An open line is broken where it crosses the date line rather than drawn across the map.
void AddLine(QPainterPath& path, const std::vector<QPointF>& line) {
    for (size_t k = 0; k < line.size(); ++k) {
        if (k == 0 || std::fabs(line[k].x() - line[k - 1].x()) > 180)
            path.moveTo(line[k]);
        else
            path.lineTo(line[k]);
    }
}

class TReader {
public:
    explicit TReader(const QByteArray& bytes) : FBytes(bytes) {}

    bool UInt32(uint32_t& value) {
        if (FBytes.size() - FPos < 4)
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(FBytes.constData()) + FPos;
        value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        FPos += 4;
        return true;
    }

    bool Int16(int16_t& value) {
        if (FBytes.size() - FPos < 2)
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(FBytes.constData()) + FPos;
        value = static_cast<int16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8);
        FPos += 2;
        return true;
    }

    // Reads a section of lines into `path`; rings are closed.
    bool Lines(QPainterPath& path, bool closed) {
        uint32_t lines = 0;
        if (!UInt32(lines))
            return false;
        for (uint32_t i = 0; i < lines; ++i) {
            uint32_t points = 0;
            // Each point takes 4 bytes: a count beyond what is left is damage, not a reason to
            // read on.
            if (!UInt32(points) || points > uint32_t(FBytes.size() - FPos) / 4)
                return false;
            std::vector<QPointF> line(points);
            for (QPointF& point : line) {
                int16_t x = 0, y = 0;
                Int16(x);
                Int16(y);
                point = QPointF(x * 180.0 / 32767, y * 90.0 / 32767);
            }
            if (closed)
                AddRing(path, line);
            else
                AddLine(path, line);
        }
        return true;
    }

private:
    const QByteArray& FBytes;
    qsizetype FPos = 0;
};

} // namespace

bool ReadWorldMap(const QByteArray& bytes, TWorldMap& map) {
    map = {};
    TReader reader(bytes);
    uint32_t magic = 0, version = 0;
    TWorldMap read;
    read.Land.setFillRule(Qt::OddEvenFill);
    if (bytes.size() < 4 || std::memcmp(bytes.constData(), "NVWM", 4) != 0 ||
        !reader.UInt32(magic) || !reader.UInt32(version) || version != 1 ||
        !reader.Lines(read.Land, true) || !reader.Lines(read.Borders, false))
        return false;
    map = std::move(read);
    return true;
}

const TWorldMap& WorldMap() {
    static const TWorldMap map = [] {
        TWorldMap m;
        InitMapResources();
        QFile file(QStringLiteral(":/map/world.bin"));
        if (file.open(QIODevice::ReadOnly))
            ReadWorldMap(file.readAll(), m);
        return m;
    }();
    return map;
}

} // namespace norvanta
