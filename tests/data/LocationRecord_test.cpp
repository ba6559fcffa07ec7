// The 84-byte record: field offsets, little-endian bytes, zeroed padding, the name length clamp.
#include "data/LocationRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>

using namespace norvanta;

namespace {

// Encodes a sample place into an 84-byte buffer, checks the bytes at their offsets, and decodes
// them back for comparison. The sample gives each field its own value, so two fields written in
// swapped order cannot pass. Later tests change the name or the raw bytes to reach the limits of
// the length byte.
TLocationRecord Oslo() {
    TLocationRecord r;
    r.RegionNumber = 0x01020304;
    r.SubRegionNumber = -2;
    r.PlaceName = "Oslo";
    r.Latitude = 59.9f;
    r.Longitude = 10.75f;
    r.TimeZone = 1;
    r.Altitude = 94;
    r.CoolingDryBulb = 26.5f;
    r.CoolingWetBulb = 18.2f;
    r.HeatingTemperature = -19.8f;
    r.WindSpeed = 4.6f;
    r.MaxDryBulb = 33;
    r.MinDryBulb = -24;
    r.DryBulbRange = 9.5f;
    return r;
}

// Only the top byte is cast: shifted as an int it could reach the sign bit, while the lower three
// stay within 0xFFFFFF. Bytes FE FF FF FF give 0xFFFFFFFE, the pattern of -2.
uint32_t At(const std::array<unsigned char, 84>& b, size_t offset) {
    return b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 | uint32_t(b[offset + 3]) << 24;
}

TEST(LocationRecord, LayoutIsLittleEndianWithZeroedPadding) {
    std::array<unsigned char, 84> bytes;
    // The non-zero fill exposes padding bytes the encoder leaves unwritten.
    bytes.fill(0xEE);
    TLocationRecord r = Oslo();
    EncodeLocationRecord(r, bytes.data());
    EXPECT_EQ(At(bytes, 0), 0x01020304u);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(At(bytes, 4), 0xFFFFFFFEu);
    EXPECT_EQ(bytes[8], 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[9]), 4), "Oslo");
    // The four letters end at byte 12; the other 26 name bytes and alignment byte 39 must be zero.
    for (size_t i = 13; i < 40; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    const float floats[] = {59.9f, 10.75f, 1, 94, 26.5f, 18.2f, -19.8f, 4.6f, 33, -24, 9.5f};
    for (size_t k = 0; k < 11; ++k)
        EXPECT_EQ(At(bytes, 40 + 4 * k), std::bit_cast<uint32_t>(floats[k])) << k;
    EXPECT_EQ(DecodeLocationRecord(bytes.data()), r);
}

TEST(LocationRecord, NameIsCutToThirtyBytes) {
    std::array<unsigned char, 84> bytes{};
    TLocationRecord r = Oslo();
    r.PlaceName = std::string(30, 'a') + "bcdef";
    EncodeLocationRecord(r, bytes.data());
    EXPECT_EQ(bytes[8], 30);
    EXPECT_EQ(bytes[39], 0);
    EXPECT_EQ(DecodeLocationRecord(bytes.data()).PlaceName, std::string(30, 'a'));
}

TEST(LocationRecord, DecodeIgnoresBytesAfterTheNameAndClampsItsLength) {
    std::array<unsigned char, 84> bytes;
    bytes.fill('z');
    bytes[8] = 2;
    EXPECT_EQ(DecodeLocationRecord(bytes.data()).PlaceName, "zz");
    bytes[8] = 255; // a length above 30 never reaches into the alignment byte or the floats
    bytes[39] = '!';
    EXPECT_EQ(DecodeLocationRecord(bytes.data()).PlaceName, std::string(30, 'z'));
    bytes[8] = 0;
    EXPECT_EQ(DecodeLocationRecord(bytes.data()).PlaceName, "");
}

TEST(LocationRecord, DecodeReusesTheRecord) {
    std::array<unsigned char, 84> bytes{};
    TLocationRecord r = Oslo();
    // Longer than the decoded name, so characters left over from the old value would break the
    // equality.
    r.PlaceName = "A longer name than the next one";
    EncodeLocationRecord(Oslo(), bytes.data());
    DecodeLocationRecord(bytes.data(), r);
    EXPECT_EQ(r, Oslo());
}

} // namespace
