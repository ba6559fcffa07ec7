// Importing weather files into a program folder as a user's disk has it: sources with either
// line end, without a final line break, with a Ctrl-Z, places already there, files that fail.
#include "actions/WeatherImport.h"

#include "DesignTables.h"
#include "TempHome.h"
#include "base/Errors.h"
#include "data/OriginFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace norvanta;
namespace fs = std::filesystem;

namespace {

const std::string kOslo = "3,7,Oslo Fornebu,59.90,10.75,1.0,94.0,26.5,18.2,-19.8,4.6,30.5,-24,9.5";
const std::string kBergen = "3,8,Bergen Flesland,60.29,5.22,1,50,26.5,18.2,-19.8,4.6,30.5,-24,9.5";
const std::string kIndex = "[+All]\r\nSweden=2\r\nnor=3\r\n[Sweden]\r\nSvealand=1\r\n[NOR]\r\n"
                           "Akershus=7\r\nHordaland=8\r\n";

std::string Weather(const std::string& name) {
    return std::string(NORVANTA_FIXTURES) + "/weather/" + name;
}

class WeatherImport : public ::testing::Test {
protected:
    TempHome FHome;
    std::string FFolder = FHome.Path("Quorvane/Norvanta") + "/";

    void SetUp() override { FHome.Write("Quorvane/Norvanta/Regions.idx", kIndex); }
    void Source(const std::string& bytes) { FHome.Write("Quorvane/Norvanta/Norvanta.csv", bytes); }
    std::string Source() const { return TempHome::Read(FFolder + "Norvanta.csv"); }

