// Importing places computed from the hours of weather files: the values in the source line, the
// origin written beside it, several files of one station, and the files that are refused.
#include "actions/WeatherImport.h"

#include "HourlyFixture.h"
#include "TempHome.h"
#include "data/HourlyRecords.h"
#include "data/HoursDesign.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace norvanta;
using namespace norvanta::test;

namespace {

// One region with one sub-region, both numbered 1, the numbers that Settings asks for and that the
// tests look up in the origin table.
const std::string kIndex = "[+All]\r\nNorway=1\r\n[Norway]\r\nAll=1\r\n";

// A warm and a cold season, a daily swing of 6 K, humid air and some rain.
TFixtureValues Seasons(const TFixtureHour& h) {
    TFixtureValues v;
    // For 14 July at hour 24 this makes 18 + 0 + 6 = 24.0, for 1 January at hour 1 it makes -6 + 1
    // + 0 = -5.0. Over the year the dry bulb stays between -6 and 30, which later checks lean on.
    const double season = h.Month >= 5 && h.Month <= 9 ? 18 : -6;
    const double dry = season + (h.Day % 7) + 6.0 * (h.Hour - 1) / 23;
    v.DryBulb = Decimal(dry, 1);
    // Keeping the dew point 4 K under the dry bulb means it cannot rise above it in any hour.
    v.DewPoint = Decimal(dry - 4, 1);
    v.WindSpeed = Decimal(2 + (h.Hour % 5), 1);
    v.Precipitation = "0.1";
    return v;
}

// The station number decides which files belong together: two calls with the default number
// describe one station, another number makes a place of its own.
std::string Year(int year, const std::string& wmo = "123450") {
    return EpwHeader(wmo, "120") + EpwRecords(year, 1, Seasons);
}

// Splits at commas without regard to quotes. A comma at the very end adds no empty field, as
// getline then finds nothing more to read.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f);
    return fields;
}

// Sets up a program folder with an index and an empty source file but no origin file, so whatever
// the tests find in the last two was put there by the import.
class HoursImport : public ::testing::Test {
protected:
    TempHome FHome;
    // Built from FHome, which therefore has to be declared before it.
    std::string FFolder = FHome.Path("Quorvane/Norvanta") + "/";

    void SetUp() override {
        FHome.Write("Quorvane/Norvanta/Regions.idx", kIndex);
        FHome.Write("Quorvane/Norvanta/Norvanta.csv", "");
    }
    // Returns the full path, with which the import begins its notes and errors about the file.
    std::string File(const std::string& name, const std::string& bytes) {
        FHome.Write("weather/" + name, bytes);
        return FHome.Path("weather/" + name);
    }
    TImportSettings Settings(THoursUse use = THoursUse::Always) {
        TImportSettings s;
        s.ProgramFolder = FFolder;
        s.Region = "1";
        s.SubRegion = "1";
        s.FromHours = use;
        return s;
    }
    // Returns "" when the import goes through, so expecting a message also proves that it threw.
    // An exception of another type is not caught here and fails the test.
    std::string Failure(const TImportSettings& settings, const std::vector<std::string>& files) {
        try {
            ImportWeatherFiles(settings, files);
        } catch (const EWeatherImportError& e) {
            return e.Message();
        }
        return "";
    }
    std::string Source() const { return TempHome::Read(FFolder + "Norvanta.csv"); }
    // Parsed afresh from the disk, so the tests see what was really written and not what the
    // result object says.
    TOriginTable Origins() const {
        return TOriginTable::Parse(TempHome::Read(FFolder + "Norvanta.origin"), "Norvanta.origin");
    }
};

