// One place of the location database: the 84-byte record of the .wdb files.
//
// Byte layout, little-endian: 0 RegionNumber (int32), 4 SubRegionNumber (int32), 8 name length
// (0..30), 9 name (30 bytes, Windows-1252), 39 alignment byte (0), 40..83 the eleven floats from
// Latitude to DryBulbRange, 4 bytes each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace norvanta {

constexpr size_t kLocationRecordSize = 84;
constexpr size_t kPlaceNameMax = 30;

struct TLocationRecord {
    int32_t RegionNumber = 0;
    int32_t SubRegionNumber = 0;
    std::string PlaceName; // Windows-1252, at most kPlaceNameMax bytes when written
    float Latitude = 0;    // degrees, north positive
    float Longitude = 0;   // degrees, east positive
    float TimeZone = 0;    // hours from Greenwich, east positive
    float Altitude = 0;    // metres
    float CoolingDryBulb = 0;
    float CoolingWetBulb = 0;
    float HeatingTemperature = 0;
    float WindSpeed = 0; // m/s
    float MaxDryBulb = 0;
    float MinDryBulb = 0;
    float DryBulbRange = 0;

    bool operator==(const TLocationRecord&) const = default;
};

// Writes the record into the 84 bytes at `out`. A name longer than 30 bytes is cut to its first
// 30; the unused name bytes and the alignment byte are written as 0.
void EncodeLocationRecord(const TLocationRecord& record, unsigned char* out);

// Reads the record from the 84 bytes at `in`, reusing the name's storage. A length byte above 30
// is taken as 30, so the name never reaches beyond its field. Never fails.
void DecodeLocationRecord(const unsigned char* in, TLocationRecord& record);
TLocationRecord DecodeLocationRecord(const unsigned char* in);

// The name of the record at `in`, as DecodeLocationRecord reads it, without decoding the rest.
inline std::string_view EncodedPlaceName(const unsigned char* in) {
    const std::size_t length = in[8] < kPlaceNameMax ? in[8] : kPlaceNameMax;
    return {reinterpret_cast<const char*>(in + 9), length};
}

} // namespace norvanta