    TImportResult Import(const std::vector<std::string>& files, std::string region = "",
                         std::string subRegion = "", bool dryRun = false) {
        return ImportWeatherFiles({FFolder, region, subRegion, dryRun}, files);
    }
    // The message of the import error, or "" when the import succeeds.
    std::string Failure(const std::vector<std::string>& files, std::string region = "",
                        std::string subRegion = "") {
        try {
            Import(files, region, subRegion);
        } catch (const EWeatherImportError& e) {
            return e.Message();
        }
        return "";
    }
};

TEST_F(WeatherImport, RegionAndSubRegionFromTheFilesCountryAndStateInTheSourcesLineEnds) {
    struct TCase {
        const char* Name;
        std::string Before, After;
    } cases[] = {
        {"CR LF", "1,1,A,1,2,3,4,5,6,7,8,9,10,11\r\n",
         "1,1,A,1,2,3,4,5,6,7,8,9,10,11\r\n" + kOslo + "\r\n" + kBergen + "\r\n"},
        {"LF", "1,1,A,1,2,3,4,5,6,7,8,9,10,11\n",
         "1,1,A,1,2,3,4,5,6,7,8,9,10,11\n" + kOslo + "\n" + kBergen + "\n"},
        {"no final line break", "1,1,A,1,2,3,4,5,6,7,8,9,10,11\n1,1,B,1,2,3,4,5,6,7,8,9,10,11",
         "1,1,A,1,2,3,4,5,6,7,8,9,10,11\n1,1,B,1,2,3,4,5,6,7,8,9,10,11\n" + kOslo + "\n" + kBergen +
             "\n"},
        {"Ctrl-Z ends the text",
         "1,1,A,1,2,3,4,5,6,7,8,9,10,11\r\n\x1A"
         "old junk",
         "1,1,A,1,2,3,4,5,6,7,8,9,10,11\r\n" + kOslo + "\r\n" + kBergen +
             "\r\n\x1A"
             "old junk"},
        {"empty", "", kOslo + "\r\n" + kBergen + "\r\n"},
    };
    for (const auto& c : cases) {
        Source(c.Before);
        TImportResult result = Import({Weather("oslo-2009.epw"), Weather("bergen-2013.epw")});
        EXPECT_EQ(Source(), c.After) << c.Name;
        EXPECT_EQ(result.Lines, (TStrings{kOslo, kBergen})) << c.Name;
        EXPECT_TRUE(result.Notes.empty()) << c.Name;
    }
    // No source yet: it is created.
    fs::remove(FFolder + "Norvanta.csv");
    Import({Weather("oslo-2009.epw")});
    EXPECT_EQ(Source(), kOslo + "\r\n");
}

TEST_F(WeatherImport, RegionAndSubRegionByNameOrNumber) {
    const std::string stavanger = "3,8,Stavanger Sola,58.87,5.63,+1.0,9,23.4,16.6,-8.7,5.3,"
                                  "26.9,-11.5,6.9";
    for (auto [region, sub] : {std::pair{"NOR", "hordaland"}, {"3", "8"}, {"Nor", "0x8"}}) {
        Source("");
        TImportResult result = Import({Weather("stavanger.stat")}, region, sub);
        EXPECT_EQ(result.Lines, TStrings{stavanger}) << region << sub;
    }
    // The region given, the sub-region still from the file's state.
    Source("");
    EXPECT_EQ(Import({Weather("oslo-2009.epw")}, "nor").Lines, TStrings{kOslo});
}

TEST_F(WeatherImport, PlacesAlreadyThereAreNotedAndNotAddedAgain) {
    const std::string before = "3,7,OSLO FORNEBU ,1,2,3,4,5,6,7,8,9,10,11\r\n";
    Source(before);
    TImportResult result =
        Import({Weather("oslo-2009.epw"), Weather("bergen-2013.epw"), Weather("bergen-2013.epw")});
    EXPECT_EQ(result.Lines, TStrings{kBergen});
    EXPECT_EQ(result.Duplicates, 2);
    ASSERT_EQ(result.Notes.size(), 2u);
    EXPECT_EQ(result.Notes[0], Weather("oslo-2009.epw") +
                                   ": 'Oslo Fornebu' already stands in region nor, sub-region "
                                   "Akershus; not added again");
    EXPECT_EQ(Source(), before + kBergen + "\r\n");
    // In another sub-region the same name is another place.
    EXPECT_EQ(Import({Weather("oslo-2009.epw")}, "3", "Hordaland").Lines.size(), 1u);

    // The source's fields are read as the build splits them: blanks before a field, and a name
    // that ends the line. A line that does not convert names no place.
    for (const char* line : {"\t3, 8,  bergen flesland\r\n", "3,8,Bergen Flesland,1,2\r\n"}) {
        Source(line);
        EXPECT_EQ(Import({Weather("bergen-2013.epw")}).Duplicates, 1) << line;
    }
    for (const char* line : {"3,8\r\n", "3 ,8,Bergen Flesland\r\n", "3,8,,Bergen Flesland\r\n"}) {
        Source(line);
        EXPECT_EQ(Import({Weather("bergen-2013.epw")}).Duplicates, 0) << line;
    }
}

TEST_F(WeatherImport, NamesOutsideWindows1252AreTransliteratedWithANote) {
    FHome.Write("Quorvane/Norvanta/Regions.idx", "[+All]\nPOL=5\n[POL]\n\xA3\xF3"
                                                 "dzkie=2\n");
    Source("");
    // The state "Łódzkie" matches no entry, since Ł has no Windows-1252 form; named by number.
    EXPECT_NE(Failure({Weather("lodz-utf8.epw")}), "");
    TImportResult result = Import({Weather("lodz-utf8.epw")}, "POL", "2");
    EXPECT_EQ(result.Lines,
              TStrings{"5,2,L\xF3"
                       "dz Lublinek,51.72,19.40,1.0,190.0,26.5,18.2,-19.8,4.6,30.5,-24,9.5"});
    ASSERT_EQ(result.Notes.size(), 1u);
    EXPECT_EQ(result.Notes[0], Weather("lodz-utf8.epw") +
                                   ": the name '\xC5\x81\xC3\xB3\x64\xC5\xBA Lublinek' holds "
                                   "letters that Windows-1252 lacks; written as 'L\xC3\xB3"
                                   "dz "
                                   "Lublinek'");
}

TEST_F(WeatherImport, AnyFailingFileMeansNothingIsAppendedAndEveryFaultIsNamed) {
    const std::string before = "1,1,A,1,2,3,4,5,6,7,8,9,10,11\r\n";
    Source(before);
    const std::string message =
        Failure({Weather("oslo-2009.epw"), Weather("layout-2021.epw"), Weather("tromso.ddy"),
                 Weather("missing.epw"), Weather("stavanger.stat"), Weather("README")});
    EXPECT_EQ(message,
              Weather("layout-2021.epw") + ": 73 fields where the 2021 layout has 70\n" +
                  Weather("tromso.ddy") +
                  ": does not carry every value of a place; it lacks: maximum dry bulb, minimum "
                  "dry bulb\n" +
                  Weather("missing.epw") + ": File not found\n" + Weather("stavanger.stat") +
                  ": the file names no state or province; name one of them as the sub-region: "
                  "Akershus (7), Hordaland (8)\n" +
                  Weather("README") + ": not a weather file (.epw, .ddy or .stat)");
    EXPECT_EQ(Source(), before);

    EXPECT_EQ(Failure({Weather("oslo-2009.epw")}, "Denmark"),
              "region 'Denmark' is not in Regions.idx; the regions are: Sweden (2), nor (3)");
    EXPECT_EQ(Failure({Weather("oslo-2009.epw")}, "2"),
              Weather("oslo-2009.epw") +
                  ": no sub-region of region 'Sweden' is named 'Akershus' (the file's state or "
                  "province); name one of them as the sub-region: Svealand (1)");
    EXPECT_EQ(Failure({Weather("oslo-2009.epw")}, "3", "9"),
              Weather("oslo-2009.epw") +
                  ": sub-region '9' is not in region 'nor' of Regions.idx; its sub-regions are: "
                  "Akershus (7), Hordaland (8)");
    EXPECT_EQ(Source(), before);
}

TEST_F(WeatherImport, ALongNameWithACommaIsCutWithANote) {
    std::string stat = TempHome::Read(Weather("stavanger.stat"));
    stat.replace(stat.find("Stavanger Sola - NOR"), 20, "Stavanger Sola, Rogaland county - NOR");
    const std::string file = FHome.Write("long.stat", stat);
    Source("");
    TImportResult result = Import({file}, "nor", "Hordaland");
    EXPECT_EQ(result.Lines, TStrings{"3,8,Stavanger Sola  Rogaland count,58.87,5.63,+1.0,9,23.4,"
                                     "16.6,-8.7,5.3,26.9,-11.5,6.9"});
    EXPECT_EQ(result.Notes, TStrings{file + ": the name 'Stavanger Sola, Rogaland county' is "
                                            "cut to 30 characters: 'Stavanger Sola  Rogaland "
                                            "count'"});
}

TEST_F(WeatherImport, WeatherFilesInFoldersNamedInAnyLanguage) {
    // Paths stay the system's bytes: a folder name outside Windows-1252 still opens, and the
    // note names the file as the system does.
    const std::string folder = FHome.Path("\xD0\x94\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5"
                                          "\xD0\xBD\xD1\x82\xD1\x8B"); // Документы
    fs::create_directories(folder);
    fs::copy_file(Weather("lodz-utf8.epw"), folder + "/\xC5\x81\xC3\xB3\x64\xC5\xBA.epw");
    Source("");
    TImportResult result =
        Import({folder + "/\xC5\x81\xC3\xB3\x64\xC5\xBA.epw"}, "nor", "Akershus");
    ASSERT_EQ(result.Lines.size(), 1u);
    ASSERT_EQ(result.Notes.size(), 1u);
    EXPECT_EQ(result.Notes[0].rfind(folder + "/\xC5\x81\xC3\xB3\x64\xC5\xBA.epw: ", 0), 0u);
}

TEST_F(WeatherImport, DryRunAppendsNothing) {
    Source("");
    EXPECT_EQ(Import({Weather("oslo-2009.epw")}, "", "", true).Lines, TStrings{kOslo});
    EXPECT_EQ(Source(), "");
}

TEST_F(WeatherImport, ASourceThatCannotBeReplacedIsAnErrorAndStaysAsItWas) {
    // A folder in the place of the source: neither read nor replaced.
    fs::create_directories(FFolder + "Norvanta.csv");
    EXPECT_THROW(Import({Weather("oslo-2009.epw")}), EInOutError);
    fs::remove(FFolder + "Norvanta.csv");
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write into a read-only folder";
    Source("1,1,A,1,2,3,4,5,6,7,8,9,10,11\r\n");
    ::chmod(FFolder.c_str(), 0555);
    EXPECT_THROW(Import({Weather("oslo-2009.epw")}), EInOutError);
    ::chmod(FFolder.c_str(), 0755);
    EXPECT_EQ(Source(), "1,1,A,1,2,3,4,5,6,7,8,9,10,11\r\n");
}

// A folder stands for the weather files under it, in name order; other files are passed over.
TEST_F(WeatherImport, AFolderImportsEveryWeatherFileUnderIt) {
    const std::string folder = FHome.Path("weather");
    fs::create_directories(folder + "/b/deeper");
    fs::copy_file(Weather("oslo-2009.epw"), folder + "/b/deeper/oslo.epw");
    fs::copy_file(Weather("bergen-2013.epw"), folder + "/a.epw");
    FHome.Write("weather/notes.txt", "not a weather file");
    Source("");
    std::vector<std::pair<size_t, size_t>> progress;
    TImportSettings settings{FFolder, "", "", false};
    settings.Progress = [&](size_t done, size_t total) { progress.push_back({done, total}); };
    TImportResult result = ImportWeatherFiles(settings, {folder});
    EXPECT_EQ(result.Lines, (TStrings{kBergen, kOslo}));
    EXPECT_EQ(progress, (std::vector<std::pair<size_t, size_t>>{{1, 2}, {2, 2}}));
}

// The .epw and the .stat of one station give one place: the statistics name the place without
// the state and country its location line ends with.
TEST_F(WeatherImport, TheFilesOfOneStationGiveOnePlace) {
    std::string stat = TempHome::Read(Weather("stavanger.stat"));
    stat.replace(stat.find("Stavanger Sola - NOR"), 20, "Oslo Fornebu Akershus NOR");
    const std::string file = FHome.Write("oslo.stat", stat);
    Source("");
    TImportResult result = Import({Weather("oslo-2009.epw"), file});
    EXPECT_EQ(result.Lines, TStrings{kOslo});
    EXPECT_EQ(result.Duplicates, 1);
}

// Names in any script are written in Latin letters with a note; a name that keeps no letter
// is refused, naming the file.
TEST_F(WeatherImport, NamesInAnyScript) {
    const std::pair<const char*, const char*> cases[] = {
        {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "Moskva"},
        {"\xE5\x8C\x97\xE4\xBA\xAC", "Bei Jing"},
    };
    for (const auto& [name, written] : cases) {
        std::string epw = TempHome::Read(Weather("oslo-2009.epw"));
        epw.replace(epw.find("Oslo Fornebu"), 12, name);
        const std::string file = FHome.Write("named.epw", epw);
        Source("");
        TImportResult result = Import({file});
        ASSERT_EQ(result.Lines.size(), 1u);
        EXPECT_EQ(result.Lines[0].substr(0, 4 + std::strlen(written)),
                  "3,7," + std::string(written));
        EXPECT_EQ(result.Notes, TStrings{file + ": the name '" + name +
                                         "' holds letters that Windows-1252 lacks; written as '" +
                                         written + "'"});
    }
    std::string epw = TempHome::Read(Weather("oslo-2009.epw"));
    epw.replace(epw.find("Oslo Fornebu"), 12, "\xF0\x9F\x8C\xA7 12");
    const std::string file = FHome.Write("nameless.epw", epw);
    EXPECT_EQ(Failure({file}),
              file + ": the name '\xF0\x9F\x8C\xA7 12' keeps no letter in Windows-1252");
}

// A table into an empty program folder: a region per country in English (its section listing all
// its places), a sub-region per state (none, 0, where none is given: no sub-region is made up),
// written to Regions.idx together with the places.
TEST_F(WeatherImport, ATableWithAddRegionsFilesEveryStationUnderItsCountry) {
    fs::remove(FFolder + "Regions.idx");
    Source("");
    TImportSettings settings{FFolder, "", "", false};
    settings.AddRegions = true;
    TImportResult result = ImportWeatherFiles(settings, {Weather("table-2013.csv")});
    EXPECT_EQ(result.Lines,
              (TStrings{"1,0,Made-up Fjord,60.5,5.25,1,12,24.1,17.3,-8.1,6.2,27.9,-11.8,6.5",
                        "1,0,Made-up Bay,61.25,6.5,1,-3,25.3,17.9,-9.4,5.1,28.6,-13.2,7.2",
                        "2,1,Made-up Mesa  Upper,39.5,-104.75,-7,1650,33.4,15.9,-17.2,3.4,35.8,"
                        "-21.7,14.8",
                        "3,0,Made-up Valle,-33.5,-70.625,-4,500,31.5,18.2,-1.2,1.1,34.1,-3.3,16.9",
                        "4,0,Made-up Nowhere,1,1,0,1,31.0,25.0,20.1,1.0,33.0,18.0,5.0"}));
    EXPECT_EQ(result.AddedRegions, 5u);
    EXPECT_EQ(TempHome::Read(FFolder + "Regions.idx"),
              "[+All]\r\nNorway=1\r\nUnited States=2\r\nChile=3\r\nXXX=4\r\n\r\n[Norway]\r\n"
              "+All=0\r\n\r\n[United States]\r\n+All=0\r\nCO=1\r\n\r\n[Chile]\r\n+All=0\r\n\r\n"
              "[XXX]\r\n+All=0\r\n");
    EXPECT_EQ(Source(), [&] {
        std::string all;
        for (const auto& line : result.Lines)
            all += line + "\r\n";
        return all;
    }());
    ASSERT_EQ(result.Notes.size(), 4u);
    EXPECT_EQ(result.Notes[0], Weather("table-2013.csv") +
                                   ": station 'Made-up Creek' (WMO 72002): DB996 is 'N/A'; not "
                                   "imported");

    // Again: every station stands there already, and the index gains nothing.
    const std::string index = TempHome::Read(FFolder + "Regions.idx");
    result = ImportWeatherFiles(settings, {Weather("table-2013.csv")});
    EXPECT_TRUE(result.Lines.empty());
    EXPECT_EQ(result.Duplicates, 5);
    EXPECT_EQ(result.AddedRegions, 0u);
    EXPECT_EQ(TempHome::Read(FFolder + "Regions.idx"), index);
}

// Regions already in the index are found by the country's code or its English name; every
// other byte of the index is kept.
TEST_F(WeatherImport, AddRegionsKeepsTheIndexAndFindsCountriesByName) {
    const std::string index = "; my regions\n[+All]\nnorway = 5\n\n[Norway]\nFjords=3\n";
    FHome.Write("Quorvane/Norvanta/Regions.idx", index);
    Source("");
    TImportSettings settings{FFolder, "", "", false};
    settings.AddRegions = true;
    TImportResult result = ImportWeatherFiles(settings, {Weather("table-2009.csv")});
    EXPECT_EQ(result.Lines.size(), 2u);
    EXPECT_EQ(result.Lines[1].substr(0, 4), "5,0,");
    EXPECT_EQ(TempHome::Read(FFolder + "Regions.idx"),
              "; my regions\n[+All]\nnorway = 5\nSweden=6\n\n[Norway]\nFjords=3\n\n[Sweden]\n"
              "+All=0\n");
    // Without the option, a missing region is an error that says how to add it.
    fs::remove(FFolder + "Norvanta.csv");
    FHome.Write("Quorvane/Norvanta/Regions.idx", index);
    EXPECT_EQ(Failure({Weather("munich-2021.epw")}),
              Weather("munich-2021.epw") +
                  ": no region of Regions.idx is named 'DEU' or 'Germany' (the file's country); "
                  "name one of them as the region, or add the missing ones with --add-regions: "
                  "norway (5)");
    EXPECT_EQ(TempHome::Read(FFolder + "Regions.idx"), index);
}

// When the source cannot be replaced, the index keeps its old bytes: both or neither. The source
// is too big for what this process may write (as on a full disk); the index is small enough.
TEST_F(WeatherImport, AddRegionsWritesBothFilesOrNeither) {
    std::string big;
    for (int i = 0; i < 2000; ++i)
        big += "1,1,Place " + std::to_string(i) + ",1,2,3,4,5,6,7,8,9,10,11\r\n";
    TImportSettings settings{FFolder, "", "", false};
    settings.AddRegions = true;
    for (const bool hadIndex : {true, false}) {
        Source(big);
        if (hadIndex)
            FHome.Write("Quorvane/Norvanta/Regions.idx", kIndex);
        else
            fs::remove(FFolder + "Regions.idx");
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 16 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
        EXPECT_THROW(ImportWeatherFiles(settings, {Weather("munich-2021.epw")}), EInOutError);
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldSignal);
        EXPECT_EQ(Source(), big);
        if (hadIndex)
            EXPECT_EQ(TempHome::Read(FFolder + "Regions.idx"), kIndex);
        else
            EXPECT_FALSE(fs::exists(FFolder + "Regions.idx"));
    }
}

