// The weather-file parsers against small files written from the published format descriptions:
// one file per layout, and for each failure the good file with one fault put in.
#include "data/WeatherFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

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

TEST(WeatherFile, EachLayoutGivesTheElevenValuesAsTheFileWritesThem) {
    const TGoodCase cases[] = {
        {"oslo-2009.epw", "Oslo Fornebu|Akershus|NOR|2009,59.90,10.75,1.0,94.0,26.5,18.2,-19.8,"
                          "4.6,30.5,-24,9.5"},
        {"bergen-2013.epw",
         "Bergen Flesland|Hordaland|NOR|2013,60.29,5.22,1,50,26.5,18.2,-19.8,4.6,30.5,-24,9.5"},
        // Degrees and minutes become decimal degrees; below sea level would be negative.
        {"stavanger.stat", "Stavanger Sola NOR|||2009,58.87,5.63,+1.0,9,23.4,16.6,-8.7,5.3,26.9,"
                           "-11.5,6.9"},
    };
    for (const auto& c : cases) {
        const std::string file = c.File;
        EXPECT_EQ(Joined(ParseWeatherFile(WeatherFileKind(file), Fixture(file))), c.Expected)
            << file;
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

struct TFaultCase {
    const char* Name;
    const char* File;
    const char* From; // replaced in the file ...
    const char* To;   // ... by this
    const char* Message;
};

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
         "", "DESIGN CONDITIONS is truncated: field 56 (WS050) is missing"},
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
        {"unknown layout", "layout-2021.epw", "", "",
         "unknown design conditions layout '2021 ASHRAE Handbook -- Fundamentals - Chapter 14 "
         "Climatic Design Information' (the 2009 and 2013 ASHRAE Handbook layouts are read)"},
        {"older handbook", "oslo-2009.epw", "2009 ASHRAE", "2005 ASHRAE",
         "unknown design conditions layout 'Climate Design Data 2005 ASHRAE Handbook' (the 2009 "
         "and 2013 ASHRAE Handbook layouts are read)"},
        {"known source text, more fields", "oslo-2009.epw", ",35.5\r\n", ",35.5,1,2,3\r\n",
         "unknown design conditions layout 'Climate Design Data 2009 ASHRAE Handbook' (the 2009 "
         "and 2013 ASHRAE Handbook layouts are read): 73 fields where the 2009 layout has 70"},
        {"group keyword moved", "bergen-2013.epw", ",Cooling,", ",Summer,",
         "unknown design conditions layout 'Climate Design Data 2013 ASHRAE Handbook' (the 2009 "
         "and 2013 ASHRAE Handbook layouts are read): field 20 is 'Summer' where the 2013 layout "
         "has 'Cooling'"},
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
        {"statistics of another handbook", "stavanger.stat", "2009 ASHRAE", "2021 ASHRAE",
         "unknown design conditions layout 'Climate Design Data 2021 ASHRAE Handbook' (the 2009 "
         "and 2013 ASHRAE Handbook layouts are read)"},
        {"statistics naming no source", "stavanger.stat", "Displaying Design Conditions from",
         "Displaying design data of",
         "the design conditions name no source (\"Design Conditions from ...\"), so their layout "
         "is unknown"},
        {"statistics with a bad number", "stavanger.stat", "\t-11.5\t", "\t--11.5\t",
         "Extremes DBmin_mean is not a number: '--11.5'"},
        {"statistics without location", "stavanger.stat", " Location -- ",
         " Place: ", "does not carry every value of a place; it lacks: place name"},
    };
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

TEST(WeatherFile, AnyBytesGiveAPlaceOrAnErrorNeverACrash) {
    // Every prefix of each fixture: a file cut short anywhere.
    for (const char* name : {"oslo-2009.epw", "tromso.ddy", "stavanger.stat"}) {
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
