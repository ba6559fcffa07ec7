// The yearly design-conditions tables of the 2009 and 2013 handbooks, from small excerpts written
// in their layout: stations read by the field names of the seventh header row, stations with a
// missing or damaged value left out with a note, and tables that are not such tables refused.
#include "data/DesignTable.h"

#include <gtest/gtest.h>

#include "DesignTables.h"
#include "base/Ansi.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

using namespace norvanta;
using norvanta::test::Table2013;

namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(NORVANTA_FIXTURES) + "/weather/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Joined(const TWeatherPlace& p) {
    std::string out = p.City + "|" + p.State + "|" + p.Country + "|" + p.Layout;
    for (const auto& v : p.Values)
        out += "," + v;
    return out;
}

TEST(DesignTable, StationsAndTheirValuesByFieldName) {
    const std::string text = Fixture("table-2013.csv");
    ASSERT_TRUE(IsDesignTable(text));
    const TDesignTable table = ParseDesignTable(text);
    EXPECT_EQ(table.Edition, "2013");
    std::vector<std::string> places;
    for (const auto& p : table.Places)
        places.push_back(Joined(p));
    EXPECT_EQ(places,
              (std::vector<std::string>{
                  "Made-up Fjord||NOR|2013,60.5,5.25,1,12,24.1,17.3,-8.1,6.2,27.9,-11.8,6.5",
                  "Made-up Bay||NOR|2013,61.25,6.5,1,-3,25.3,17.9,-9.4,5.1,28.6,-13.2,7.2",
                  "Made-up Mesa, Upper|CO|USA|2013,39.5,-104.75,-7,1650,33.4,15.9,-17.2,3.4,35.8,"
                  "-21.7,14.8",
                  "Made-up Valle||CHL|2013,-33.5,-70.625,-4,500,31.5,18.2,-1.2,1.1,34.1,-3.3,16.9",
                  "Made-up Nowhere||XXX|2013,1,1,0,1,31.0,25.0,20.1,1.0,33.0,18.0,5.0",
              }));
    EXPECT_EQ(table.Skipped,
              (std::vector<std::string>{
                  "station 'Made-up Creek' (WMO 72002): DB996 is 'N/A'; not imported",
                  "station 'Made-up Flats' (WMO 72003): DBR is ''; not imported",
                  "station 'Made-up Taiga' (WMO 24001): DBR is 'N_A'; not imported",
                  "station 'Made-up Tundra' (WMO 24002): WB_DB004 is '#VALUE!'; not imported",
              }));
}

TEST(DesignTable, TheOlderEditionAndItsWindows1252Names) {
    const TDesignTable table = ParseDesignTable(Fixture("table-2009.csv"));
    EXPECT_EQ(table.Edition, "2009");
    ASSERT_EQ(table.Places.size(), 2u);
    EXPECT_EQ(table.Places[0].City, "Made-up Sk\xE4r");
}