// A region found by the English name of the file's country code, and "-" (no state, as IWEC
// files write it) filed in no sub-region, 0, even where the region has one named "All".
TEST_F(WeatherImport, CountriesByTheirEnglishNameAndFilesWithoutAState) {
    const std::string index = "[+All]\r\nGermany=4\r\nChile=9\r\n[Germany]\r\nBY=2\r\n"
                              "[Chile]\r\nAll=1\r\n";
    FHome.Write("Quorvane/Norvanta/Regions.idx", index);
    Source("");
    EXPECT_EQ(Import({Weather("munich-2021.epw")}).Lines,
              TStrings{"4,2,Munich-Theresienwiese,48.16320,11.54290,1.0,520.0,29.5,19.0,-11.9,1.8,"
                       "33.1,-13.4,8.8"});
    TImportSettings settings{FFolder, "", "", false};
    settings.AddRegions = true;
    const TImportResult result = ImportWeatherFiles(settings, {Weather("santiago-2009.epw")});
    EXPECT_EQ(result.Lines, TStrings{"9,0,SANTIAGO,-33.38,-70.78,-4.0,476.0,31.8,18,-1.1,0.9,34.5,"
                                     "-3.5,17.2"});
    EXPECT_EQ(result.AddedRegions, 0u);
    EXPECT_EQ(TempHome::Read(FFolder + "Regions.idx"), index);
}

