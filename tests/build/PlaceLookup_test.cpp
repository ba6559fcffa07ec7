// norvanta-db find and nearest as a user runs them: over the installed database or a named file,
// each place printed as dump prints it, the exit status saying whether anything was found.
#include "RunProgram.h"
#include "TempHome.h"
#include "actions/PlaceLookup.h"
#include "data/LocationFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

TRun RunDb(const TempHome& home, std::vector<std::string> args) {
    return RunProgram(home, NORVANTA_DB, std::move(args));
}

const char* const kValues = ",1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n";

class PlaceLookup : public ::testing::Test {
protected:
    TempHome FHome;
    std::string FProgram = FHome.Path("Quorvane/Norvanta");
    std::string FShared = FHome.Path("Quorvane/Common Files");
    std::string FSource;
    // The lines dump prints of the installed database, by record.
    std::vector<std::string> FDumped;

    void SetUp() override {
        const char* places[] = {
            "1,1,Z\xFCrich,47.38,8.54",
            "1,2,Flughafen Z\xFCrich,47.46,8.55",
            "2,1,S\xE3o Paulo,-23.55,-46.63",
            "3,1,Oslo,59.91,10.75",
            "3,1,Oslo Gardermoen,60.2,11.08",
            "4,1,Sydney,-33.87,151.21",
            "5,1,Chicago O'Hare Intl,41.98,-87.9",
            "6,1,Stockholm,59.33,18.07",
            "7,1,Suva,-18.14,178.44",
            "7,2,Taveuni,-16.8,-179.97",
        };
        for (const char* place : places)
            FSource += place + std::string(kValues);
        FHome.Write("Quorvane/Norvanta/Norvanta.csv", FSource);
        FHome.Write("Quorvane/Norvanta/Regions.idx",
                    "[+All]\nSwitzerland=1\nBrazil=2\nNorway=3\nAustralia=4\nUSA=5\nSweden=6\n"
                    "Fiji=7\n");
        fs::create_directories(FShared);
        const TRun build = RunDb(FHome, {"build", "--program-folder", FProgram});
        ASSERT_EQ(build.Status, 0) << build.Err;
        const TRun dump = RunDb(FHome, {"dump", FShared + "/+All.wdb"});
        ASSERT_EQ(dump.Status, 0) << dump.Err;
        std::istringstream lines(dump.Out);
        for (std::string line; std::getline(lines, line);)
            FDumped.push_back(line + "\n");
    }

    std::string Dumped(std::initializer_list<int> records) const {
        std::string out;
        for (int record : records)
            out += FDumped[record];
        return out;
    }
};

TEST_F(PlaceLookup, FindPrintsTheFittingPlacesBestFirstAsDumpPrintsThem) {
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"zurich"}, Dumped({0, 1})},
        {{"ZÜRICH"}, Dumped({0, 1})},
        {{"sao", "paulo"}, Dumped({2})},
        {{"São Paulo"}, Dumped({2})},
        {{"intl", "chicago"}, Dumped({6})},
        {{"Stokholm"}, Dumped({7})},
        {{"oslo"}, Dumped({3, 4})},
        {{"oslo", "--count", "1"}, Dumped({3})},
        {{"--count", "1", "gardermoen", "oslo"}, Dumped({4})},
        // "o" is a whole word of O'Hare's name, but not its first word.
        {{"--count=5", "o"}, Dumped({6, 3, 4})},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"find", "--program-folder", FProgram};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TRun run = RunDb(FHome, args);
        EXPECT_EQ(run.Status, 0) << c.args[0] << run.Err;
        EXPECT_EQ(run.Out, c.out) << c.args[0];
    }
}

