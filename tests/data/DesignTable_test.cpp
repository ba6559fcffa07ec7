// The yearly design-conditions tables of the 2009 and 2013 handbooks, from small excerpts written
// in their layout: stations read by the field names of the seventh header row, stations with a
// missing or damaged value left out with a note, and tables that are not such tables refused.
#include "data/DesignTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace norvanta;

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

} // namespace