// Where each imported place came from, kept in Norvanta.origin beside the source and kept up as
// the source changes by hand.
TEST_F(WeatherImport, EveryPlaceAddedHasItsOriginBesideTheSource) {
    const std::string table = FHome.Path("design-2013.csv");
    FHome.Write("design-2013.csv", test::Table2013({{{"Country", "NOR"},
                                                     {"Station", "Made-up Fjord"},
                                                     {"WMO#", "10010"},
                                                     {"Period", "86-10"},
                                                     {"Lat", "60.5"},
                                                     {"Long", "5.25"},
                                                     {"Elev", "12"},
                                                     {"TZ", "1"},
                                                     {"DB996", "-8.1"},
                                                     {"DB004", "24.1"},
                                                     {"WB_DB004", "17.3"},
                                                     {"WS_DB996", "6.2"},
                                                     {"DBR", "6.5"},
                                                     {"DBmax_mean", "27.9"},
                                                     {"DBmin_mean", "-11.8"}}}));
    Source("1,1,Hand,1,2,3,4,5,6,7,8,9,10,11\r\n");
    TImportSettings settings{FFolder, "nor", "Akershus", false};
    ImportWeatherFiles(settings, {Weather("oslo-2009.epw"), table});
    auto origins = [&] {
        std::vector<std::string> out;
        const TOriginTable table =
            TOriginTable::Parse(TempHome::Read(FFolder + "Norvanta.origin"), "o");
        for (const TPlaceOrigin* o : table.All())
            out.push_back(o->Name + "|" + (*o)[ofSource] + "|" + (*o)[ofFile] + "|" +
                          (*o)[ofEdition] + "|" + (*o)[ofStation] + "|" + (*o)[ofPeriod] + "|" +
                          (*o)[ofHeatingPercentile] + "|" + (*o)[ofCoolingPercentile] + "|" +
                          o->Line);
        return out;
    };
    const std::string oslo = "Oslo Fornebu|epw|oslo-2009.epw|2009|014880||99.6|0.4|" + kOslo;
    const std::string fjord = "Made-up Fjord|table|design-2013.csv|2013|10010|86-10|99.6|0.4|"
                              "3,7,Made-up Fjord,60.5,5.25,1,12,24.1,17.3,-8.1,6.2,27.9,-11.8,6.5";
    EXPECT_EQ(origins(), (std::vector<std::string>{oslo, fjord}));
    const TOriginTable read = TOriginTable::Parse(TempHome::Read(FFolder + "Norvanta.origin"), "o");
    EXPECT_EQ((*read.Find(3, 7, "oslo fornebu"))[ofDate], OriginDateToday());

    // Lines edited and removed by hand: the next import keeps the origins of the places still
    // there as they were and adds the new place's after them; the origin of the place that is
    // gone is no place's (it goes when the file is next written whole).
    const std::string written = TempHome::Read(FFolder + "Norvanta.origin");
    std::string edited = Source();
    edited.replace(edited.find(kOslo), kOslo.size(), "3,7,Renamed by hand,1,1,1,1,1,1,1,1,1,1,1");
    Source(edited);
    ImportWeatherFiles(settings, {Weather("bergen-2013.epw")});
    const std::vector<std::string> after = origins();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], oslo);
    EXPECT_EQ(after[1], fjord);
    EXPECT_EQ(after[2].substr(0, 35), "Bergen Flesland|epw|bergen-2013.epw");
    const std::string added = TempHome::Read(FFolder + "Norvanta.origin");
    EXPECT_EQ(added.substr(0, written.size()), written) << "the lines there are not rewritten";

    // A dry run writes no origin either.
    const std::string before = TempHome::Read(FFolder + "Norvanta.origin");
    settings.DryRun = true;
    ImportWeatherFiles(settings, {Weather("stavanger.stat")});
    EXPECT_EQ(TempHome::Read(FFolder + "Norvanta.origin"), before);
}

