// The weather-file parsers against small files written from the published format descriptions:
// one file per layout, and for each failure the good file with one fault put in.
#include "data/WeatherFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <span>

using namespace norvanta;

namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(NORVANTA_FIXTURES) + "/weather/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `text` with its first `from` replaced by `to`; fails the test when `from` is not there.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

std::string Joined(const TWeatherPlace& p) {
    std::string out = p.City + "|" + p.State + "|" + p.Country + "|" + p.Layout;
    for (const auto& v : p.Values)
        out += "," + v;
    return out;
}

struct TGoodCase {
    const char* File;
    const char* Expected;
};

struct TFaultCase {
    const char* Name;
    const char* File;
    const char* From; // replaced in the file ...
    const char* To;   // ... by this
    const char* Message;
};

// Each case's file, changed as it says, is refused with its message.
void ExpectEachFault(std::span<const TFaultCase> cases) {
    for (const auto& c : cases) {
        std::string text = Fixture(c.File);
        if (*c.From)
            text = Replaced(text, c.From, c.To);
        try {
            ParseWeatherFile(WeatherFileKind(c.File), text);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EWeatherFileError& e) {
            EXPECT_EQ(e.Message(), c.Message) << c.Name;
        }
    }
}

TEST(WeatherFile, EachLayoutGivesTheElevenValuesAsTheFileWritesThem) {
    const TGoodCase cases[] = {
        // Made-up files.
        {"oslo-2009.epw", "Oslo Fornebu|Akershus|NOR|2009,59.90,10.75,1.0,94.0,26.5,18.2,-19.8,"
                          "4.6,30.5,-24,9.5"},
        {"bergen-2013.epw",
         "Bergen Flesland|Hordaland|NOR|2013,60.29,5.22,1,50,26.5,18.2,-19.8,4.6,30.5,-24,9.5"},
        {"stavanger.stat", "Stavanger Sola||NOR|2009,58.87,5.63,+1.0,9,23.4,16.6,-8.7,5.3,26.9,"
                           "-11.5,6.9"},
        // The header lines of public files, one per edition and kind; south and west negative.
        {"santiago-2009.epw",
         "SANTIAGO|-|CHL|2009,-33.38,-70.78,-4.0,476.0,31.8,18,-1.1,0.9,34.5,-3.5,17.2"},
        {"toronto-2013.epw",
         "TORONTO INTL A|ON|CAN|2013,43.68,-79.63,-5.0,173.4,31.4,22.4,-18.1,4.8,33.9,-21.6,9.9"},
        {"denver-2017.epw", "Denver Centennial Golden Nr|CO|USA|2017,39.74,-105.18,-7.0,1829.0,"
                            "33,15.7,-18.8,3,36.1,-22.9,15.2"},
        {"munich-2021.epw", "Munich-Theresienwiese|BY|DEU|2021,48.16320,11.54290,1.0,520.0,29.5,"
                            "19.0,-11.9,1.8,33.1,-13.4,8.8"},
        // Older design-day files swap the labels of the extremes; the larger is the maximum.
        {"chicago-2009.ddy", "Chicago Ohare Intl Ap|IL|USA|ddy,41.98,-87.92,-6.00,201.00,33.3,"
                             "23.7,-20,4.9,35.9,-23.7,10.5"},
        {"gatwick-2021.ddy", "London-Gatwick.AP|ENG|GBR|ddy,51.15,-0.19,0.00,61.60,27.7,19.1,"
                             "-4.0,1.3,30.7,-7.0,13.6"},
        // The statistics name the place without its state and country; minutes with decimals
        // give more decimals.
        {"tokyo-2009.stat",
         "TOKYO HYAKURI||JPN|2009,36.17,140.42,+9.0,35,32.1,26,-6.9,1.1,34.1,-9.5,7.7"},
        {"denver-2017.stat", "Denver Centennial Golden Nr|CO|USA|2017,39.73,-105.17,-7.0,1829,"
                             "33,15.7,-18.8,3,36.1,-22.9,15.2"},
        {"halley-2021.stat", "Brunt.AWS-Halley.Research.Stn|GBR|ATA|2021,-75.6055,-26.2067,-3.0,"
                             "33,-0.1,-0.9,-45.5,2.8,1.5,-48.8,5.8"},
    };
    for (const auto& c : cases) {
        const std::string file = c.File;
        EXPECT_EQ(Joined(ParseWeatherFile(WeatherFileKind(file), Fixture(file))), c.Expected)
            << file;
    }
}

