#include "browser/WorldMap.h"

#include <QFile>
#include <cstdint>
#include <cstring>

// Q_INIT_RESOURCE must be used outside any namespace. The library is static, so nothing would
// register the map's resource unless the map asked for it itself.
static void InitMapResources() {
    Q_INIT_RESOURCE(map);
}

namespace norvanta {

namespace {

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
            for (uint32_t k = 0; k < points; ++k) {
                int16_t x, y;
                Int16(x);
                Int16(y);
                const QPointF point(x * 180.0 / 32767, y * 90.0 / 32767);
                if (k == 0)
                    path.moveTo(point);
                else
                    path.lineTo(point);
            }
            if (closed && points > 0)
                path.closeSubpath();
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