// Two stations of one name in one sub-region are two places, the second named apart by its
// station number; the same station given twice is one place.
TEST_F(WeatherImport, SameNamedStationsAreKeptApartByTheirNumbers) {
    auto station = [](std::string name, std::string wmo, std::string heating) {
        return test::TStationValues{{"Country", "NOR"},   {"Station", name},    {"WMO#", wmo},
                                    {"Lat", "65.4"},      {"Long", "26.9"},     {"Elev", "120"},
                                    {"TZ", "2"},          {"DB996", heating},   {"DB004", "25.4"},
                                    {"WB_DB004", "17"},   {"WS_DB996", "0.4"},  {"DBR", "9.1"},
                                    {"DBmax_mean", "28"}, {"DBmin_mean", "-34"}};
    };
    const std::string longName = "A NAME OF THIRTY CHARACTERS XX"; // 30 characters
    FHome.Write("design.csv",
                test::Table2013({station("PUDASJARVI", "28660", "-31.4"),
                                 station("PUDASJARVI", "28670", "-29.2"),
                                 station("Pudasjarvi", "028670", "-29.0"),
                                 station(longName, "1", "-1"), station(longName, "123456", "-2")}));
    Source("");
    TImportSettings settings{FFolder, "nor", "Akershus", false};
    const TImportResult first = ImportWeatherFiles(settings, {FHome.Path("design.csv")});
    EXPECT_EQ(first.Lines,
              (TStrings{"3,7,PUDASJARVI,65.4,26.9,2,120,25.4,17,-31.4,0.4,28,-34,9.1",
                        "3,7,PUDASJARVI 28670,65.4,26.9,2,120,25.4,17,-29.2,0.4,28,-34,9.1",
                        "3,7,A NAME OF THIRTY CHARACTERS XX,65.4,26.9,2,120,25.4,17,-1,0.4,28,"
                        "-34,9.1",
                        "3,7,A NAME OF THIRTY CHARAC 123456,65.4,26.9,2,120,25.4,17,-2,0.4,28,-34,"
                        "9.1"}));
    EXPECT_EQ(first.Duplicates, 1) << "028670 is the station 28670";
    EXPECT_EQ(first.Notes[0], FHome.Path("design.csv") +
                                  ": a second station named 'PUDASJARVI' in region nor, "
                                  "sub-region Akershus (station 28660) is added as "
                                  "'PUDASJARVI 28670'");
    // The same table again: every station is there, by its own name or the one set apart.
    const TImportResult again = ImportWeatherFiles(settings, {FHome.Path("design.csv")});
    EXPECT_TRUE(again.Lines.empty());
    EXPECT_EQ(again.Duplicates, 5);
    // A place written by hand has no known station: the first station of its name is taken to be
    // it, a second one is set apart from that one.
    Source("3,7,PUDASJARVI,1,1,1,1,1,1,1,1,1,1,1\r\n");
    ::unlink((FFolder + "Norvanta.origin").c_str());
    const TImportResult hand = ImportWeatherFiles(settings, {FHome.Path("design.csv")});
    ASSERT_EQ(hand.Lines.size(), 3u);
    EXPECT_EQ(hand.Lines[0].substr(0, 21), "3,7,PUDASJARVI 28670,");
}