// The title names a candidate edition; the positions and values decide. Each edition's line
// labelled as every other edition (and with no year, or an unknown one) still reads as itself.
TEST(WeatherFile, EditionIsDecidedByStructureAndValuesNotTheTitleAlone) {
    struct TEdition {
        const char* File;
        const char* Title;
        const char* Values; // the seven design values, in source-line order
    };
    const TEdition editions[] = {
        {"santiago-2009.epw", "Climate Design Data 2009 ASHRAE Handbook",
         "31.8,18,-1.1,0.9,34.5,-3.5,17.2"},
        {"toronto-2013.epw", "Climate Design Data 2013 ASHRAE Handbook",
         "31.4,22.4,-18.1,4.8,33.9,-21.6,9.9"},
        {"denver-2017.epw",
         "2017 ASHRAE Handbook -- Fundamentals - Chapter 14 Climatic Design Information",
         "33,15.7,-18.8,3,36.1,-22.9,15.2"},
        {"munich-2021.epw",
         "2021 ASHRAE Handbook -- Fundamentals - Chapter 14 Climatic Design Information",
         "29.5,19.0,-11.9,1.8,33.1,-13.4,8.8"},
    };
    const char* otherTitles[] = {
        "Climate Design Data 2009 ASHRAE Handbook",
        "2013 ASHRAE Handbook of Fundamentals - Chapter 14 Climatic Design Information",
        "2017 ASHRAE Handbook -- Fundamentals - Chapter 14 Climatic Design Information",
        "2021 ASHRAE Handbook -- Fundamentals - Chapter 14 Climatic Design Information",
        "ASHRAE Handbook",
        "Climate Design Data 2005 ASHRAE Handbook",
        ""};
    for (const auto& e : editions)
        for (const char* title : otherTitles) {
            const std::string text = Replaced(Fixture(e.File), e.Title, title);
            TWeatherPlace place = ParseEpwHeader(text);
            std::string values;
            for (int v = wvCoolingDryBulb; v < wvCount; ++v)
                values += (values.empty() ? "" : ",") + place.Values[v];
            EXPECT_EQ(values, e.Values) << e.File << " as " << title;
        }
}