TEST_F(PlaceLookup, NearestPrintsDistanceTabAndPlaceNearestFirst) {
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"-33.87", "151.21", "--count", "1"}, "0.0\t" + FDumped[5]},
        {{"--count", "2", "59.91N 10.75E"}, "0.0\t" + FDumped[3] + "37.1\t" + FDumped[4]},
        {{"59°54′36″N 10°45′E", "--count=1"}, "0.0\t" + FDumped[3]},
        {{"59 54 36 N 10 45 E", "--count=1"}, "0.0\t" + FDumped[3]},
        {{"59.91,", "10.75", "--count=1"}, "0.0\t" + FDumped[3]},
        // Across the date line: Taveuni lies 0.13 degrees of longitude away, Suva to the west.
        {{"-16.8", "179.9", "--count", "2"}, "13.8\t" + FDumped[9] + "214.9\t" + FDumped[8]},
        {{"-33.87", "151.21", "--count", "100"},
         "0.0\t" + FDumped[5] + "3218.3\t" + FDumped[8] + "3443.0\t" + FDumped[9] + "13357.2\t" +
             FDumped[2] + "14855.9\t" + FDumped[6] + "15596.2\t" + FDumped[7] + "15918.7\t" +
             FDumped[4] + "15949.8\t" + FDumped[3] + "16565.3\t" + FDumped[1] + "16568.0\t" +
             FDumped[0]},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"nearest", "--program-folder", FProgram};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TRun run = RunDb(FHome, args);
        EXPECT_EQ(run.Status, 0) << c.args[0] << run.Err;
        EXPECT_EQ(run.Out, c.out) << c.args[0];
    }
    // Five by default.
    const TRun run = RunDb(FHome, {"nearest", "--program-folder", FProgram, "0", "0"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 5);
}