TEST(DesignTable, WhatIsNoSuchTableIsRefused) {
    const std::string good = Fixture("table-2013.csv");
    const size_t seventh = [&] {
        size_t at = 0;
        for (int i = 0; i < 6; ++i)
            at = good.find('\n', at) + 1;
        return at;
    }();
    std::string noWmo = good;
    noWmo.replace(noWmo.find("WMO#", seventh), 4, "WMO");
    std::string otherTitle = good;
    otherTitle.replace(0, 4, "Data");
    otherTitle.replace(otherTitle.find("2013"), 4, "2021");
    const std::pair<std::string, std::string> cases[] = {
        {noWmo, "the design-conditions table has no column 'WMO#' among the field names of its "
                "seventh row"},
        {otherTitle, "the design-conditions table's title 'Dataate Design Data 2021 ASHRAE "
                     "Handbook' names neither the 2009 nor the 2013 ASHRAE Handbook"},
        {good.substr(0, seventh), "the design-conditions table ends within its seven header rows"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ParseDesignTable(text);
            ADD_FAILURE() << message;
        } catch (const EWeatherFileError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    EXPECT_FALSE(IsDesignTable(good.substr(0, seventh)));
    EXPECT_FALSE(IsDesignTable("a,b\r\n1,2\r\n"));
    // Cut anywhere: a table or an error, never a crash.
    for (size_t n = 0; n < good.size(); n += 97) {
        try {
            ParseDesignTable(good.substr(0, n));
        } catch (const EWeatherFileError&) {
        }
    }
}

TEST(DesignTable, TheOneHeaderLayoutOf2021) {
    const std::string text = Fixture("table-2021.csv");
    ASSERT_TRUE(IsDesignTable(text));
    const TDesignTable table = ParseDesignTable(text, {}, TTableRead::Partial);
    EXPECT_EQ(table.Edition, "2021");
    std::vector<std::string> places;
    for (const auto& p : table.Places)
        places.push_back(Joined(p));
    EXPECT_EQ(places,
              (std::vector<std::string>{
                  "MADE-UP FJORD AP||Norway|2021,60.500,5.250,,,24.6,17.5,-7.6,,,,",
                  "MADE-UP BAY||Norway|2021,61.250,6.500,,,25.3,17.9,-9.4,,,,",
                  "MADE-UP MESA, UPPER|Colorado|United States|2021,39.500,-104.750,,,33.1,15.8,"
                  "-16.9,,,,",
                  "MADE-UP VALLE||Chile|2021,-33.500,-70.625,,,31.9,18.4,-1.0,,,,",
                  "MADE-UP GAP||Norway|2021,69.000,16.000,,,,,-12.0,,,,",
                  "MADE-UP SOUTH||Norway|2021,,16.000,,,18.0,14.0,-12.0,,,,",
              }));
    ASSERT_EQ(table.Origins.size(), table.Places.size());
    const TPlaceOrigin& fjord = table.Origins[0];
    EXPECT_EQ(fjord[ofStation], "010010");
    EXPECT_EQ(fjord[ofEdition], "2021");
    EXPECT_EQ(fjord[ofSource], "table");
    EXPECT_EQ(fjord[ofHeating990], "-5.9");
    EXPECT_EQ(fjord[ofCooling020], "21.4");
    EXPECT_EQ(fjord[ofCoolingWetBulb020], "16.0");
    EXPECT_EQ(fjord[ofHeatingWind], "");
    EXPECT_EQ(table.Origins[4][ofCooling004], "") << "N/A is no value";

    // Read for an import, which needs every value, the layout is refused naming what it lacks.
    try {
        ParseDesignTable(text);
        ADD_FAILURE();
    } catch (const EWeatherFileError& e) {
        EXPECT_EQ(e.Message(),
                  "the 2021 design-conditions table carries no time zone, elevation, wind speed, "
                  "maximum dry bulb, minimum dry bulb, dry-bulb range of a place: give it to "
                  "update together with a table or weather files that carry them");
    }
    // A header without a column the layout names is refused as the older layout's is.
    std::string noWetBulb = text;
    noWetBulb.replace(noWetBulb.find("Cooling MCWB 0.4%"), 12, "Cooling WB");
    try {
        ParseDesignTable(noWetBulb, {}, TTableRead::Partial);
        ADD_FAILURE();
    } catch (const EWeatherFileError& e) {
        EXPECT_EQ(e.Message(), "the design-conditions table has no column 'Cooling MCWB 0.4%' "
                               "among the field names of its first row");
    }
}

TEST(DesignTable, EachPercentileTakesItsOwnColumns) {
    const std::map<std::string, std::string> station = {
        {"Country", "FIN"},
        {"Station", "MADE-UP JARVI"},
        {"WMO#", "28670"},
        {"Lat", "65.37"},
        {"Long", "27.02"},
        {"Elev", "117"},
        {"TZ", "2"},
        {"Period", "86-99"},
        {"ColdestMonth", "1"},
        {"DB996", "-29.2"},
        {"DB990", "-26.7"},
        {"WS_DB996", "0.7"},
        {"WD_DB996", "30"},
        {"HottestMonth", "7"},
        {"DBR", "8.1"},
        {"DB004", "24.7"},
        {"WB_DB004", "16.8"},
        {"DB010", "22.8"},
        {"WB_DB010", "16.1"},
        {"DB020", "21"},
        {"WB_DB020", "15.1"},
        {"WS_DB004", "3.2"},
        {"WD_DB004", "200"},
        {"DBmin_mean", "-33.9"},
        {"DBmax_mean", "27.6"},
    };
    const std::string text = Table2013({station});
    struct Case {
        TPercentiles percentiles;
        std::string heating, coolingDry, coolingWet;
    };
    const Case cases[] = {
        {{"99.6", "0.4"}, "-29.2", "24.7", "16.8"},
        {{"99", "1"}, "-26.7", "22.8", "16.1"},
        {{"99.6", "2"}, "-29.2", "21", "15.1"},
        {{"99", "0.4"}, "-26.7", "24.7", "16.8"},
    };
    for (const Case& c : cases) {
        const TDesignTable table = ParseDesignTable(text, c.percentiles);
        ASSERT_EQ(table.Places.size(), 1u);
        const TWeatherPlace& p = table.Places[0];
        const std::string at = c.percentiles.Heating + "/" + c.percentiles.Cooling;
        EXPECT_EQ(p.Values[wvHeatingTemperature], c.heating) << at;
        EXPECT_EQ(p.Values[wvCoolingDryBulb], c.coolingDry) << at;
        EXPECT_EQ(p.Values[wvCoolingWetBulb], c.coolingWet) << at;
        EXPECT_EQ(p.Values[wvWindSpeed], "0.7") << at;
        const TPlaceOrigin& o = table.Origins[0];
        EXPECT_EQ(o[ofHeatingPercentile], c.percentiles.Heating);
        EXPECT_EQ(o[ofCoolingPercentile], c.percentiles.Cooling);
    }
    const TPlaceOrigin o = ParseDesignTable(text).Origins[0];
    const std::vector<std::pair<TOriginField, std::string>> fields = {
        {ofSource, "table"},
        {ofEdition, "2013"},
        {ofStation, "28670"},
        {ofPeriod, "86-99"},
        {ofColdestMonth, "1"},
        {ofHottestMonth, "7"},
        {ofHeatingWind, "0.7"},
        {ofHeatingWindDirection, "30"},
        {ofCoolingWind, "3.2"},
        {ofCoolingWindDirection, "200"},
        {ofHeating996, "-29.2"},
        {ofHeating990, "-26.7"},
        {ofCooling004, "24.7"},
        {ofCoolingWetBulb004, "16.8"},
        {ofCooling010, "22.8"},
        {ofCoolingWetBulb010, "16.1"},
        {ofCooling020, "21"},
        {ofCoolingWetBulb020, "15.1"},
        {ofTitle, "Climate Design Data 2013 ASHRAE Handbook"},
    };
    for (const auto& [field, value] : fields)
        EXPECT_EQ(o[field], value) << OriginFieldNames[field];

    // A station is left out only for a value missing at the percentiles asked for.
    std::map<std::string, std::string> noDB996 = station;
    noDB996["DB996"] = "N/A";
    const std::string gap = Table2013({noDB996});
    EXPECT_EQ(ParseDesignTable(gap).Places.size(), 0u);
    EXPECT_EQ(ParseDesignTable(gap, {"99", "0.4"}).Places.size(), 1u);
    EXPECT_EQ(ParseDesignTable(gap, {"99.6", "1"}).Skipped,
              (std::vector<std::string>{
                  "station 'MADE-UP JARVI' (WMO 28670): DB996 is 'N/A'; not imported"}));
}

} // namespace