TEST(WeatherFile, ALineThatFitsNoEditionOrTwoIsRefusedNamingTheField) {
    const TFaultCase cases[] = {
        // 2009 labelled 2017 with its hours count damaged: neither reading fits.
        {"hours count not a count", "santiago-2009.epw", ",28,1149,Extremes", ",28,11.49,Extremes",
         "DESIGN CONDITIONS field 52 '11.49' is no hours count, which ends Cooling in the "
         "2009/2013 layout"},
        {"more hours than a year's 8-to-4 hours", "santiago-2009.epw", ",28,1149,Extremes",
         ",28,2929,Extremes",
         "DESIGN CONDITIONS field 52 '2929' is no hours count, which ends Cooling in the "
         "2009/2013 layout"},
        {"means in the wrong order", "munich-2021.epw", ",-13.4,33.1,", ",33.1,-13.4,",
         "DESIGN CONDITIONS field 58 (DBmin_mean) '33.1' is not below DESIGN CONDITIONS field 59 "
         "(DBmax_mean) '-13.4'"},
        {"wind shelter factor out of range", "munich-2021.epw", ",90,0.476,", ",90,4.76,",
         "DESIGN CONDITIONS field 20 '4.76' is no wind shelter factor, which the 2021 layout has "
         "there"},
        {"coincident wet bulb above its dry bulb", "toronto-2013.epw", ",31.4,22.4,", ",21.4,22.4,",
         "DESIGN CONDITIONS field 24 (WB_DB004) '22.4' is above its dry bulb DESIGN CONDITIONS "
         "field 23 '21.4'"},
        {"a temperature beyond the physical", "denver-2017.epw", ",15.2,33,", ",15.2,330,",
         "DESIGN CONDITIONS field 23 (DB004, cooling dry bulb) '330' lies outside -90 to 60"},
        {"extreme wet bulb below the coincident one", "denver-2017.epw", ",25.7,22.9,",
         ",25.7,12.9,",
         "DESIGN CONDITIONS field 52 (WBmax) '12.9' is below the coincident wet bulb DESIGN "
         "CONDITIONS field 24 '15.7'"},
        {"no year and no fit", "santiago-2009.epw", "Climate Design Data 2009 ASHRAE Handbook,,",
         "Design Data,,Heating,", ""},
    };
    for (const auto& c : cases) {
        try {
            ParseEpwHeader(Replaced(Fixture(c.File), c.From, c.To));
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EWeatherFileError& e) {
            if (*c.Message)
                EXPECT_EQ(e.Message(), c.Message) << c.Name;
            else
                EXPECT_NE(e.Message().find("fit no layout"), std::string::npos) << e.Message();
        }
    }
    // An hours count that reads as a wet bulb too, with means that fit both readings, and a
    // title that names neither: refused rather than guessed.
    const std::string ambiguous =
        "LOCATION,X,-,XXX,T,1,0,0,0,0\r\n"
        "DESIGN CONDITIONS,1,Handbook,,Heating,1,-5,0,0,0,0,0,0,0,0,0,0,0,2,0,"
        "Cooling,7,8,30,20,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,25,"
        "Extremes,0,0,0,21,30,35,0,0,0,0,0,0,0,0,0,0\r\n";
    try {
        ParseEpwHeader(ambiguous);
        ADD_FAILURE() << "ambiguous line read";
    } catch (const EWeatherFileError& e) {
        EXPECT_EQ(e.Message(), "the design conditions 'Handbook' read alike as the 2009/2013 and "
                               "the 2017 layout (DESIGN CONDITIONS field 52 '25' may be an hours "
                               "count or a wet bulb), and the title names neither");
    }
    // The same line under a title that names one of the two readings: the title decides.
    const std::pair<const char*, const char*> titled[] = {
        {"Climate Design Data 2009 ASHRAE Handbook", "2009: 30 to 35"},
        {"2017 ASHRAE Handbook -- Fundamentals", "2017: 21 to 30"},
    };
    for (const auto& [title, expected] : titled) {
        const TWeatherPlace p = ParseEpwHeader(Replaced(ambiguous, "Handbook", title));
        EXPECT_EQ(p.Layout + ": " + p.Values[wvMinDryBulb] + " to " + p.Values[wvMaxDryBulb],
                  expected);
    }
}

// Hemispheres, decimal minutes and elevations below the sea in a statistics file.
TEST(WeatherFile, StatisticsCoordinatesKeepTheirSignAndPrecision) {
    struct TCase {
        const char* From;
        const char* To;
        const char* Expected; // latitude, longitude, time zone, elevation
    };
    const TCase cases[] = {
        {"", "", "-75.6055,-26.2067,-3.0,33"},
        {"{S 75\xC2\xB0 36.33'} {W 26\xC2\xB0 12.40'}", "{N 75\xC2\xB0 36'} {E 26\xC2\xB0 12'}",
         "75.60,26.20,-3.0,33"},
        {"{S 75\xC2\xB0 36.33'} {W 26\xC2\xB0 12.40'}", "{s 0\xC2\xB0 30'} {w 0\xC2\xB0 6'}",
         "-0.50,-0.10,-3.0,33"},
        {"33 m above sea level", "28 m below sea level", "-75.6055,-26.2067,-3.0,-28"},
        {"33 m above sea level", "-28m below sea level", "-75.6055,-26.2067,-3.0,-28"},
    };
    for (const auto& c : cases) {
        std::string text = Fixture("halley-2021.stat");
        if (*c.From)
            text = Replaced(text, c.From, c.To);
        const TWeatherPlace p = ParseStat(text);
        EXPECT_EQ(p.Values[wvLatitude] + "," + p.Values[wvLongitude] + "," + p.Values[wvTimeZone] +
                      "," + p.Values[wvAltitude],
                  c.Expected)
            << c.To;
    }
}

