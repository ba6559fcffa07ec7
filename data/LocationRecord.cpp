#include "data/LocationRecord.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace norvanta {

namespace {

// The name sits between the two integers and the floats, so every field is written on its own,
// little-endian, whatever the host's layout of the struct.
void PutUInt32(unsigned char* out, uint32_t v) {
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetUInt32(const unsigned char* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

constexpr size_t kNameOffset = 8;
constexpr size_t kFloatOffset = 40;

} // namespace

void EncodeLocationRecord(const TLocationRecord& record, unsigned char* out) {
    std::memset(out, 0, kLocationRecordSize);
    PutUInt32(out, static_cast<uint32_t>(record.RegionNumber));
    PutUInt32(out + 4, static_cast<uint32_t>(record.SubRegionNumber));
    size_t length = std::min(record.PlaceName.size(), kPlaceNameMax);
    out[kNameOffset] = static_cast<unsigned char>(length);
    std::memcpy(out + kNameOffset + 1, record.PlaceName.data(), length);
    const float floats[] = {record.Latitude,           record.Longitude,      record.TimeZone,
                            record.Altitude,           record.CoolingDryBulb, record.CoolingWetBulb,
                            record.HeatingTemperature, record.WindSpeed,      record.MaxDryBulb,
                            record.MinDryBulb,         record.DryBulbRange};
    for (size_t i = 0; i < 11; ++i)
        PutUInt32(out + kFloatOffset + 4 * i, std::bit_cast<uint32_t>(floats[i]));
}

void DecodeLocationRecord(const unsigned char* in, TLocationRecord& record) {
    record.RegionNumber = static_cast<int32_t>(GetUInt32(in));
    record.SubRegionNumber = static_cast<int32_t>(GetUInt32(in + 4));
    record.PlaceName.assign(EncodedPlaceName(in));
    float* floats[] = {&record.Latitude,           &record.Longitude,      &record.TimeZone,
                       &record.Altitude,           &record.CoolingDryBulb, &record.CoolingWetBulb,
                       &record.HeatingTemperature, &record.WindSpeed,      &record.MaxDryBulb,
                       &record.MinDryBulb,         &record.DryBulbRange};
    for (size_t i = 0; i < 11; ++i)
        *floats[i] = std::bit_cast<float>(GetUInt32(in + kFloatOffset + 4 * i));
}

TLocationRecord DecodeLocationRecord(const unsigned char* in) {
    TLocationRecord record;
    DecodeLocationRecord(in, record);
    return record;
}

} // namespace norvanta