// The design percentiles: the table's and the .epw's own columns; a file that carries no such
// column is refused naming what it lacks.
TEST_F(WeatherImport, PercentilesOtherThanTheDefaults) {
    Source("");
    TImportSettings settings{FFolder, "nor", "Akershus", true};
    settings.Percentiles = {"99", "1"};
    EXPECT_EQ(ImportWeatherFiles(settings, {Weather("oslo-2009.epw")}).Lines,
              TStrings{"3,7,Oslo Fornebu,59.90,10.75,1.0,94.0,24.8,17.3,-16.4,4.6,30.5,-24,9.5"});
    settings.Percentiles = {"99.6", "2"};
    EXPECT_EQ(ImportWeatherFiles(settings, {Weather("oslo-2009.epw")}).Lines,
              TStrings{"3,7,Oslo Fornebu,59.90,10.75,1.0,94.0,23.1,16.5,-19.8,4.6,30.5,-24,9.5"});
    settings.Percentiles = {"99", "1"};
    try {
        ImportWeatherFiles(settings, {Weather("stavanger.stat")});
        ADD_FAILURE();
    } catch (const EWeatherImportError& e) {
        EXPECT_EQ(e.Message(), Weather("stavanger.stat") +
                                   ": the file carries no 99 % heating value and no 1 % cooling "
                                   "values");
    }
}

} // namespace