// The place name of a design-day file: CITY_STATE_COUNTRY, CITY_COUNTRY, a city with "_" in it.
TEST(WeatherFile, DesignDayNamesSplitIntoCityStateAndCountry) {
    const std::pair<const char*, const char*> cases[] = {
        {"Chicago Ohare Intl Ap_IL_USA", "Chicago Ohare Intl Ap|IL|USA"},
        {"TOKYO HYAKURI_JPN", "TOKYO HYAKURI||JPN"},
        {"Sao_Paulo_SP_BRA", "Sao Paulo|SP|BRA"},
        {"Nowhere", "Nowhere||"},
    };
    for (const auto& [name, expected] : cases) {
        const TWeatherPlace p =
            ParseDdy(Replaced(Fixture("chicago-2009.ddy"), "Chicago Ohare Intl Ap_IL_USA", name));
        EXPECT_EQ(p.City + "|" + p.State + "|" + p.Country, expected);
    }
}

// A .stat or .ddy file names its place CITY STATE COUNTRY in one text, where state and country
// may have several words and the city underscores. The station's .epw beside it tells which parts
// they are; without one, the country is found by its English name or ISO code at the end.
TEST(WeatherFile, StatAndDesignDayNamesSplitByTheCompanionOrTheCountryAtTheEnd) {
    struct TCase {
        const char* File;
        const char* Name;
        const char* Companion; // city|state|country of the .epw beside; empty for none
        const char* Expected;
    } cases[] = {
        {"stavanger.stat", "Christchurch Canterbury New Zealand", "Christchurch|Canterbury|NZL",
         "Christchurch|Canterbury|NZL"},
        {"stavanger.stat", "Cairo Intl Airport Al Qahirah EGY", "Cairo Intl Airport|Al Qahirah|EGY",
         "Cairo Intl Airport|Al Qahirah|EGY"},
        {"stavanger.stat", "TOKYO HYAKURI - JPN", "TOKYO HYAKURI|-|JPN", "TOKYO HYAKURI|-|JPN"},
        {"chicago-2009.ddy", "HAVANA/JOSE_MARTI_CUB", "HAVANA/JOSE_MARTI|-|CUB",
         "HAVANA/JOSE_MARTI|-|CUB"},
        {"chicago-2009.ddy", "Chicago Ohare Intl Ap_IL_USA", "Chicago Ohare Intl Ap|IL|USA",
         "Chicago Ohare Intl Ap|IL|USA"},
        // The city as the companion writes it, an underscore or a blank.
        {"chicago-2009.ddy", "Sao_Paulo_SP_BRA", "Sao_Paulo|SP|BRA", "Sao_Paulo|SP|BRA"},
        {"stavanger.stat", "Sao Paulo SP BRA", "Sao_Paulo|SP|BRA", "Sao_Paulo|SP|BRA"},
        // A companion that names the country by its code, the file by its English name.
        {"stavanger.stat", "Reykjavik - Iceland", "Reykjavik||ISL", "Reykjavik||ISL"},
        // Without a companion: the country by its name or code, the longest that fits.
        {"stavanger.stat", "Christchurch Canterbury New Zealand", "",
         "Christchurch|Canterbury|New Zealand"},
        {"stavanger.stat", "Port Moresby - Papua New Guinea", "", "Port Moresby||Papua New Guinea"},
        {"stavanger.stat", "Nelson Bay NSW AU", "", "Nelson Bay|NSW|AU"},
        {"stavanger.stat", "Stavanger Sola - NOR", "", "Stavanger Sola||NOR"},
        {"stavanger.stat", "Oslo NOR", "", "Oslo||NOR"},
        {"stavanger.stat", "Some Place", "", "Some Place||"},
        {"stavanger.stat", "Some Place Xx Yyy", "", "Some Place|Xx|Yyy"},
        {"chicago-2009.ddy", "Sao_Paulo_SP_BRA", "", "Sao Paulo|SP|BRA"},
        {"chicago-2009.ddy", "Wellington_New_Zealand", "", "Wellington||New_Zealand"},
    };
    for (const TCase& c : cases) {
        const std::string file = c.File;
        const std::string from =
            file == "stavanger.stat" ? "Stavanger Sola - NOR" : "Chicago Ohare Intl Ap_IL_USA";
        const std::string text = Replaced(Fixture(file), from, c.Name);
        TWeatherPlace companion;
        if (*c.Companion) {
            const std::string parts = c.Companion;
            const size_t first = parts.find('|'), second = parts.find('|', first + 1);
            companion.City = parts.substr(0, first);
            companion.State = parts.substr(first + 1, second - first - 1);
            companion.Country = parts.substr(second + 1);
        }
        const TWeatherPlace p =
            ParseWeatherFile(WeatherFileKind(file), text, *c.Companion ? &companion : nullptr);
        EXPECT_EQ(p.City + "|" + p.State + "|" + p.Country, c.Expected) << c.Name;
    }
}

