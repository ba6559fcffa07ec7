// The range of each value a place takes from outside, at its bounds and just past them, and the
// control characters a name must not hold.
#include "data/FieldChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace norvanta;

namespace {

TEST(FieldChecks, EachValueIsTakenUpToItsBoundsAndRefusedPastThem) {
    struct TCase {
        int Field;
        double Low, High; // the bounds, both taken
        const char* Outside;
    } cases[] = {
        {0, -90, 90, "lies outside -90 to 90"}, {1, -180, 180, "lies outside -180 to 180"},
        {2, -14, 14, "lies outside -14 to 14"}, {3, -500, 9000, "lies outside -500 to 9000"},
        {4, -90, 70, "lies outside -90 to 70"}, {5, -90, 70, "lies outside -90 to 70"},
        {6, -90, 70, "lies outside -90 to 70"}, {7, 0, 75, "lies outside 0 to 75"},
        {8, -90, 70, "lies outside -90 to 70"}, {9, -90, 70, "lies outside -90 to 70"},
        {10, 0, 70, "lies outside 0 to 70"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Field);
        EXPECT_EQ(ValueRangeFault(c.Field, c.Low), "");
        EXPECT_EQ(ValueRangeFault(c.Field, c.High), "");
        // Just past each bound, by less than the step of a time zone.
        EXPECT_EQ(ValueRangeFault(c.Field, c.Low - 0.01), c.Outside);
        EXPECT_EQ(ValueRangeFault(c.Field, c.High + 0.01), c.Outside);
        EXPECT_EQ(ValueRangeFault(c.Field, std::numeric_limits<double>::quiet_NaN()), c.Outside);
        EXPECT_EQ(ValueRangeFault(c.Field, -std::numeric_limits<double>::infinity()), c.Outside);
        EXPECT_EQ(ValueRangeFault(c.Field, 1e30), c.Outside);
    }
    // The time zone goes in quarter hours.
    for (double zone : {5.75, -3.5, 12.25, 0.0})
        EXPECT_EQ(ValueRangeFault(2, zone), "") << zone;
    for (double zone : {12.28, 1.1, -0.3})
        EXPECT_EQ(ValueRangeFault(2, zone), "is not a multiple of 0.25") << zone;
}

TEST(FieldChecks, ControlCharactersAreFoundWhereverTheyStand) {
    struct TCase {
        std::string Name;
        int Found;
    } cases[] = {
        {"Oslo", -1},
        {"S\xE3o Paulo \x80\x8A\x9F\xFF", -1}, // letters and signs of Windows-1252
        {std::string("Os\0lo", 5), 0},
        {"Oslo\x1b[2J", 0x1B},
        {"\x07"
         "Bell",
         7},
        {"Tab\there", 9},
        {"Del\x7F", 0x7F},
        {"C1 \x81", 0x81},
        {"C1 \x8D", 0x8D},
        {"C1 \x8F", 0x8F},
        {"C1 \x90", 0x90},
        {"C1 \x9D", 0x9D},
        {"End\x1A", 0x1A},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ControlCharacterIn(c.Name), c.Found) << c.Name;
}

} // namespace
