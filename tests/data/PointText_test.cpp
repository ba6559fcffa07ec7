// Points as people paste them: every form, the order the letters give, and text that is none.
#include "data/PointText.h"

#include <gtest/gtest.h>

using namespace norvanta;

namespace {

struct PointCase {
    const char* text;
    double latitude;
    double longitude;
};

TEST(PointText, Forms) {
    const PointCase cases[] = {
        {"59.91, 10.75", 59.91, 10.75},
        {"59.91 10.75", 59.91, 10.75},
        {"59.91,10.75", 59.91, 10.75},
        {"59.91; 10.75", 59.91, 10.75},
        {"  59.91   10.75  ", 59.91, 10.75},
        {"59.91N 10.75E", 59.91, 10.75},
        {"59.91 N, 10.75 E", 59.91, 10.75},
        {"59.91n 10.75e", 59.91, 10.75},
        {"N59.91 E10.75", 59.91, 10.75},
        {"N 59.91, E 10.75", 59.91, 10.75},
        {"33.87S 151.21E", -33.87, 151.21},
        {"22.9S 43.2W", -22.9, -43.2},
        {"10.75E 59.91N", 59.91, 10.75},
        {"59.91 10.75E", 59.91, 10.75},
        {"59.91 10.75 N", 10.75, 59.91},
        {"10.75 59.91N", 59.91, 10.75},
        {"59\u00B054\u2032N 10\u00B045\u2032E", 59.9, 10.75},
        {"59\u00B0 54\u2032 N, 10\u00B0 45\u2032 E", 59.9, 10.75},
        {"59\u00B054'N 10\u00B045'E", 59.9, 10.75},
        {"59\u00B054\u201930\u201DN 10\u00B045\u2019E", 59.908333333333333, 10.75},
        {"59\u00B054'36\"N 10\u00B045'0\"E", 59.91, 10.75},
        {"59\u00B054\u203236\u2033N 10\u00B045\u2032E", 59.91, 10.75},
        {"59\u00BA54'N 10\u00BA45'E", 59.9, 10.75},
        {"59\u00B0N 10\u00B0E", 59, 10},
        {"59\u00B0 10\u00B0", 59, 10},
        {"59 54 N 10 45 E", 59.9, 10.75},
        {"59 54 36 N 10 45 0 E", 59.91, 10.75},
        {"59 54 10 45", 59.9, 10.75},
        {"59 54 36 10 45 00", 59.91, 10.75},
        {"59 54.6 N 10 45 E", 59.91, 10.75},
        {"-33.87 151.21", -33.87, 151.21},
        {"-33.87, -151.21", -33.87, -151.21},
        {"+33.87 +151.21", 33.87, 151.21},
        {"\u221233.87 151.21", -33.87, 151.21},
        {"-33 52 151 12.6", -33.866666666666667, 151.21},
        {".5 .25", 0.5, 0.25},
        {"90 180", 90, 180},
        {"-90 -180", -90, -180},
        {"0 0", 0, 0},
        {"90S 180W", -90, -180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double latitude = 1000, longitude = 1000;
        std::string error;
        ASSERT_TRUE(ParsePoint(c.text, latitude, longitude, error)) << error;
        EXPECT_NEAR(latitude, c.latitude, 1e-12);
        EXPECT_NEAR(longitude, c.longitude, 1e-12);
    }
}

struct BadCase {
    const char* text;
    const char* error;
};

TEST(PointText, NotAPoint) {
    const BadCase cases[] = {
        {"", "not a latitude and longitude"},
        {"   ", "not a latitude and longitude"},
        {"59.91", "not a latitude and longitude"},
        {"59.91 10.75 3", "not a latitude and longitude"},
        {"59.91, 10.75, 3", "not a latitude and longitude"},
        {"59 54 10", "not a latitude and longitude"},
        {"Oslo", "not a latitude and longitude"},
        {"59.91 Oslo", "not a latitude and longitude"},
        {"59.91x 10.75", "not a latitude and longitude"},
        {"59..91 10.75", "not a latitude and longitude"},
        {". 10", "not a latitude and longitude"},
        {"59.91NN 10.75E", "not a latitude and longitude"},
        {"N, 59.91 10.75", "not a latitude and longitude"},
        {"59.91N 10.75E 3", "not a latitude and longitude"},
        {"54\u2032 10 45", "not a latitude and longitude"},
        {"59.5 30 N 10 E", "not a latitude and longitude"},
        {"59 -30 N 10 E", "not a latitude and longitude"},
        {"59 60 N 10 E", "minutes must be below 60"},
        {"59 30 60 N 10 E", "seconds must be below 60"},
        {"-59.91N 10.75E", "a coordinate has both a sign and a hemisphere letter"},
        {"59.91N 10.75S", "two latitudes and no longitude"},
        {"59.91E 10.75W", "two longitudes and no latitude"},
        {"90.01 0", "latitude 90.01 is beyond the pole (-90 to 90)"},
        {"-91 0", "latitude -91 is beyond the pole (-90 to 90)"},
        {"95N 0E", "latitude 95 is beyond the pole (-90 to 90)"},
        {"0 180.5", "longitude 180.5 is out of range (-180 to 180)"},
        {"0, 200W", "longitude -200 is out of range (-180 to 180)"},
        {"10E 100N", "latitude 100 is beyond the pole (-90 to 90)"},
        {"1234567890123456789012345678901 0", "not a latitude and longitude"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double latitude = 7, longitude = 8;
        std::string error;
        EXPECT_FALSE(ParsePoint(c.text, latitude, longitude, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(latitude, 7);
        EXPECT_EQ(longitude, 8);
    }
}

TEST(PointText, LooksLikePoint) {
    EXPECT_TRUE(LooksLikePoint("59.91"));
    EXPECT_TRUE(LooksLikePoint("  -33"));
    EXPECT_TRUE(LooksLikePoint("+1"));
    EXPECT_TRUE(LooksLikePoint(".5"));
    EXPECT_TRUE(LooksLikePoint("\u221233"));
    EXPECT_FALSE(LooksLikePoint("Oslo"));
    EXPECT_FALSE(LooksLikePoint("N59.91 E10.75"));
    EXPECT_FALSE(LooksLikePoint(""));
    EXPECT_FALSE(LooksLikePoint("   "));
}

} // namespace
