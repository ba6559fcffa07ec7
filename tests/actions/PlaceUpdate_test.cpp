// Bringing a program folder's places up to date from newer sources: which place each station is
// found for, what changes and what stays, new stations, percentiles, and what is written.
#include "actions/PlaceUpdate.h"

#include "DesignTables.h"
#include "FolderSnapshot.h"
#include "HourlyFixture.h"
#include "TempHome.h"
#include "actions/OriginReport.h"
#include "actions/WeatherImport.h"
#include "data/HourlyRecords.h"
#include "data/HoursDesign.h"
#include "data/OriginFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace norvanta;
using norvanta::test::Table2013;
using norvanta::test::Table2021;
using norvanta::test::TStationValues;
namespace fs = std::filesystem;

namespace {

// Gives Norway region 3 and Sweden region 4, each with a sub-region All numbered 1. A source line
// that starts with "3,1," is therefore a place in Norway's All. The expected lines and the origins
// in these tests rest on those numbers.
const std::string kIndex = "[+All]\r\nNorway=3\r\nSweden=4\r\n[Norway]\r\nAll=1\r\n"
                           "[Sweden]\r\nAll=1\r\n";

// A station of the 2021 layout: name, number, where, and its heating, cooling dry and wet bulb.
TStationValues Station2021(std::string name, std::string wmo, std::string lat, std::string lon,
                           std::string heating = "-10.0", std::string dry = "25.0",
                           std::string wet = "17.0", std::string country = "Norway") {
    // The 99 %, 1 % and 2 % values are fixed so that the percentile test can tell which column was
    // read: 23.5 and 16.5 mean 1 %, 22.0 and 16.0 mean 2 %. The row has no time zone, elevation,
    // wind or dry-bulb range, so on its own it can update a place but not make one.
    return {{"Country", country},
            {"State/Province", "N/A"},
            {"Station", name},
            {"WMO", wmo},
            {"Latitude", lat},
            {"Longitude", lon},
            {"Heating DB 99.6%", heating},
            {"Heating DB 99%", "-7.5"},
            {"Cooling DB 0.4%", dry},
            {"Cooling MCWB 0.4%", wet},
            {"Cooling DB 1%", "23.5"},
            {"Cooling MCWB 1%", "16.5"},
            {"Cooling DB 2%", "22.0"},
            {"Cooling MCWB 2%", "16.0"}};
}

// A station of the 2013 layout that carries every value.
TStationValues Station2013(std::string name, std::string wmo, std::string heating = "-12.5",
                           std::string country = "NOR") {
    // Every station made here lies at 61.5, 7.25 and has the same values, apart from the heating a
    // caller may pass, so tests tell the stations apart by name and number. The number is passed
    // without a leading zero, 10010 against 010010 in the 2021 rows, which makes the matching
    // prove that both forms mean one station.
    return {
        {"Country", country},  {"Station", name},    {"WMO#", wmo},        {"Lat", "61.5"},
        {"Long", "7.25"},      {"Elev", "40"},       {"TZ", "1"},          {"Period", "86-10"},
        {"DB996", heating},    {"DB990", "-9.5"},    {"DB004", "24.5"},    {"WB_DB004", "16.8"},
        {"DB010", "23.1"},     {"WB_DB010", "16.2"}, {"DB020", "21.8"},    {"WB_DB020", "15.5"},
        {"WS_DB996", "5.5"},   {"DBR", "7.5"},       {"DBmax_mean", "29"}, {"DBmin_mean", "-16"},
        {"ColdestMonth", "1"}, {"HottestMonth", "7"}};
}

// GoogleTest builds a new fixture for each test, so each starts in its own temporary home. The
// cases looped over inside one test share that home, and must reset the source and the origin file
// themselves.
class PlaceUpdate : public ::testing::Test {
protected:
    TempHome FHome;
    // Initialised from FHome, so it has to stay declared after it. The closing slash matters
    // because file names are appended directly, as in FFolder + "Norvanta.csv".
    std::string FFolder = FHome.Path("Quorvane/Norvanta") + "/";