TEST_F(HoursImport, PlaceTakesTheValuesComputedFromItsHours) {
    const std::string text = Year(2001);
    const std::string path = File("testville.epw", text);
    const TImportResult result = ImportWeatherFiles(Settings(), {path});
    ASSERT_EQ(result.Lines.size(), 1u);

    THourlyRecords records;
    ReadEpwHours(text, records);
    // The expected values come from the same calculation the import relies on. The test therefore
    // checks that they reach the right fields, not that the calculation is right. 120 and 50 are
    // also the figures expected in fields 6 and 3 of the line.
    const THoursDesign d = DesignFromHours(records, 120, 50);
    const std::vector<std::string> f = Fields(result.Lines[0]);
    ASSERT_EQ(f.size(), 14u);
    EXPECT_EQ(f[2], "Testville");
    EXPECT_EQ(f[3], "50.00");
    EXPECT_EQ(f[6], "120");
    // In the order of the line's last seven fields, 7 to 13 counted from 0.
    const double expected[] = {d.Cooling,    d.CoolingWetBulb, d.Heating, d.HeatingWind,
                               d.MaxDryBulb, d.MinDryBulb,     d.Range};
    // The tolerance leaves room for values rounded to one decimal. The message counts fields from
    // 1, hence 8 + i.
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_NEAR(std::stod(f[7 + i]), expected[i], 0.05) << "field " << 8 + i;
    EXPECT_EQ(Source(), result.Lines[0] + "\r\n");

    ASSERT_EQ(result.Notes.size(), 1u);
    // rfind from position 0 tests whether the note starts with this text; what follows is left
    // open. 8,760 hours are 365 days of 24.
    EXPECT_EQ(result.Notes[0].rfind(path + ": computed from 8,760 hours (1 year); such values lie "
                                           "within about 1 K of the handbook's",
                                    0),
              0u)
        << result.Notes[0];

    const TOriginTable origins = Origins();
    const TPlaceOrigin* origin = origins.Find(1, 1, "Testville");
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ((*origin)[ofSource], "hours");
    // Equal zones alone would also hold if both were empty, so the next line rules that out.
    EXPECT_EQ((*origin)[ofClimateZone], d.ClimateZone);
    EXPECT_FALSE(d.ClimateZone.empty());
    EXPECT_EQ(HoursOriginText(*origin),
              "computed from the hours of testville.epw (1 year, 8760 hours)");
    // The origin carries the place's source line word for word, without the line break.
    EXPECT_EQ(origin->Line, result.Lines[0]);
}

// The two years are 2001 with 8760 hours and the leap year 2004 with 8784, together the 17544 of
// the origin text.
TEST_F(HoursImport, FilesOfOneStationMakeOnePlaceOfAllTheirHours) {
    const std::string a = File("a.epw", Year(2001)), b = File("b.epw", Year(2004));
    const std::string other = File("other.epw", [] {
        // Number and name both change, so this file cannot be joined to the other two. The 9 is
        // the length of Testville.
        std::string t = Year(2001, "999990");
        t.replace(t.find("Testville"), 9, "Otherby");
        return t;
    }());
    // The stranger stands between the two files of one station, so joining must not depend on
    // their being neighbours.
    const TImportResult result = ImportWeatherFiles(Settings(), {a, other, b});
    ASSERT_EQ(result.Lines.size(), 2u);
    const TOriginTable origins = Origins();
    const TPlaceOrigin* joined = origins.Find(1, 1, "Testville");
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(HoursOriginText(*joined),
              "computed from the hours of a.epw, b.epw (2 years, 17544 hours)");
    const TPlaceOrigin* alone = origins.Find(1, 1, "Otherby");
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ((*alone)[ofYears], "1");
    // Files joined into one place are not counted as duplicates.
    EXPECT_EQ(result.Duplicates, 0);
    // The station's place stands where its first file does.
    EXPECT_EQ(Fields(result.Lines[0])[2], "Testville");
    EXPECT_EQ(Fields(result.Lines[1])[2], "Otherby");
}

TEST_F(HoursImport, OneFileGivenTwiceCountsItsHoursOnce) {
    const std::string a = File("a.epw", Year(2001));
    TImportSettings settings = Settings();
    settings.DryRun = true;
    const TImportResult result = ImportWeatherFiles(settings, {a, a});
    ASSERT_EQ(result.Lines.size(), 1u);
    ASSERT_EQ(result.Origins.size(), 1u);
    // Taken from the result instead of the disk, because this is a dry run.
    EXPECT_EQ(result.Origins[0][ofYears], "1");
}

TEST_F(HoursImport, FileWithoutDesignConditionsIsRefusedWithTheWayOut) {
    const std::string path = File("testville.epw", Year(2001));
    EXPECT_EQ(Failure(Settings(THoursUse::Never), {path}),
              path + ": no design conditions (DESIGN CONDITIONS field 1 is 0)\n"
                     "--from-hours computes them from the hourly records of such files");
    EXPECT_EQ(Source(), "");
}