TEST(WeatherFile, KindByExtension) {
    EXPECT_EQ(WeatherFileKind("a/b/OSLO.EPW"), TWeatherFileKind::Epw);
    EXPECT_EQ(WeatherFileKind("x.ddy"), TWeatherFileKind::Ddy);
    EXPECT_EQ(WeatherFileKind("x.Stat"), TWeatherFileKind::Stat);
    for (const char* name : {"x.csv", "epw", "dir.epw/file", "x.epw.gz"})
        EXPECT_THROW(WeatherFileKind(name), EWeatherFileError) << name;
}

TEST(WeatherFile, EpwHeaderEndsAfterDataPeriodsAndNeedsNoHourlyRows) {
    const std::string epw = Fixture("oslo-2009.epw");
    const size_t end = EpwHeaderEnd(epw);
    ASSERT_GT(end, 0u);
    EXPECT_EQ(epw.substr(end), "this,hourly,row,is,never,read\r\n");
    EXPECT_EQ(EpwHeaderEnd(epw.substr(0, end - 1)), 0u); // the DATA PERIODS line not complete
    // Only the header is handed over: the parser needs nothing after it.
    EXPECT_EQ(ParseEpwHeader(epw.substr(0, end)).City, "Oslo Fornebu");
    // A DESIGN CONDITIONS line among the hourly rows is not a header line.
    std::string late = Replaced(epw, "DESIGN CONDITIONS", "DESIGN NOTES");
    late += "DESIGN CONDITIONS,1,Climate Design Data 2009 ASHRAE Handbook\r\n";
    EXPECT_THROW(ParseEpwHeader(late), EWeatherFileError);
}

