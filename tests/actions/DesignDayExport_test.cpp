// The export of design days: what the record gives, what the origin adds (months, winds, other
// percentiles), refusals that name the reason, and places kept in their order when runs of them
// are made into text on several threads.
#include "actions/DesignDayExport.h"

#include <gtest/gtest.h>

#include <string>

using namespace norvanta;

namespace {

// The base place of these tests. Its numbers and key are repeated in the expected texts, -19.8 as
// the heating line, 4.6 as the heating wind and (3,1) in the refusals, so a change here must be
// made there too.
TLocationRecord Oslo() {
    TLocationRecord r;
    r.RegionNumber = 3;
    r.SubRegionNumber = 1;
    r.PlaceName = "Oslo";
    r.Latitude = 59.91f;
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

// Matches Oslo() by region, sub-region and name. It sets no heating percentile, and the "own
// heating" case below relies on the record's -19.8 then counting as the 99.6 % value.
TPlaceOrigin OsloOrigin() {
    TPlaceOrigin o;
    o.Region = 3;
    o.SubRegion = 1;
    o.Name = "OSLO"; // the key ignores case
    o[ofSource] = "epw";
    o[ofFile] = "NOR_Oslo.Fornebu.014880_IWEC.epw";
    o[ofEdition] = "2009";
    o[ofStation] = "014880";
    o[ofColdestMonth] = "2";
    o[ofHottestMonth] = "8";
    o[ofHeatingWindDirection] = "20";
    o[ofCoolingWind] = "3.9";
    o[ofCoolingWindDirection] = "250";
    o[ofHeating990] = "-16.9";
    o[ofCooling010] = "24.8";
    o[ofCoolingWetBulb010] = "17.4";
    return o;
}

// Goes through the text form, written and parsed again, so these tests also depend on that round
// trip. An empty list gives a table of the header line alone, which the "no origin" case uses.
TOriginTable Origins(const std::vector<TPlaceOrigin>& origins) {
    std::string text = OriginHeaderLine();
    for (const TPlaceOrigin& o : origins)
        AppendOriginLine(text, o);
    return TOriginTable::Parse(text, "Norvanta.origin");
}

struct TExport {
    std::string Text;
    size_t Exported;
    std::vector<std::string> Refused;
};

TExport Export(const std::vector<TLocationRecord>& records, const TOriginTable& origins,
               TPercentiles percentiles = {}) {
    // Declared before the exporter because the callback appends to it by reference and so needs it
    // to outlive the exporter.
    TExport result;
    TDesignDayExporter exporter(origins, percentiles,
                                [&](std::string_view text) { result.Text += text; });
    for (const TLocationRecord& r : records)
        exporter.Add(r);
    // Comes before the count and refusals are read, so that they describe the whole export.
    exporter.Finish();
    result.Exported = exporter.Exported();
    result.Refused = exporter.Refused();
    return result;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(DesignDayExport, TheOriginGivesMonthsWindsStationAndSource) {
    const TExport done = Export({Oslo()}, Origins({OsloOrigin()}));
    ASSERT_EQ(done.Exported, 1u);
    const std::string& t = done.Text;
    EXPECT_TRUE(Has(t, "! Oslo: station WMO 014880, source NOR_Oslo.Fornebu.014880_IWEC.epw "
                       "(2009 edition)\n"))
        << t;
    // The spaces are part of the match: the label starts in the same column whatever the length of
    // the value. A substring search shows that the line exists, not which design day it belongs
    // to.
    EXPECT_TRUE(Has(t, "  2,                        !- Month\n"));
    EXPECT_TRUE(Has(t, "  8,                        !- Month\n"));
    EXPECT_TRUE(Has(t, "  20,                       !- Wind Direction {deg}\n"));
    EXPECT_TRUE(Has(t, "  3.9,                      !- Wind Speed {m/s}\n"));
    EXPECT_TRUE(Has(t, "  250,                      !- Wind Direction {deg}\n"));
    // The heating wind is the place's own.
    EXPECT_TRUE(Has(t, "  4.6,                      !- Wind Speed {m/s}\n"));
    EXPECT_FALSE(Has(t, "not known"));
}

TEST(DesignDayExport, PercentilesComeFromTheRecordOrTheOriginOrAreRefused) {
    // Here the record's own -19.8 is the 99 % value. The origin's 99 % field is emptied, so the 99
    // % case can only pass by using the record, while 99.6 % has to come from the origin as -22.1.
    TPlaceOrigin ownIs99 = OsloOrigin();
    ownIs99[ofHeatingPercentile] = "99.0";
    ownIs99[ofHeating996] = "-22.1";
    ownIs99[ofHeating990] = "";
    // Keeps its cooling dry bulb of 24.8, so the cooling 1 % refusal is caused by the wet bulb
    // "n/a" alone.
    TPlaceOrigin bare = OsloOrigin();
    bare[ofHeating990] = "";
    bare[ofCoolingWetBulb010] = "n/a";
    struct TCase {
        const char* What;
        std::vector<TPlaceOrigin> Origins;
        TPercentiles Percentiles;
        const char* Expected; // a line of the text, or the refusal
    } cases[] = {
        {"own heating",
         {OsloOrigin()},
         {"99.6", "0.4"},
         "  -19.8,                    !- Maximum Dry-Bulb Temperature {C}\n"},
        {"heating 99 from the origin",
         {OsloOrigin()},
         {"99", "0.4"},
         "  -16.9,                    !- Maximum Dry-Bulb Temperature {C}\n"},
        {"cooling 1 from the origin",
         {OsloOrigin()},
         {"99.6", "1"},
         "  17.4,                     !- Wetbulb or DewPoint at Maximum Dry-Bulb {C}\n"},
        {"the record is the 99 % value",
         {ownIs99},
         {"99", "0.4"},
         "  -19.8,                    !- Maximum Dry-Bulb Temperature {C}\n"},
        {"99.6 % then comes from the origin",
         {ownIs99},
         {"99.6", "0.4"},
         "  -22.1,                    !- Maximum Dry-Bulb Temperature {C}\n"},
        {"no origin",
         {},
         {"99", "0.4"},
         "Oslo (3,1): no heating 99 % value: the place has no known origin to take it from"},
        {"the origin lacks it",
         {bare},
         {"99", "0.4"},
         "Oslo (3,1): no heating 99 % value: its source NOR_Oslo.Fornebu.014880_IWEC.epw does "
         "not carry it"},
        {"a wet bulb that is no number",
         {bare},
         {"99.6", "1"},
         "Oslo (3,1): no cooling 1 % values: its source NOR_Oslo.Fornebu.014880_IWEC.epw does "
         "not carry it"},
    };
    for (const TCase& c : cases) {
        const TExport done = Export({Oslo()}, Origins(c.Origins), c.Percentiles);
        // The outcome picks the branch, yet a wrong outcome still fails: a refusal never equals an
        // expected line, and exported text does not hold an expected reason.
        if (done.Refused.empty()) {
            EXPECT_EQ(done.Exported, 1u) << c.What;
            EXPECT_TRUE(Has(done.Text, c.Expected)) << c.What << "\n" << done.Text;
        } else {
            EXPECT_EQ(done.Exported, 0u) << c.What;
            EXPECT_EQ(done.Refused, std::vector<std::string>{c.Expected}) << c.What;
            // A lone refused place leaves no text at all, not even the heading that opens a filled
            // export.
            EXPECT_EQ(done.Text, "") << c.What;
        }
    }
}

// More places than one run holds, some refused on the way: every other place once, in order.
TEST(DesignDayExport, PlacesKeepTheirOrderAcrossRunsAndThreads) {
    std::vector<TLocationRecord> records;
    std::vector<TPlaceOrigin> origins;
    for (int i = 0; i < 20000; ++i) {
        TLocationRecord r = Oslo();
        r.PlaceName = "P" + std::to_string(i);
        // Name and sub-region both follow i, which gives each place a key of its own.
        r.SubRegionNumber = i;
        records.push_back(r);
        // Places with i % 7 == 3 get no origin. The export below asks for heating 99 %, which the
        // record alone cannot give, so these 2857 are refused and 17143 remain.
        if (i % 7 != 3) {
            TPlaceOrigin o = OsloOrigin();
            o.Name = r.PlaceName;
            o.SubRegion = i;
            origins.push_back(o);
        }
    }
    const TExport done = Export(records, Origins(origins), {"99", "0.4"});
    // Each place must be either exported or refused, so none is dropped between runs.
    EXPECT_EQ(done.Exported + done.Refused.size(), records.size());
    std::vector<std::string> written, expected;
    // The text just before a place's name; the name then runs to the next comma, so
    // "Site:Location,\n  P0," yields "P0".
    const std::string location = "\nSite:Location,\n  ";
    for (size_t at = done.Text.find(location); at != std::string::npos;
         at = done.Text.find(location, at + 1)) {
        const size_t start = at + location.size();
        written.push_back(done.Text.substr(start, done.Text.find(',', start) - start));
    }
    for (int i = 0; i < 20000; ++i)
        if (i % 7 != 3)
            expected.push_back("P" + std::to_string(i));
    // Comparing whole lists catches a swapped, missing or repeated place, which the counts alone
    // could miss.
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written.size(), done.Exported);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the heading comes first.
    EXPECT_EQ(done.Text.rfind("! Design days of places", 0), 0u);
}

TEST(DesignDayExport, FileNamesHoldTheNameOfThePlace) {
    EXPECT_EQ(DesignDayFileName("Oslo"), "Oslo.ddy");
    // The name is program text, one byte F8 in Windows-1252, while the file name is UTF-8, where
    // the same letter takes the two bytes C3 B8.
    EXPECT_EQ(DesignDayFileName("Troms\xF8"), "Troms\xC3\xB8.ddy");
    // A slash would split the path, so it becomes a space; the line break at the end leaves
    // nothing behind.
    EXPECT_EQ(DesignDayFileName("A/B\n"), "A B.ddy");
    EXPECT_EQ(DesignDayFileName(".."), "Design days.ddy");
    EXPECT_EQ(DesignDayFileName(""), "Design days.ddy");
}

} // namespace