TEST_F(HoursImport, HoursThatCannotBeUsedAddNothing) {
    std::string garbage = Year(2001);
    garbage.replace(garbage.find("2001,1,1,4,60,"), 14, "2001,1,1,4,6x,");
    const std::string dayGone = [] {
        std::string t = Year(2001);
        const size_t at = t.find("2001,3,14,1,");
        t.erase(at, t.find("2001,3,15,1,") - at);
        return t;
    }();
    struct {
        const char* Name;
        std::string Text, Message;
    } const cases[] = {
        {"garbage",
         [&] {
             std::string t = garbage;
             t.replace(t.find("2001,1,1,5,60,A7"), 30, "2001,1,1,5,60,A7,warm,x,y,z,a");
             return t;
         }(),
         "line 13: the dry bulb (field 7) is no number: 'warm'"},
        {"a day missing", dayGone, "line 1737: no hours from 3/14 01:00 to before 3/15 01:00"},
        {"half a year", Year(2001).substr(0, Year(2001).find("2001,7,1,1,")),
         "the hours end at 6/30 24:00 (line 4352); design values need whole years to 12/31 "
         "24:00"},
    };
    // Given ahead of the bad file in each case. The empty source file afterwards shows that one
    // bad file holds back the places of the good ones too.
    const std::string good = File("good.epw", [] {
        std::string t = Year(2001, "555550");
        t.replace(t.find("Testville"), 9, "Goodby");
        return t;
    }());
    for (const auto& c : cases) {
        const std::string path = File("bad.epw", c.Text);
        EXPECT_EQ(Failure(Settings(), {good, path}), path + ": " + c.Message) << c.Name;
        EXPECT_EQ(Source(), "") << c.Name;
        EXPECT_FALSE(std::ifstream(FFolder + "Norvanta.origin").good()) << c.Name;
    }
}

TEST_F(HoursImport, FilesWithDesignConditionsKeepThemUnlessAllAreComputed) {
    // Read as binary so that the line taken from it keeps its bytes, the line break included.
    std::ifstream in(std::string(NORVANTA_FIXTURES) + "/weather/oslo-2009.epw", std::ios::binary);
    const std::string oslo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string design = oslo.substr(oslo.find("DESIGN CONDITIONS"));
    std::string handbook = Year(2001);
    // Swaps the empty entry, 21 characters with its line break, for the one full line from the
    // Oslo file. The result has design conditions and a year of hours as well.
    handbook.replace(handbook.find("DESIGN CONDITIONS,0\r\n"), 21,
                     design.substr(0, design.find('\n') + 1));
    const std::string withConditions = File("handbook.epw", handbook);
    const std::string without = File("computed.epw", [] {
        std::string t = Year(2001, "777770");
        t.replace(t.find("Testville"), 9, "Computedby");
        return t;
    }());

    // Only the file without design conditions is computed; --zone adds the other's zone.
    TImportSettings settings = Settings(THoursUse::WhereLacking);
    settings.Zone = true;
    const TImportResult result = ImportWeatherFiles(settings, {withConditions, without});
    ASSERT_EQ(result.Lines.size(), 2u);
    // The made-up hours do not go below -6, so -19.8 can only come from the design conditions
    // line.
    EXPECT_EQ(Fields(result.Lines[0])[9], "-19.8"); // the handbook's heating value
    const TOriginTable origins = Origins();
    const TPlaceOrigin* kept = origins.Find(1, 1, "Testville");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ((*kept)[ofSource], "epw");
    // Both files hold the same hours, so the zone worked out for the one must equal that of the
    // other, although only one has its design values computed.
    EXPECT_EQ((*kept)[ofClimateZone], origins.Find(1, 1, "Computedby")->Fields[ofClimateZone]);
    EXPECT_EQ((*origins.Find(1, 1, "Computedby"))[ofSource], "hours");
    EXPECT_EQ(FilesForHours({withConditions, without}), std::vector<std::string>{without});
}

// The design conditions are enough for the place itself. Hours that cannot be read cost it only
// the climate zone, and the import succeeds with a note.
TEST_F(HoursImport, ZoneOfAFileWithoutHoursIsLeftOutWithANote) {
    const std::string oslo = std::string(NORVANTA_FIXTURES) + "/weather/oslo-2009.epw";
    TImportSettings settings = Settings(THoursUse::Never);
    settings.Zone = true;
    const TImportResult result = ImportWeatherFiles(settings, {oslo});
    ASSERT_EQ(result.Lines.size(), 1u);
    // Compares the whole list, so a second note would fail the test.
    EXPECT_EQ(result.Notes, TStrings{oslo + ": line 9: a record of 6 fields; an hourly record has "
                                            "35; no climate zone recorded"});
    ASSERT_EQ(result.Origins.size(), 1u);
    EXPECT_EQ(result.Origins[0][ofClimateZone], "");
}

TEST_F(HoursImport, OnlyWeatherFilesWithHours) {
    const std::string ddy = std::string(NORVANTA_FIXTURES) + "/weather/tromso.ddy";
    EXPECT_EQ(Failure(Settings(), {ddy}),
              ddy + ": holds no hourly records; --from-hours reads .epw files");
}

} // namespace