// A value no place can have, and a LOCATION line whose fields a comma too many has shifted, are
// refused naming the field, in every kind of file.
TEST(WeatherFile, ValuesOutsideTheirRangeAreRefusedNamingTheField) {
    const TFaultCase cases[] = {
        {"a comma too many", "oslo-2009.epw", "Test Data,014880,59.90,10.75",
         "Test Data,01,4880,59.90,10.75",
         "LOCATION has 11 fields where it has 10: a comma too many shifts every field after it"},
        {"latitude of 1e30", "oslo-2009.epw", ",59.90,", ",1e30,",
         "LOCATION field 6 (latitude) '1e30' lies outside -90 to 90"},
        {"latitude past the pole", "oslo-2009.epw", ",59.90,", ",-90.01,",
         "LOCATION field 6 (latitude) '-90.01' lies outside -90 to 90"},
        {"longitude past the date line", "oslo-2009.epw", ",10.75,", ",180.5,",
         "LOCATION field 7 (longitude) '180.5' lies outside -180 to 180"},
        {"time zone in no quarter hour", "oslo-2009.epw", ",1.0,94.0", ",12.28,94.0",
         "LOCATION field 8 (time zone) '12.28' is not a multiple of 0.25"},
        {"time zone past 14 hours", "oslo-2009.epw", ",1.0,94.0", ",14.25,94.0",
         "LOCATION field 8 (time zone) '14.25' lies outside -14 to 14"},
        {"elevation below the Dead Sea", "oslo-2009.epw", ",94.0\r\n", ",-501\r\n",
         "LOCATION field 9 (elevation) '-501' lies outside -500 to 9000"},
        {"design-day latitude", "chicago-2009.ddy", "41.98,", "141.98,",
         "Site:Location 'Chicago Ohare Intl Ap_IL_USA Design_Conditions' field 2 (latitude) "
         "'141.98' lies outside -90 to 90"},
        {"design-day wind", "chicago-2009.ddy", "4.9,", "75.1,",
         "SizingPeriod:DesignDay 'Chicago Ohare Intl Ap Ann Htg 99.6% Condns DB' field 16 (Wind "
         "Speed) '75.1' lies outside 0 to 75"},
        {"design-day extreme", "gatwick-2021.ddy", "Max Drybulb=30.7C", "Max Drybulb=70.1C",
         "the comment's Max Drybulb= '70.1' lies outside -90 to 70"},
        {"statistics latitude", "stavanger.stat", "{N 58", "{N 158",
         "the latitude {...} '158.87' lies outside -90 to 90"},
        {"statistics time zone", "stavanger.stat", "{GMT +1.0 Hours}", "{GMT +15.0 Hours}",
         "time zone {GMT ...} '+15.0' lies outside -14 to 14"},
        {"statistics elevation", "stavanger.stat", "--     9m above", "--  9001m above",
         "Elevation '9001' lies outside -500 to 9000"},
    };
    ExpectEachFault(cases);
    // The bounds themselves are values, and a trailing comma adds no field.
    const std::string bounds =
        Replaced(Fixture("oslo-2009.epw"), ",59.90,10.75,1.0,94.0\r\n", ",-90,180,-14,9000,\r\n");
    const TWeatherPlace place = ParseEpwHeader(bounds);
    EXPECT_EQ(place.Values[wvLatitude] + " " + place.Values[wvLongitude] + " " +
                  place.Values[wvTimeZone] + " " + place.Values[wvAltitude],
              "-90 180 -14 9000");
}