TEST_F(PlaceLookup, ANamedDatabaseOrSourceFile) {
    // The source file itself, and a database file outside the shared folder.
    TRun run = RunDb(FHome, {"find", "--database", FProgram + "/Norvanta.csv", "suva"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, FDumped[8]);
    fs::copy_file(FShared + "/+All.wdb", FHome.Path("Copy.WDB"));
    run = RunDb(FHome,
                {"nearest", "--database", FHome.Path("Copy.WDB"), "--count", "1", "59.3", "18"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "5.2\t" + FDumped[7]);

    // Blank lines of a source are skipped; places as near as each other come in file order.
    FHome.Write("tie.csv", "3,1,Alpha,10,10" + std::string(kValues) + "\r\n" + "3,1,Beta,10,10" +
                               kValues + "3,1,Gamma,10,10" + kValues);
    run = RunDb(FHome, {"nearest", "--database", FHome.Path("tie.csv"), "--count", "2", "11 11"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.substr(0, run.Out.find(",10,")), "155.9\t3,1,Alpha");
    EXPECT_NE(run.Out.find("\t3,1,Beta,"), std::string::npos) << run.Out;

    // A bad line of a source stops the search with the file and line.
    FHome.Write("bad.csv",
                "3,1,Oslo,59.91,10.75" + std::string(kValues) + "3,1,Bad,north,0" + kValues);
    run = RunDb(FHome, {"find", "--database", FHome.Path("bad.csv"), "oslo"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "'north' is not a valid floating point value.\n" + FHome.Path("bad.csv") +
                           ", line 2\n");
}

TEST_F(PlaceLookup, NothingFoundAndUsageErrors) {
    TRun run = RunDb(FHome, {"find", "--program-folder", FProgram, "atlantis"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "norvanta-db find: no place fits 'atlantis'\n");

    FHome.Write("empty.csv", "");
    run = RunDb(FHome, {"nearest", "--database", FHome.Path("empty.csv"), "0", "0"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");

    const struct {
        std::vector<std::string> args;
        std::string error;
    } usage[] = {
        {{"find"}, "find needs the text of a name"},
        {{"nearest"}, "nearest needs a latitude and a longitude"},
        {{"nearest", "59.91"}, "'59.91': not a latitude and longitude"},
        {{"nearest", "95", "0"}, "'95 0': latitude 95 is beyond the pole (-90 to 90)"},
        {{"nearest", "0", "-181"}, "'0 -181': longitude -181 is out of range (-180 to 180)"},
        {{"nearest", "oslo"}, "'oslo': not a latitude and longitude"},
        {{"find", "--count", "0", "oslo"}, "--count needs a whole number above 0, not '0'"},
        {{"find", "--count", "-1", "oslo"}, "--count needs a whole number above 0, not '-1'"},
        {{"find", "--count", "$10", "oslo"}, "--count needs a whole number above 0, not '$10'"},
        {{"nearest", "0", "0", "--count"}, "option --count needs a value"},
        {{"find", "--radius", "5", "oslo"}, "unknown option --radius"},
    };
    for (const auto& c : usage) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, {"--program-folder", FProgram});
        run = RunDb(FHome, args);
        EXPECT_EQ(run.Status, 2) << c.error;
        EXPECT_EQ(run.Err.substr(0, run.Err.find('\n')),
                  "norvanta-db " + c.args[0] + ": " + c.error);
        EXPECT_EQ(run.Out, "");
    }

    // No database installed: a clear message, not a bare "File not found".
    const std::string elsewhere = FHome.Path("Other/Quorvane/Norvanta");
    fs::create_directories(elsewhere);
    run = RunDb(FHome, {"nearest", "--program-folder", elsewhere, "0", "0"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "no database is installed at " +
                           FHome.Path("Other/Quorvane/Common Files/+All.wdb") +
                           "; build one, or name a database or source file with --database.\n");

    for (const char* command : {"find", "nearest"}) {
        run = RunDb(FHome, {command, "--help"});
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Out.rfind(std::string("Usage: norvanta-db ") + command, 0), 0u) << command;
    }
}

} // namespace

// A database large enough to be searched in shares on several cores gives what the same places
// give as a source, searched line by line: the same places in the same order, ties by position
// whichever share holds them.
TEST(PlaceLookupLarge, ADatabaseSearchedInSharesAnswersAsItsSource) {
    using namespace norvanta;
    TempHome home;
    const std::string database = home.Path("big.wdb"), source = home.Path("big.csv");
    constexpr int kPlaces = 300000;
    // The same names in every share: the best fits of each query are spread over all of them.
    const char* const names[] = {"Alpha",
                                 "Alpha Beta",
                                 "Alphx Beta",
                                 "Betaville",
                                 "\xC6r\xF8 Alpha",
                                 "Gamma-Alphaberg",
                                 ("Stra\xDF"
                                  "e Alpha"),
                                 "Delta 7"};
    {
        TLocationFile file = TLocationFile::Create(database);
        std::ofstream csv(source, std::ios::binary);
        TLocationRecord record;
        for (int i = 0; i < kPlaces; ++i) {
            record.RegionNumber = 1 + i % 7;
            record.SubRegionNumber = 1;
            record.PlaceName =
                i % 997 == 0 ? names[(i / 997) % std::size(names)] : "Filler " + std::to_string(i);
            record.Latitude = static_cast<float>(i % 180 - 90);
            record.Altitude = static_cast<float>(i);
            file.Append(record);
            csv << PlaceSourceLine(record);
        }
        file.Close();
    }
    for (const char* query : {"alpha", "alpha beta", "alphq", "aero", "strasse", "delta 7", "7"}) {
        const TRun fromDatabase = RunProgram(
            home, NORVANTA_DB, {"find", "--database", database, "--count", "500", query});
        const TRun fromSource =
            RunProgram(home, NORVANTA_DB, {"find", "--database", source, "--count", "500", query});
        EXPECT_EQ(fromDatabase.Status, 0) << query << fromDatabase.Err;
        EXPECT_EQ(fromDatabase.Out, fromSource.Out) << query;
    }
    // The exact name, from the first share to the last, in the order of the file.
    const TRun alpha = RunProgram(home, NORVANTA_DB,
                                  {"find", "--database", database, "--count", "100000", "alpha"});
    std::vector<std::string> first;
    std::istringstream lines(alpha.Out);
    for (std::string line; std::getline(lines, line) && line.find(",Alpha,") != std::string::npos;)
        first.push_back(line);
    const int exact = (kPlaces / 997 + std::size(names)) / std::size(names);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(exact));
    EXPECT_EQ(first.front().substr(0, first.front().find(",0,")), "1,1,Alpha,-90");
    EXPECT_NE(first.back().find(",0," + std::to_string(997 * 8 * (exact - 1)) + ","),
              std::string::npos)
        << first.back();
}