    void SetUp() override { FHome.Write("Quorvane/Norvanta/Regions.idx", kIndex); }
    void Source(const std::string& bytes) { FHome.Write("Quorvane/Norvanta/Norvanta.csv", bytes); }
    std::string Source() const { return TempHome::Read(FFolder + "Norvanta.csv"); }
    // Writes an input file under the home but outside the program folder, so adding one does not
    // disturb a snapshot of that folder. The full path is returned because the messages under test
    // begin with it.
    std::string Table(const std::string& name, const std::string& text) {
        FHome.Write(name, text);
        return FHome.Path(name);
    }
    // Runs one update and, unless apply is true, only a dry run. An empty heating or cooling means
    // that no percentile was asked for, which leaves the choice to the place's origin.
    TUpdateResult Update(std::vector<std::string> sources, bool apply = false,
                         std::string heating = "", std::string cooling = "",
                         bool fromHours = false) {
        TUpdateSettings settings;
        settings.FromHours = fromHours;
        settings.ProgramFolder = FFolder;
        settings.Sources = std::move(sources);
        settings.Apply = apply;
        settings.Heating = std::move(heating);
        settings.Cooling = std::move(cooling);
        // Stations of no state go to the sub-region "All", which every region here has.
        settings.AddRegions = true;
        return UpdatePlaces(settings);
    }
    // An origin file of these origins, for the places of the source.
    void Origins(const std::vector<TPlaceOrigin>& origins) {
        // The table is formatted against the source as it stands at this moment, so a test must
        // call Source(bytes) before Origins. The file is written anew with just the origins given;
        // those of an earlier call do not carry over.
        TOriginTable table;
        for (const TPlaceOrigin& o : origins)
            table.Set(o);
        FHome.Write("Quorvane/Norvanta/Norvanta.origin", table.Format(Source()));
    }
    // Looks in Norway, region 3, alone. The result is a pointer obtained from the table, so
    // callers keep the parsed table in a local variable for as long as they use it.
    const TPlaceOrigin* OriginOf(const TOriginTable& table, const std::string& name,
                                 int32_t subRegion = 1) {
        return table.Find(3, subRegion, name);
    }
};

// Describes a place in region 3, sub-region 1 that came from the 2013 table at 99.6 % heating.
// Callers with a place elsewhere overwrite Region or SubRegion afterwards, because an origin is
// looked up by region, sub-region and name together.
TPlaceOrigin StationOrigin(std::string name, std::string station, std::string cooling = "0.4") {
    TPlaceOrigin o;
    o.Region = 3;
    o.SubRegion = 1;
    o.Name = std::move(name);
    o[ofSource] = "table";
    o[ofFile] = "design-2013.csv";
    o[ofEdition] = "2013";
    o[ofStation] = std::move(station);
    o[ofHeatingPercentile] = "99.6";
    o[ofCoolingPercentile] = std::move(cooling);
    return o;
}

TEST_F(PlaceUpdate, EachStationFindsItsPlaceByNumberNameOrDistance) {
    struct Case {
        const char* what;
        std::string place;   // the place's line
        std::string station; // its origin's station; empty: no origin
        TStationValues row;
        bool found;
    };
    // In source order: time zone 1, elevation 40, cooling dry bulb 24.0, cooling wet bulb 16.0,
    // heating -11.0, wind 5.0, highest 28.0, lowest -15.0 and range 7.0. The three in the middle
    // differ from Station2021's defaults, so a match shows up as a change.
    const std::string values = ",1,40,24.0,16.0,-11.0,5.0,28.0,-15.0,7.0";
    const std::vector<Case> cases = {
        {"by its origin's station number, whatever its name", "3,1,Fjord,60.5,5.25" + values,
         "10010", Station2021("FJORD AIRPORT", "010010", "60.500N", "5.250E"), true},
        {"by name in its region, case ignored", "3,1,Bay,61.25,6.5" + values, "",
         Station2021("BAY", "010020", "61.250N", "6.500E"), true},
        {"by name, accents folded", "3,1,Sk\xE5r,59.0,10.0" + values, "",
         Station2021("SKAR", "010021", "10.000S", "20.000E"), true},
        {"by name set apart by its number", "3,1,Twin 28670,65.0,27.0" + values, "",
         Station2021("TWIN", "028670", "65.000N", "27.000E"), true},
        {"within 3 km, its name fitting", "3,1,Harbour,61.0,7.0" + values, "",
         Station2021("HARBOUR EAST", "010030", "61.010N", "7.010E"), true},
        {"within 3 km but another name", "3,1,Harbour,61.0,7.0" + values, "",
         Station2021("QUAY", "010031", "61.005N", "7.000E"), false},
        {"its name fitting but 4.4 km away, in another region", "3,1,Harbour,61.0,7.0" + values, "",
         Station2021("HARBOUR", "010032", "61.040N", "7.000E", "-10.0", "25.0", "17.0", "Sweden"),
         false},
        {"a place of another known station is not taken by name", "3,1,Bay,61.25,6.5" + values,
         "10099", Station2021("BAY", "010020", "61.250N", "6.500E"), false},
        {"by name in its region, another region's place is not it", "4,1,Bay,59.0,18.0" + values,
         "", Station2021("BAY", "010020", "61.250N", "6.500E"), false},
    };
    // Each case has one place and one station, so the counts can only be 1 or 0. The origin file
    // is deleted first because the home is shared: a station number left from the case before
    // could decide the match in a case meant to have none.
    for (const Case& c : cases) {
        Source(c.place + "\r\n");
        ::unlink((FFolder + "Norvanta.origin").c_str());
        if (!c.station.empty()) {
            TPlaceOrigin o = StationOrigin("", c.station);
            // Region and name are cut from the line by position, which holds only while region and
            // sub-region have one digit each. In "3,1,Fjord,60.5" the name starts at index 4 and
            // the next comma is at 9, giving five characters, "Fjord".
            o.Region = std::stoi(c.place.substr(0, 1));
            o.Name = c.place.substr(4, c.place.find(',', 4) - 4);
            Origins({o});
        }
        const TUpdateResult result = Update({Table("t.csv", Table2021({c.row}))}, true);
        EXPECT_EQ(result.Updated, c.found ? 1 : 0) << c.what;
        EXPECT_EQ(result.NotInSources, c.found ? 0 : 1) << c.what;
        // The +5 keeps the text through ",1,40" and drops everything after it, so the place's own
        // name, coordinates, time zone and elevation are expected back unchanged. For Fjord that
        // gives "3,1,Fjord,60.5,5.25,1,40" followed by 25.0,17.0,-10.0 and the four old values.
        // The accent case relies on this too: its station lies at 10 S, 20 E, yet the place must
        // not move.
        const std::string expected = c.found ? c.place.substr(0, c.place.find(",1,40,") + 5) +
                                                   ",25.0,17.0,-10.0,5.0,28.0,-15.0,7.0\r\n"
                                             : c.place + "\r\n";
        EXPECT_EQ(Source(), expected) << c.what;
        // A station the 2021 table alone holds lacks values of a place: never added.
        EXPECT_EQ(result.Added, 0) << c.what;
        // A station that finds no place is a candidate for a new one, and is reported here because
        // its values are incomplete. One that finds its place is not reported, although it lacks
        // the same values, since the place already has them.
        EXPECT_EQ(result.Lacking.size(), c.found ? 0u : 1u) << c.what;
    }
}

// From an import of the 2013 layout to the 2021 table: only the values the newer table carries
// change, and only where it holds the station; a second run changes nothing; the origin follows.
// The hook before the write decides: a stop there writes nothing, whatever was staged; going on
// writes the set. It is called only by an update that writes.
TEST_F(PlaceUpdate, TheHookBeforeTheWriteCanStopIt) {
    Source("");
    TImportSettings import{FFolder, "", "All", false};
    ImportWeatherFiles(import,
                       {Table("design-2013.csv", Table2013({Station2013("FJORD", "10010")}))});
    const std::string table2021 = Table(
        "design-2021.csv",
        Table2021({Station2021("FJORD", "010010", "60.500N", "5.250E", "-11.9", "25.3", "17.1")}));
    const TFolderSnapshot before = SnapshotFolder(FFolder);
    const std::string source = Source();
    // The stopped run has to come first. It leaves the folder as it was, so the second run still
    // has a change to write; the other way round, the values would already be up to date and the
    // hook's comparison with the old source would fail.
    for (const bool goOn : {false, true}) {
        TUpdateSettings settings;
        settings.ProgramFolder = FFolder;
        settings.Sources = {table2021};
        settings.Apply = true;
        int calls = 0;
        settings.BeforeCommit = [&] {
            ++calls;
            // Checked in both rounds, so even the update that goes on to write must call the hook
            // while the old source is still in place.
            EXPECT_EQ(Source(), source) << "the set is staged, not yet written";
            return goOn;
        };
        if (!goOn) {
            // A refusal by the hook reaches the caller as its own exception type and not as a
            // result with Written false. The snapshot then shows that nothing staged was left
            // behind in the folder.
            EXPECT_THROW(UpdatePlaces(settings), EUpdateStopped);
            EXPECT_EQ(SnapshotFolder(FFolder), before);
        } else {
            EXPECT_TRUE(UpdatePlaces(settings).Written);
            EXPECT_NE(Source().find("-11.9"), std::string::npos) << Source();
        }
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(PlaceUpdate, FromOneEditionToTheNext) {
    Source("");
    TImportSettings import{FFolder, "", "All", false};
    ImportWeatherFiles(import,
                       {Table("design-2013.csv",
                              Table2013({Station2013("FJORD", "10010"), Station2013("BAY", "10020"),
                                         Station2013("ONLY IN 2013", "10040")}))});
    const std::string before = Source();
    // The first row matches by number although its name and coordinates differ from the imported
    // place, which stays FJORD at its old position. NEW matches nothing and cannot be added, as
    // this layout lacks six of the values a place needs.
    const std::string table2021 = Table(
        "design-2021.csv",
        Table2021({Station2021("FJORD AP", "010010", "60.500N", "5.250E", "-11.9", "25.3", "17.1"),
                   // The same values as 2013's: found, unchanged.
                   Station2021("BAY", "010020", "61.500N", "7.250E", "-12.5", "24.5", "16.8"),
                   Station2021("NEW", "010050", "61.000N", "8.000E")}));
    const TFolderSnapshot untouched = SnapshotFolder(FFolder);
    const TUpdateResult dry = Update({table2021});
    EXPECT_EQ(SnapshotFolder(FFolder), untouched) << "a dry run writes nothing";
    // The bytes E2 86 92 are the UTF-8 right arrow. Changes are listed in the order of the source
    // line, cooling before heating, and under the place's name FJORD, not the table's FJORD AP.
    EXPECT_EQ(dry.Changes, "~ 3,1,FJORD: cooling-dry-bulb 24.5 \xE2\x86\x92 25.3, "
                           "cooling-wet-bulb 16.8 \xE2\x86\x92 17.1, heating -12.5 \xE2\x86\x92 "
                           "-11.9\n");
    // The three imported places are each counted once: FJORD updated, BAY unchanged, ONLY IN 2013
    // not in the sources. NEW is in none of these counts and appears under Lacking.
    EXPECT_EQ(dry.Updated, 1);
    EXPECT_EQ(dry.Unchanged, 1);
    EXPECT_EQ(dry.NotInSources, 1);
    EXPECT_EQ(dry.Added, 0);
    EXPECT_EQ(dry.Lacking,
              TStrings{table2021 + ": station 'NEW' (WMO 010050): lacks time zone, elevation, "
                                   "wind speed, maximum dry bulb, minimum dry bulb, dry-bulb "
                                   "range; give a weather file or table that carries them"});

    const TUpdateResult applied = Update({table2021}, true);
    EXPECT_TRUE(applied.Written);
    EXPECT_EQ(applied.Changes, dry.Changes);
    std::string expected = before;
    // All three places hold the same 15 characters "24.5,16.8,-12.5", and find returns the first
    // of them, so this edit relies on FJORD being the first line. If the text were absent, replace
    // would throw and the test would fail here.
    expected.replace(expected.find("24.5,16.8,-12.5"), 15, "25.3,17.1,-11.9");
    EXPECT_EQ(Source(), expected) << "only heating, cooling dry and wet bulb of FJORD change";
    // The copy holds the source as it was before the update, byte for byte; the origin file gets a
    // copy beside it as well.
    EXPECT_EQ(TempHome::Read(FFolder + "Norvanta.csv.before-update"), before);
    EXPECT_TRUE(fs::exists(FFolder + "Norvanta.origin.before-update"));

    const TOriginTable origins =
        TOriginTable::Parse(TempHome::Read(FFolder + "Norvanta.origin"), "o");
    const TPlaceOrigin* fjord = OriginOf(origins, "FJORD");
    ASSERT_NE(fjord, nullptr);
    EXPECT_EQ((*fjord)[ofFile], "design-2021.csv");
    EXPECT_EQ((*fjord)[ofEdition], "2021");
    EXPECT_EQ((*fjord)[ofStation], "010010");
    EXPECT_EQ((*fjord)[ofColdestMonth], "1") << "what the newer source lacks is kept";
    // The origin names one main source, so values that remain from an earlier one are listed here
    // with their table and edition. Without this, a wind speed from 2013 would seem to come from
    // the 2021 table.
    EXPECT_EQ((*fjord)[ofOtherValues],
              "wind speed, maximum dry bulb, minimum dry bulb, dry-bulb range: table "
              "design-2013.csv (2013)");
    // BAY is in the 2021 table too, but none of its values changed, so its origin goes on naming
    // the edition they were taken from.
    EXPECT_EQ((*OriginOf(origins, "BAY"))[ofEdition], "2013");
    EXPECT_EQ((*OriginOf(origins, "ONLY IN 2013"))[ofEdition], "2013");

    // The same update again changes nothing and writes nothing.
    const TFolderSnapshot updated = SnapshotFolder(FFolder);
    const TUpdateResult again = Update({table2021}, true);
    EXPECT_EQ(again.Updated, 0);
    EXPECT_EQ(again.Unchanged, 2);
    // Asking to apply is not enough for a write: with no change to make, Written stays false and
    // the folder, origin file included, is left untouched.
    EXPECT_FALSE(again.Written);
    EXPECT_EQ(SnapshotFolder(FFolder), updated);

    // origin names the 2021 table for the updated place, the 2013 one for the others, and sees
    // a hand edit.
    bool found = false;
    // A place can be asked for by bare name or as region, sub-region and name; case does not
    // matter in either form, as "fjord" here and "3,1,bay" further down show.
    std::string report = OriginReport(FFolder, {"fjord", "3,1,BAY"}, found);
    EXPECT_TRUE(found);
    EXPECT_NE(report.find("3,1,FJORD\n  source: table design-2021.csv\n  edition: 2021\n"
                          "  station: 010010\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("3,1,BAY\n  source: table design-2013.csv\n  edition: 2013 (Climate "
                          "Design Data 2013 ASHRAE Handbook)\n  station: 10020\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("edited by hand since"), std::string::npos);
    std::string edited = Source();
    // Swaps 12 characters for 12, moving BAY's latitude from 61.5 to 61.6 without touching the
    // origin file. The report must notice that the line no longer agrees with its origin.
    edited.replace(edited.find("3,1,BAY,61.5"), 12, "3,1,BAY,61.6");
    Source(edited);
    report = OriginReport(FFolder, {"3,1,bay"}, found);
    EXPECT_NE(report.find("  edited by hand since\n"), std::string::npos) << report;
    report = OriginReport(FFolder, {"nowhere"}, found);
    // The flag is still true from the calls before, so this also checks that the report sets it to
    // false for an unknown place.
    EXPECT_FALSE(found);
    EXPECT_EQ(report, "nowhere: no such place\n");
}

// Stations of two sources joined by number carry every value: a new one is added, named apart
// from a place of the same name that is another station.
TEST_F(PlaceUpdate, NewStationsFromTwoSourcesJoinedByNumber) {
    // A station without a state is filed in sub-region 0, where the other TWIN stands.
    Source("3,0,TWIN,65.0,27.0,2,117,24.0,16.0,-29.0,0.7,27.0,-31.0,8.0\r\n");
    // This origin is what keeps the two apart. It says that the existing TWIN is station 28660, so
    // the tables' 28670 may not take it by name and has to become a place of its own. The
    // sub-region is set to 0 to agree with the source line, otherwise the origin would belong to
    // no place there.
    TPlaceOrigin twin28660 = StationOrigin("TWIN", "28660");
    twin28660.SubRegion = 0;
    Origins({twin28660});
    const std::string newer = Table(
        "design-2021.csv",
        Table2021({Station2021("TWIN", "028670", "65.370N", "27.020E", "-28.2", "24.3", "16.4"),
                   Station2021("ALONE", "010060", "61.000N", "8.000E")}));
    const std::string older =
        Table("design-2013.csv", Table2013({Station2013("TWIN", "28670", "-29.2")}));
    // The older table is passed first and the newer values still win, so coming first in the list
    // gives a source no precedence.
    const TUpdateResult result = Update({older, newer}, true);
    EXPECT_EQ(result.Added, 1);
    EXPECT_EQ(result.NotInSources, 1);
    // The new line mixes both tables: position, 24.3, 16.4 and -28.2 come from 2021, while time
    // zone 1, elevation 40, wind 5.5, 29, -16 and 7.5 come from 2013. The number is added to the
    // name without its leading zero, and the existing TWIN is unchanged.
    EXPECT_EQ(Source(), "3,0,TWIN,65.0,27.0,2,117,24.0,16.0,-29.0,0.7,27.0,-31.0,8.0\r\n"
                        "3,0,TWIN 28670,65.370,27.020,1,40,24.3,16.4,-28.2,5.5,29,-16,7.5\r\n");
    EXPECT_EQ(result.Changes,
              "+ 3,0,TWIN 28670,65.370,27.020,1,40,24.3,16.4,-28.2,5.5,29,-16,7.5\n");
    ASSERT_EQ(result.Lacking.size(), 1u);
    // rfind with position 0 tests for a prefix without searching the rest, so only the file,
    // station and number are pinned down, not the list of lacking values.
    EXPECT_EQ(result.Lacking[0].rfind(newer + ": station 'ALONE' (WMO 010060): lacks", 0), 0u);
    const TOriginTable origins =
        TOriginTable::Parse(TempHome::Read(FFolder + "Norvanta.origin"), "o");
    const TPlaceOrigin* twin = OriginOf(origins, "TWIN 28670", 0);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ((*twin)[ofEdition], "2021");
    // Time zone and elevation are listed here, unlike for an updated place, because a new place
    // has to take those from a source as well.
    EXPECT_EQ((*twin)[ofOtherValues], "time zone, elevation, wind speed, maximum dry bulb, "
                                      "minimum dry bulb, dry-bulb range: table design-2013.csv "
                                      "(2013)");
    EXPECT_EQ((*twin)[ofColdestMonth], "1");
    // Run again: the new place is found by its number and nothing changes.
    const TUpdateResult again = Update({older, newer});
    EXPECT_EQ(again.Added, 0);
    EXPECT_EQ(again.Updated, 0);
    EXPECT_EQ(again.Unchanged, 1);
}

// A place keeps the percentiles of its origin unless others are asked for; a source that does not
// carry them leaves its heating and cooling as they are, and says so.
TEST_F(PlaceUpdate, PercentilesOfThePlaceOrAskedFor) {
    const std::string line = "3,1,FJORD,60.5,5.25,1,12,20.0,15.0,-8.0,6.2,27.9,-11.8,6.5";
    const std::string table =
        Table("design-2021.csv", Table2021({Station2021("FJORD", "010010", "60.500N", "5.250E")}));
    struct Case {
        const char* what;
        std::string originCooling;    // the origin's cooling percentile
        std::string heating, cooling; // asked for
        std::string values;           // cooling dry, wet, heating afterwards
    };
    // The expected numbers point back to the columns of Station2021: 0.4 % gives 25.0 and 17.0, 1
    // % gives 23.5 and 16.5, 2 % gives 22.0 and 16.0; for heating, 99.6 % gives -10.0 and 99 %
    // gives -7.5.
    const Case cases[] = {
        {"the defaults for a place at the defaults", "0.4", "", "", "25.0,17.0,-10.0"},
        {"the place's own 1 %", "1", "", "", "23.5,16.5,-10.0"},
        {"asked for 0.4 % over the place's 1 %", "1", "", "0.4", "25.0,17.0,-10.0"},
        {"asked for 99 % and 2 %", "0.4", "99", "2", "22.0,16.0,-7.5"},
    };
    for (const Case& c : cases) {
        Source(line + "\r\n");
        Origins({StationOrigin("FJORD", "10010", c.originCooling)});
        Update({table}, true, c.heating, c.cooling);
        EXPECT_EQ(Source(), "3,1,FJORD,60.5,5.25,1,12," + c.values + ",6.2,27.9,-11.8,6.5\r\n")
            << c.what;
        const TOriginTable origins =
            TOriginTable::Parse(TempHome::Read(FFolder + "Norvanta.origin"), "o");
        const TPlaceOrigin* o = OriginOf(origins, "FJORD");
        ASSERT_NE(o, nullptr) << c.what;
        // A percentile asked for is also recorded in the origin, so it becomes the place's own and
        // a later update without one will keep to it.
        EXPECT_EQ((*o)[ofCoolingPercentile], c.cooling.empty() ? c.originCooling : c.cooling)
            << c.what;
    }
    // A .stat file carries 99.6 and 0.4 only: a place at 1 % keeps its values.
    Source("3,1,STAVANGER,58.88,5.63,1,9,20.0,15.0,-8.0,6.2,27.9,-11.8,6.5\r\n");
    Origins({StationOrigin("STAVANGER", "14150", "1")});
    const TUpdateResult result =
        Update({std::string(NORVANTA_FIXTURES) + "/weather/stavanger.stat"});
    // Has to be an ASSERT: calling back() on an empty vector is undefined, so the test must stop
    // here if there are no notes.
    ASSERT_FALSE(result.Notes.empty());
    EXPECT_EQ(result.Notes.back(),
              "1 place keeps its heating and cooling: the sources do not carry the percentiles "
              "of their origin (99.6 % heating, 1 % cooling); --heating and --cooling take the "
              "sources' own");
}

TEST_F(PlaceUpdate, SourcesThatCannotBeReadChangeNothing) {
    Source("3,1,FJORD,60.5,5.25,1,12,20.0,15.0,-8.0,6.2,27.9,-11.8,6.5\r\n");
    const TFolderSnapshot before = SnapshotFolder(FFolder);
    const std::string good =
        Table("design-2021.csv", Table2021({Station2021("FJORD", "010010", "60.500N", "5.250E")}));
    const std::string notATable = Table("other.csv", "a,b\r\n1,2\r\n");
    try {
        // The readable table comes first and would change FJORD, so the unchanged folder proves
        // that one bad source holds back the good ones too. Both faults are expected in one
        // message, a line each in the order given, which means reading goes on after the first
        // failure.
        Update({good, notATable, FHome.Path("missing.epw")}, true);
        ADD_FAILURE();
    } catch (const EUpdateError& e) {
        EXPECT_EQ(e.Message(), notATable +
                                   ": not a design-conditions table (its field names are not "
                                   "where a table has them)\n" +
                                   FHome.Path("missing.epw") + ": File not found");
    }
    EXPECT_EQ(SnapshotFolder(FFolder), before);
}

// A year of hours: a warm and a cold season `warmer` K above the first year's, a daily swing of
// 6 K, humid air.
std::string HoursYear(int year, double warmer, const std::string& wmo = "123450") {
    using namespace norvanta::test;
    return EpwHeader(wmo, "120") + EpwRecords(year, 1, [warmer](const TFixtureHour& h) {
               TFixtureValues v;
               const double season = h.Month >= 5 && h.Month <= 9 ? 18 : -6;
               // For 1 January, hour 1, with no added warmth: -6 + 0 + 1 + 0 = -5.0; at hour 24
               // the swing adds its full 6 K, giving 1.0. The factor 6.0 comes first so that the
               // division by 23 is done in floating point; with whole numbers alone the swing
               // would lose its fractions.
               const double dry = season + warmer + (h.Day % 7) + 6.0 * (h.Hour - 1) / 23;
               v.DryBulb = norvanta::test::Decimal(dry, 1);
               // Staying 4 K under the dry bulb keeps the dew point below it in every hour,
               // whatever warmth is added.
               v.DewPoint = norvanta::test::Decimal(dry - 4, 1);
               v.WindSpeed = norvanta::test::Decimal(2 + (h.Hour % 5), 1);
               return v;
           });
}

// Splits the first line alone and drops its line end. An empty field after a final comma would be
// lost, since getline yields nothing at the end of the text; the check for 14 fields would then
// fail.
std::vector<std::string> LineFields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line.substr(0, line.find_first_of("\r\n")));
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f);
    return fields;
}

// A place the database holds takes the values computed from the hours of its station's files,
// as the dry run shows them first, and keeps its origin as computed; a second run changes nothing.
TEST_F(PlaceUpdate, FromTheHoursOfItsStationsFiles) {
    const std::string kept = "50.00,10.00,1.0,120";
    const std::string old = ",30.0,20.0,-20.0,9.0,35.0,-25.0,12.0";
    struct Case {
        const char* what;
        std::string place;   // the place's name in the database
        std::string station; // its origin's station; empty: no origin
        std::string originCooling;
        std::string heating, cooling; // asked for
        int firstYear, years;         // a file of each year, each 2 K warmer than the one before
        std::string computed;         // the files, years and hours as recorded
    };
    const std::string oneYear = "y2001.epw (1 year, 8760 hours)";
    const std::vector<Case> cases = {
        {"one file, found by name", "Testville", "", "", "", "", 2001, 1, oneYear},
        {"the files of one station joined, a leap year among them", "Testville", "", "", "", "",
         2003, 2, "y2003.epw, y2004.epw (2 years, 17544 hours)"},
        {"found by its origin's station number, whatever its name", "Old Name", "123450", "0.4", "",
         "", 2001, 1, oneYear},
        {"at the place's own percentiles", "Testville", "123450", "1", "", "", 2001, 1, oneYear},
        {"at the percentiles asked for", "Testville", "", "", "99", "2", 2001, 1, oneYear},
    };
    for (const Case& c : cases) {
        Source("3,1," + c.place + "," + kept + old + "\r\n");
        ::unlink((FFolder + "Norvanta.origin").c_str());
        if (!c.station.empty())
            Origins({StationOrigin(c.place, c.station, c.originCooling)});
        std::vector<std::string> files;
        THourlyRecords records;
        // The files get their own years so that they join without overlapping. For 2003 and 2004
        // the hours are 8760 + 8784 = 17544, the figure the origin must record. The same texts are
        // gathered in records, to compute the expected values from.
        for (int year = c.firstYear; year < c.firstYear + c.years; ++year) {
            const std::string text = HoursYear(year, 2.0 * (year - c.firstYear));
            files.push_back(Table("hours/y" + std::to_string(year) + ".epw", text));
            ReadEpwHours(text, records);
        }
        // Mirrors the precedence the update must follow for cooling: what was asked for, then the
        // origin's percentile, then the default. Heating skips the middle step because
        // StationOrigin sets 99.6, which is also the default.
        const TPercentiles asked{c.heating.empty() ? "99.6" : c.heating,
                                 !c.cooling.empty()         ? c.cooling
                                 : !c.originCooling.empty() ? c.originCooling
                                                            : "0.4"};
        // The expected values come from the same calculation the update is meant to use, so this
        // test covers the joining of files, the choice of percentiles and the writing, not the
        // formulas. 120 and 50 equal the place's elevation and latitude in kept.
        const THoursDesign d = DesignFromHours(records, 120, 50, HoursChoiceOf(asked));

        const TFolderSnapshot before = SnapshotFolder(FFolder);
        const TUpdateResult dry = Update(files, false, c.heating, c.cooling, true);
        EXPECT_EQ(SnapshotFolder(FFolder), before) << c.what << ": a dry run writes nothing";
        EXPECT_EQ(dry.Updated, 1) << c.what;
        EXPECT_EQ(
            dry.Changes.rfind("~ 3,1," + c.place + ": cooling-dry-bulb 30.0 \xE2\x86\x92 ", 0), 0u)
            << c.what << ": " << dry.Changes;
        // Handles one or two files, which is as many as the cases have; a case with three years
        // would need a longer join.
        const std::string joined = files.size() == 1 ? files[0] : files[0] + ", " + files[1];
        EXPECT_NE(std::find_if(dry.Notes.begin(), dry.Notes.end(),
                               [&](const std::string& n) {
                                   return n.rfind(joined + ": computed from ", 0) == 0;
                               }),
                  dry.Notes.end())
            << c.what;

        const TUpdateResult applied = Update(files, true, c.heating, c.cooling, true);
        EXPECT_TRUE(applied.Written) << c.what;
        EXPECT_EQ(applied.Changes, dry.Changes) << c.what;
        const std::vector<std::string> f = LineFields(Source());
        // Stops the case before f is indexed up to 13. Seven fields say which place it is and
        // where, and seven hold its values.
        ASSERT_EQ(f.size(), 14u) << c.what;
        EXPECT_EQ(f[2], c.place) << c.what;
        // Compared as text, not as numbers, so 50.00 must also keep its two decimals.
        EXPECT_EQ(f[3] + "," + f[4] + "," + f[5] + "," + f[6], kept)
            << c.what << ": where the place is stays";
        // Listed in the order of the source line, fields 8 to 14, so that index i pairs with f[7 +
        // i].
        const double expected[] = {d.Cooling,    d.CoolingWetBulb, d.Heating, d.HeatingWind,
                                   d.MaxDryBulb, d.MinDryBulb,     d.Range};
        // The tolerance of 0.05 is the most that rounding to one decimal can shift a value.
        for (size_t i = 0; i < std::size(expected); ++i)
            EXPECT_NEAR(std::stod(f[7 + i]), expected[i], 0.05) << c.what << ": field " << 8 + i;

        const TOriginTable origins =
            TOriginTable::Parse(TempHome::Read(FFolder + "Norvanta.origin"), "o");
        const TPlaceOrigin* o = OriginOf(origins, c.place);
        ASSERT_NE(o, nullptr) << c.what;
        EXPECT_EQ((*o)[ofSource], "hours") << c.what;
        EXPECT_EQ(HoursOriginText(*o), "computed from the hours of " + c.computed) << c.what;
        // Holds for the places that started without an origin too: being found by name gives them
        // the station's number, and the next run can match on that.
        EXPECT_EQ((*o)[ofStation], "123450") << c.what;
        EXPECT_EQ((*o)[ofEdition], "") << c.what;
        EXPECT_EQ((*o)[ofClimateZone], d.ClimateZone) << c.what;
        // Without this check, the comparison above would also pass if both zones were empty.
        EXPECT_FALSE(d.ClimateZone.empty()) << c.what;
        EXPECT_EQ((*o)[ofHeatingPercentile], asked.Heating) << c.what;
        EXPECT_EQ((*o)[ofCoolingPercentile], asked.Cooling) << c.what;
        // The origin keeps the place's line as written, without the line end. The source has just
        // this one place, so the two must agree exactly.
        EXPECT_EQ(o->Line + "\r\n", Source()) << c.what;

        // The same update again finds the place by its station and changes nothing.
        const TFolderSnapshot updated = SnapshotFolder(FFolder);
        const TUpdateResult again = Update(files, true, c.heating, c.cooling, true);
        EXPECT_EQ(again.Updated, 0) << c.what;
        EXPECT_EQ(again.Unchanged, 1) << c.what;
        EXPECT_FALSE(again.Written) << c.what;
        EXPECT_EQ(SnapshotFolder(FFolder), updated) << c.what;
    }
}

// Hours that cannot be read, or a file without hours, change nothing and name the fault.
TEST_F(PlaceUpdate, FromHoursThatCannotBeReadChangesNothing) {
    Source("3,1,Testville,50.00,10.00,1.0,120,30.0,20.0,-20.0,9.0,35.0,-25.0,12.0\r\n");
    const std::string good = Table("hours/good.epw", HoursYear(2001, 0));
    std::string garbage = HoursYear(2002, 0);
    garbage.replace(garbage.find("2002,1,1,5,60,A7"), 30, "2002,1,1,5,60,A7,warm,x,y,z,a");
    const std::string ddy = std::string(NORVANTA_FIXTURES) + "/weather/tromso.ddy";
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string message;
    };
    const std::string bad = Table("hours/bad.epw", garbage);
    const std::vector<Case> cases = {
        {"a garbage hour in the station's second file",
         {good, bad},
         bad + ": line 13: the dry bulb (field 7) is no number: 'warm'"},
        {"a file without hours",
         {good, ddy},
         ddy + ": holds no hourly records; --from-hours reads .epw files"},
    };
    // The source is written once, before the loop, since no case may change it. Each case starts
    // with a readable file, so an update that wrote what it could before reaching the fault would
    // show in the snapshot.
    for (const Case& c : cases) {
        const TFolderSnapshot before = SnapshotFolder(FFolder);
        try {
            Update(c.files, true, "", "", true);
            ADD_FAILURE() << c.what;
        } catch (const EUpdateError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
        EXPECT_EQ(SnapshotFolder(FFolder), before) << c.what;
    }
}

} // namespace