TEST(WeatherFile, EveryFaultIsNamed) {
    const TFaultCase cases[] = {
        {"no design conditions", "oslo-2009.epw", "DESIGN CONDITIONS,1,", "DESIGN CONDITIONS,0,",
         "no design conditions (DESIGN CONDITIONS field 1 is 0)"},
        {"no design conditions line", "oslo-2009.epw", "DESIGN CONDITIONS", "DESIGN NOTES",
         "no DESIGN CONDITIONS line among the header lines"},
        {"no location line", "oslo-2009.epw", "LOCATION", "PLACE",
         "no LOCATION line among the header lines"},
        {"count of conditions not a number", "oslo-2009.epw", "CONDITIONS,1,", "CONDITIONS,one,",
         "DESIGN CONDITIONS field 1 (number of design conditions) is not a number: 'one'"},
        {"count of conditions missing", "oslo-2009.epw", "DESIGN CONDITIONS,1,Climate",
         "DESIGN CONDITIONS\r\nCOMMENTS 0,Climate",
         "DESIGN CONDITIONS is truncated: field 1 (number of design conditions) is missing"},
        {"two sets", "oslo-2009.epw", "CONDITIONS,1,", "CONDITIONS,2,",
         "DESIGN CONDITIONS holds 2 sets of design conditions; one is read"},
        {"truncated design line", "oslo-2009.epw",
         ",7.9,22.3,-24,30.5,3.9,1.9,-26.8,31.9,-29.1,"
         "33.0,-31.3,34.1,-34.2,35.5",
         "", "DESIGN CONDITIONS field 56 is missing: the 2009/2013 layout has 70 fields"},
        // The 2017 layout has 70 fields too; only its last, empty one may be left out.
        {"truncated 2017 line", "denver-2017.epw", ",-32.8,39.2,", "",
         "DESIGN CONDITIONS field 67 is missing: the 2017 layout has 70 fields"},
        {"truncated before the source", "oslo-2009.epw", "DESIGN CONDITIONS,1,Climate",
         "DESIGN CONDITIONS,1\r\nCOMMENTS 0,Climate",
         "DESIGN CONDITIONS is truncated: field 2 (source) is missing"},
        {"non-numeric cooling dry bulb", "oslo-2009.epw", ",26.5,", ",2x.5,",
         "DESIGN CONDITIONS field 23 (DB004, cooling dry bulb) is not a number: '2x.5'"},
        {"comma decimal", "oslo-2009.epw", ",4.6,", ",4;6,",
         "DESIGN CONDITIONS field 18 (WS_DB996, wind speed) is not a number: '4;6'"},
        {"empty extreme", "oslo-2009.epw", ",30.5,", ",,",
         "DESIGN CONDITIONS field 59 (DBmax_mean, maximum dry bulb) is empty"},
        {"beyond a float", "oslo-2009.epw", ",9.5,", ",9e99,",
         "DESIGN CONDITIONS field 22 (DBR, dry-bulb range) is out of range: '9e99'"},
        {"more fields than the title's edition", "layout-2021.epw", "", "",
         "73 fields where the 2021 layout has 70"},
        {"known source text, more fields", "oslo-2009.epw", ",35.5\r\n", ",35.5,1,2,3\r\n",
         "73 fields where the 2009/2013 layout has 70"},
        {"group keyword moved", "bergen-2013.epw", ",Cooling,", ",Summer,",
         "DESIGN CONDITIONS field 20 is 'Summer' where the 2009/2013 layout has 'Cooling'"},
        {"truncated location", "oslo-2009.epw", ",1.0,94.0\r\n", ",1.0\r\n",
         "LOCATION is truncated: field 9 (elevation) is missing"},
        {"latitude not a number", "oslo-2009.epw", ",59.90,", ",59°54',",
         "LOCATION field 6 (latitude) is not a number: '59\xC2\xB0"
         "54''"},
        {"no city", "oslo-2009.epw", "LOCATION,Oslo Fornebu,", "LOCATION, ,",
         "LOCATION field 1 (city) is empty"},
        {"design-day file without extremes", "tromso.ddy", "", "",
         "does not carry every value of a place; it lacks: maximum dry bulb, minimum dry bulb"},
        {"design-day file without its heating day", "tromso.ddy", "Ann Htg 99.6% Condns DB",
         "Ann Htg 99% Condns DB",
         "does not carry every value of a place; it lacks: heating dry bulb, wind speed, maximum "
         "dry bulb, minimum dry bulb"},
        {"design-day file with a bad number", "tromso.ddy", "22.6,", "22.6.1,",
         "SizingPeriod:DesignDay 'Tromso Langnes Ann Clg .4% Condns DB=>MWB' field 5 (Maximum "
         "Dry-Bulb Temperature) is not a number: '22.6.1'"},
        {"statistics without extremes", "stavanger.stat", "\tExtremes\t", "\tExtremities\t",
         "does not carry every value of a place; it lacks: maximum dry bulb, minimum dry bulb"},
        {"statistics with a row cut short", "stavanger.stat", "\t-19.0\t31.8", "",
         "Extremes column 15 is missing: the 2009/2013 layout has 70 fields"},
        {"statistics naming no source", "stavanger.stat", "Displaying Design Conditions from",
         "Displaying design data of",
         "the design conditions name no source (\"Design Conditions from ...\"), so their layout "
         "is unknown"},
        {"statistics with a bad number", "stavanger.stat", "\t-11.5\t", "\t--11.5\t",
         "Extremes column 5 (DBmin_mean, minimum dry bulb) is not a number: '--11.5'"},
        {"statistics without location", "stavanger.stat", " Location -- ",
         " Place: ", "does not carry every value of a place; it lacks: place name"},
    };
    ExpectEachFault(cases);
}

TEST(WeatherFile, AnyBytesGiveAPlaceOrAnErrorNeverACrash) {
    // Every prefix of each fixture: a file cut short anywhere.
    for (const char* name : {"oslo-2009.epw", "munich-2021.epw", "chicago-2009.ddy", "tromso.ddy",
                             "stavanger.stat", "halley-2021.stat"}) {
        const std::string text = Fixture(name);
        for (size_t n = 0; n < text.size(); n += 7) {
            try {
                ParseWeatherFile(WeatherFileKind(name), text.substr(0, n));
            } catch (const EWeatherFileError&) {
            }
        }
    }
}

} // namespace
