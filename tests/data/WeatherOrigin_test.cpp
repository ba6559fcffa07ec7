// What the weather files say of their place's origin, read from the fixtures of each kind, and the
// place's values at the other design percentiles.
#include "data/WeatherOrigin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace norvanta;

namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(NORVANTA_FIXTURES) + "/weather/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TPlaceOrigin OriginOf(const std::string& name) {
    const std::string text = Fixture(name);
    const TWeatherFileKind kind = WeatherFileKind(name);
    return WeatherFileOrigin(kind, text, ParseWeatherFile(kind, text));
}

} // namespace

TEST(WeatherOrigin, WhatEachKindOfFileSays) {
    struct Case {
        const char* file;
        std::vector<std::pair<TOriginField, std::string>> fields;
    };
    const Case cases[] = {
        {"oslo-2009.epw",
         {{ofSource, "epw"},
          {ofEdition, "2009"},
          {ofStation, "014880"},
          {ofTitle, "Climate Design Data 2009 ASHRAE Handbook"},
          {ofColdestMonth, "2"},
          {ofHeating996, "-19.8"},
          {ofHeating990, "-16.4"},
          {ofHeatingWind, "4.6"},
          {ofHeatingWindDirection, "20"},
          {ofHottestMonth, "7"},
          {ofCooling004, "26.5"},
          {ofCoolingWetBulb004, "18.2"},
          {ofCooling010, "24.8"},
          {ofCoolingWetBulb010, "17.3"},
          {ofCooling020, "23.1"},
          {ofCoolingWetBulb020, "16.5"},
          {ofCoolingWind, "4.2"},
          {ofCoolingWindDirection, "180"},
          {ofHeatingPercentile, "99.6"},
          {ofCoolingPercentile, "0.4"}}},
        // The 2021 line has the wind shelter factor after the heating winds: the cooling fields
        // still stand where they stand in the others.
        {"munich-2021.epw",
         {{ofEdition, "2021"},
          {ofStation, "108650"},
          {ofHeating990, "-9.2"},
          {ofHeatingWindDirection, "90"},
          {ofHottestMonth, "7"},
          {ofCooling004, "29.5"},
          {ofCooling020, "26.1"},
          {ofCoolingWetBulb020, "17.5"},
          {ofCoolingWind, "2.6"},
          {ofCoolingWindDirection, "270"}}},
        {"tokyo-2009.stat", {{ofSource, "stat"}, {ofStation, "477150"}, {ofHeating990, ""}}},
        {"chicago-2009.ddy", {{ofSource, "ddy"}, {ofStation, ""}, {ofEdition, ""}}},
    };
    for (const Case& c : cases) {
        const TPlaceOrigin o = OriginOf(c.file);
        for (const auto& [field, value] : c.fields)
            EXPECT_EQ(o[field], value) << c.file << ": " << OriginFieldNames[field];
    }
}

TEST(WeatherOrigin, OtherPercentilesComeFromTheOrigin) {
    const std::string text = Fixture("oslo-2009.epw");
    struct Case {
        TPercentiles percentiles;
        bool ok;
        std::string heating, dry, wet, why;
    };
    const Case cases[] = {
        {{"99.6", "0.4"}, true, "-19.8", "26.5", "18.2", ""},
        {{"99", "1"}, true, "-16.4", "24.8", "17.3", ""},
        {{"99", "2"}, true, "-16.4", "23.1", "16.5", ""},
    };
    for (const Case& c : cases) {
        TWeatherPlace place = ParseEpwHeader(text);
        TPlaceOrigin origin = WeatherFileOrigin(TWeatherFileKind::Epw, text, place);
        std::string why;
        ASSERT_EQ(TakePercentiles(place, origin, c.percentiles, why), c.ok);
        EXPECT_EQ(place.Values[wvHeatingTemperature], c.heating);
        EXPECT_EQ(place.Values[wvCoolingDryBulb], c.dry);
        EXPECT_EQ(place.Values[wvCoolingWetBulb], c.wet);
        EXPECT_EQ(origin[ofHeatingPercentile], c.percentiles.Heating);
        EXPECT_EQ(origin[ofCoolingPercentile], c.percentiles.Cooling);
    }
    // A .stat file is read at 99.6 and 0.4 only.
    const std::string stat = Fixture("tokyo-2009.stat");
    TWeatherPlace place = ParseStat(stat);
    TPlaceOrigin origin = WeatherFileOrigin(TWeatherFileKind::Stat, stat, place);
    std::string why;
    EXPECT_FALSE(TakePercentiles(place, origin, {"99", "1"}, why));
    EXPECT_EQ(why, "the file carries no 99 % heating value and no 1 % cooling values");
    EXPECT_TRUE(TakePercentiles(place, origin, {}, why));
}
