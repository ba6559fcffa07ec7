// norvanta-db as a maintainer runs it: its output, its exit status and the files it leaves.
#include "FolderNames.h"
#include "FolderSnapshot.h"
#include "RunProgram.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the companion directly (no shell) with the given arguments.
TRun RunDb(const TempHome& home, std::vector<std::string> args) {
    return RunProgram(home, NORVANTA_DB, std::move(args));
}

class NorvantaDb : public ::testing::Test {
protected:
    TempHome FHome;
    std::string FProgram = FHome.Path("Quorvane/Norvanta");
    std::string FShared = FHome.Path("Quorvane/Common Files");

    void SetUp() override { fs::create_directories(FShared); }

    void Sources(const std::string& csv) {
        FHome.Write("Quorvane/Norvanta/Norvanta.csv", csv);
        FHome.Write("Quorvane/Norvanta/Regions.idx", "[+All]\nNorway=3\n[Norway]\nEast=1\n");
    }
};

TEST_F(NorvantaDb, BuildInstallsIntoTheMakersSharedFolderAndPrintsTheStatus) {
    Sources("3,1,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n");
    TRun run = RunDb(FHome, {"build", "--program-folder", FProgram});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "1 records, 1 regions processed...\n");
    EXPECT_EQ(fs::file_size(FShared + "/Norway.wdb"), 84u);

    fs::path other = FHome.Path("elsewhere");
    fs::create_directories(other);
    run = RunDb(FHome, {"build", "--program-folder", FProgram, "--shared-folder", other.string()});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(fs::exists(other / "+All.wdb"));
}

TEST_F(NorvantaDb, BuildFailureGivesTheErrorReportTextAndStatusOne) {
    Sources("3,1,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n3,1 "
            ",Bad,1,2,3,4,5,6,7,8,9,10,11\n");
    TRun run = RunDb(FHome, {"build", "--program-folder", FProgram});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    // The same report as the window's: the message, then the file and line.
    EXPECT_EQ(run.Err,
              "'1 ' is not a valid integer value.\n" + FProgram + "/Norvanta.csv, line 2\n");
}

// A bad field full of terminal control sequences reaches standard error as visible escapes, and
// cut to a sensible length.
TEST_F(NorvantaDb, ErrorsNeverWriteControlBytesToTheTerminal) {
    Sources("3,1,Oslo,\x1b]0;owned\x07\x1b[2J" + std::string(100000, '9') +
            ",10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n");
    TRun run = RunDb(FHome, {"build", "--program-folder", FProgram});
    EXPECT_EQ(run.Status, 1);
    // (The leading escape byte is trimmed off the field, as every blank or control byte is.)
    EXPECT_EQ(run.Err, "']0;owned\\x07\\x1b[2J" + std::string(47, '9') +
                           "...' is not a valid floating point value.\n" + FProgram +
                           "/Norvanta.csv, line 1\n");
}

TEST_F(NorvantaDb, CheckListsEveryBadLineWithItsNumber) {
    Sources("3,1,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"
            "3,1,Short,1,2\r\n"
            "\r\n"
            "3,1,Ok,59.8,10.6,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"
            "x,1,Bad,1,2,3,4,5,6,7,8,9,10,11\r\n");
    std::string file = FProgram + "/Norvanta.csv";
    TRun run = RunDb(FHome, {"check", "--program-folder", FProgram, file});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, file + ":2: List index out of bounds (5)\n" + file +
                           ":3: List index out of bounds (0)\n" + file +
                           ":5: 'x' is not a valid integer value\n" + "5 lines, 3 bad\n");

    Sources("3,1,Ok,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n");
    run = RunDb(FHome, {"check", "--program-folder", FProgram});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, "1 line, 0 bad\n");
}

TEST_F(NorvantaDb, CheckWarnsOfImplausibleValuesAndStrictMakesThemErrors) {
    Sources("3,1,Oslo,10.75,59.9,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n"
            "3,1,M\xC3\xBCnchen,48.35,11.79,1,453,29.7,19.2,-14.9,1.8,33.1,-17.4,11.6\n");
    const std::string file = FProgram + "/Norvanta.csv";
    const std::string warnings =
        file + ":2: warning: the line holds UTF-8 letters ('M\xC3\x83\xC2\xBCnchen' reads as "
               "'M\xC3\xBCnchen'): the file looks saved as UTF-8, and the database would hold "
               "mangled names (save it as Windows-1252)\n";
    TRun run = RunDb(FHome, {"check", "--program-folder", FProgram});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, warnings + "2 lines, 0 bad, 1 warning\n");

    // Latitude and longitude swapped where the latitude cannot be one: as errors with --strict.
    Sources("3,1,Oslo,100.75,59.9,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n");
    run = RunDb(FHome, {"check", "--strict", "--program-folder", FProgram});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, file + ":1: latitude 100.75 is outside -90 to 90 (off globe); "
                              "latitude and longitude look swapped\n1 line, 0 bad, 1 warning\n");
}

TEST_F(NorvantaDb, ImportAppendsThePlacesOfWeatherFilesAllOrNothing) {
    FHome.Write("Quorvane/Norvanta/Regions.idx", "[+All]\r\nNOR=3\r\n[NOR]\r\n"
                                                 "Akershus=7\r\nWest=8\r\n");
    FHome.Write("Quorvane/Norvanta/Norvanta.csv", "");
    const std::string weather = std::string(NORVANTA_FIXTURES) + "/weather/";
    const std::string oslo =
        "3,7,Oslo Fornebu,59.90,10.75,1.0,94.0,26.5,18.2,-19.8,4.6,30.5,-24,9.5\r\n";

    TRun run = RunDb(
        FHome, {"import", "--program-folder", FProgram, "--dry-run", weather + "oslo-2009.epw"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "3,7,Oslo Fornebu,59.90,10.75,1.0,94.0,26.5,18.2,-19.8,4.6,30.5,-24,9.5\n");
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"), "");

    // One file fails: nothing is added, and the error names the file and the choices.
    run = RunDb(FHome, {"import", "--program-folder", FProgram, weather + "oslo-2009.epw",
                        weather + "bergen-2013.epw"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, weather + "bergen-2013.epw: no sub-region of region 'NOR' is named "
                                 "'Hordaland' (the file's state or province); name one of them "
                                 "as the sub-region: Akershus (7), West (8)\nNothing was added.\n");
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"), "");

    run = RunDb(FHome, {"import", "--program-folder", FProgram, "--region", "nor", "--sub-region",
                        "akershus", weather + "oslo-2009.epw"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "1 place added to Norvanta.csv\n");
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"), oslo);

    run = RunDb(FHome, {"import", "--program-folder", FProgram, "--region=3", "--sub-region=8",
                        weather + "oslo-2009.epw", weather + "lodz-utf8.epw"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "2 places added to Norvanta.csv\n");
    EXPECT_EQ(run.Err, weather + "lodz-utf8.epw: the name '\xC5\x81\xC3\xB3\x64\xC5\xBA "
                                 "Lublinek' holds letters that Windows-1252 lacks; written as "
                                 "'L\xC3\xB3"
                                 "dz Lublinek'\n");
    run = RunDb(FHome, {"import", "--program-folder", FProgram, "--region=3", "--sub-region=8",
                        weather + "oslo-2009.epw"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "0 places added to Norvanta.csv, 1 already there\n");
    EXPECT_EQ(run.Err, weather + "oslo-2009.epw: 'Oslo Fornebu' already stands in region NOR, "
                                 "sub-region West; not added again\n");

    run = RunDb(FHome, {"import", "--program-folder", FProgram});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("import needs at least one weather file"), std::string::npos);
}

TEST_F(NorvantaDb, DumpOfABuildBuildsTheSameBytes) {
    // Values chosen to be awkward: long fractions, the extremes of the float range, subnormals,
    // negative zero, exponents, a name with Windows-1252 letters and a trailing blank.
    Sources("3,1,Troms\xF8 ,69.6492,18.9553,1,10,19.5,14,-14,6,27,-18,6\n"
            "-7,0x10,Far,0.1,-0.0,3.4028234e38,1e-45,1.17549435e-38,-2.5e-3,.5,5.,+7,1E3,-1e-40\n"
            "3,2,Name of exactly thirty bytes!,1,2,3,4,5,6,7,8,9,10,11\n");
    ASSERT_EQ(RunDb(FHome, {"build", "--program-folder", FProgram}).Status, 0);
    const std::string built = TempHome::Read(FProgram + "/+All.wdb");

    TRun dump = RunDb(FHome, {"dump", FProgram + "/+All.wdb"});
    ASSERT_EQ(dump.Status, 0) << dump.Err;
    Sources(dump.Out);
    ASSERT_EQ(RunDb(FHome, {"build", "--program-folder", FProgram}).Status, 0);
    EXPECT_EQ(TempHome::Read(FProgram + "/+All.wdb"), built);
    EXPECT_EQ(dump.Out.substr(0, dump.Out.find('\r')),
              "3,1,Troms\xF8 ,69.6492,18.9553,1,10,19.5,14,-14,6,27,-18,6");
}

TEST_F(NorvantaDb, DumpWritesCsvAndGeoJsonForOtherPrograms) {
    Sources("3,1,Troms\xF8,69.65,18.96,1,10,19.5,14,-14,6,27,-18,6\n"
            "3,2,Say \"Hi\",-0.5,-179.5,-12,0,30,25,20,4,33,18,8\n");
    ASSERT_EQ(RunDb(FHome, {"build", "--program-folder", FProgram}).Status, 0);
    TRun run = RunDb(FHome, {"dump", "--format", "csv", FProgram + "/+All.wdb"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "RegionNumber,SubRegionNumber,PlaceName,Latitude,Longitude,TimeZone,"
                       "Altitude,CoolingDryBulb,CoolingWetBulb,HeatingTemperature,WindSpeed,"
                       "MaxDryBulb,MinDryBulb,DryBulbRange\r\n"
                       "3,1,Troms\xC3\xB8,69.65,18.96,1,10,19.5,14,-14,6,27,-18,6\r\n"
                       "3,2,\"Say \"\"Hi\"\"\",-0.5,-179.5,-12,0,30,25,20,4,33,18,8\r\n");
    run = RunDb(FHome, {"dump", "--format=geojson", FProgram + "/+All.wdb"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.rfind("{\"type\":\"FeatureCollection\",\"features\":[\n{\"type\":"
                            "\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":"
                            "[18.96,69.65]},",
                            0),
              0u)
        << run.Out;
    EXPECT_NE(run.Out.find("\"coordinates\":[-179.5,-0.5]},\"properties\":{\"RegionNumber\":3,"
                           "\"SubRegionNumber\":2,\"PlaceName\":\"Say \\\"Hi\\\"\""),
              std::string::npos)
        << run.Out;
    EXPECT_EQ(run.Out.substr(run.Out.size() - 4), "\n]}\n");

    run = RunDb(FHome, {"dump", "--format", "kml", FProgram + "/+All.wdb"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("unknown format 'kml' (source, csv or geojson)"), std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Out, "");
}

TEST_F(NorvantaDb, UsageErrorsAndMissingFilesAreClear) {
    TRun run = RunDb(FHome, {"build", "--colour", "red"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("unknown option --colour"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("Usage: norvanta-db build"), std::string::npos);

    run = RunDb(FHome, {"frobnicate"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("unknown command 'frobnicate'"), std::string::npos);

    run = RunDb(FHome, {"dump", FHome.Path("missing.wdb")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "File not found.\n" + FHome.Path("missing.wdb") + "\n");

    run = RunDb(FHome, {"check", FHome.Path("missing.csv")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "File not found.\n" + FHome.Path("missing.csv") + "\n");

    for (const char* command : {"build", "check", "dump", "revisions", "import"}) {
        run = RunDb(FHome, {command, "--help"});
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Out.rfind(std::string("Usage: norvanta-db ") + command, 0), 0u) << command;
    }
}

TEST_F(NorvantaDb, RevisionsWritesWhatPostWouldMailAndMailsNothing) {
    const std::string regions = "[+All]\r\nEurope=1\r\n";
    auto sources = [&](const std::string& current, const std::string& installation) {
        FHome.Write("Quorvane/Norvanta/Norvanta.csv", current);
        FHome.Write("Quorvane/Norvanta/bak/Norvanta.csv", installation);
        FHome.Write("Quorvane/Norvanta/Regions.idx", regions);
    };
    sources("a\r\nB2\r\nc\r\nd\r\n", "a\r\nb\r\nc\r\n");
    TRun run = RunDb(FHome, {"revisions", "--program-folder", FProgram});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "2 revision lines written to MyLocations.csv\n");
    EXPECT_EQ(TempHome::Read(FProgram + "/MyLocations.csv"), "B2\r\nd\r\n");
    EXPECT_EQ(TempHome::Read(FProgram + "/MyRegions.idx"), regions);

    sources("a\r\n", "A\r\n");
    run = RunDb(FHome, {"revisions", "--program-folder", FProgram});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "0 revision lines written to MyLocations.csv\n");

    fs::remove(FProgram + "/bak/Norvanta.csv");
    run = RunDb(FHome, {"revisions", "--program-folder", FProgram});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "File not found.\n" + FProgram + "/bak/Norvanta.csv\n");

    // A region index that cannot be copied is a failure, and no older MyRegions.idx stays.
    sources("a\r\nnew\r\n", "a\r\n");
    ASSERT_TRUE(fs::exists(FProgram + "/MyRegions.idx"));
    fs::remove(FProgram + "/Regions.idx");
    run = RunDb(FHome, {"revisions", "--program-folder", FProgram});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "File not found.\n" + FProgram + "/Regions.idx\n");
    EXPECT_FALSE(fs::exists(FProgram + "/MyRegions.idx"));

    // A MyRegions.idx that cannot be replaced (made read-only, or a folder in its place) stops
    // the pair before either file is written: the earlier pair stays together, as it was.
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "read-only");
        sources("a\r\nnew\r\n", "a\r\n");
        run = RunDb(FHome, {"revisions", "--program-folder", FProgram});
        ASSERT_EQ(run.Status, 0) << run.Err;
        if (folder) {
            fs::remove(FProgram + "/MyRegions.idx");
            fs::create_directory(FProgram + "/MyRegions.idx");
        } else {
            fs::permissions(FProgram + "/MyRegions.idx", fs::perms::owner_read);
        }
        FHome.Write("Quorvane/Norvanta/Norvanta.csv", "a\r\nnewer\r\n");
        const TFolderSnapshot before = SnapshotFolder(FProgram);
        run = RunDb(FHome, {"revisions", "--program-folder", FProgram});
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find(FProgram + "/MyRegions.idx"), std::string::npos) << run.Err;
        EXPECT_EQ(SnapshotFolder(FProgram), before);
        fs::remove_all(FProgram + "/MyRegions.idx");
    }
}

// Folder names from the command line are used as the bytes they came as, whatever script they are
// in and even when they are no UTF-8; an error names the folder the same way.
TEST_F(NorvantaDb, AnyFolderNameWorks) {
    const std::string line = "3,1,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n";
    for (const TFolderName& name : FolderNames()) {
        SCOPED_TRACE(name.Tag);
        const std::string root = FHome.Path(name.Bytes) + "/";
        const std::string program = root + "Quorvane/Norvanta";
        FHome.Write(name.Bytes + "/Quorvane/Norvanta/Norvanta.csv", line + line);
        FHome.Write(name.Bytes + "/Quorvane/Norvanta/bak/Norvanta.csv", line);
        FHome.Write(name.Bytes + "/Quorvane/Norvanta/Regions.idx", "[+All]\nNorway=3\n[Norway]\n");
        fs::create_directories(root + "Quorvane/Common Files");

        TRun run = RunDb(FHome, {"build", "--program-folder", program});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(fs::file_size(root + "Quorvane/Common Files/Norway.wdb"), 2 * 84u);

        run = RunDb(FHome, {"check", "--program-folder", program});
        EXPECT_EQ(run.Status, 0) << run.Err;
        run = RunDb(FHome, {"revisions", "--program-folder", program});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(TempHome::Read(program + "/MyLocations.csv"),
                  line.substr(0, line.size() - 1) + "\r\n");

        run = RunDb(FHome, {"build", "--program-folder", root + "missing"});
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Err.substr(0, run.Err.find('\n')),
                  "norvanta-db build: no such program folder: " + root + "missing/");
    }
}

// export --ddy: which places, the origin beside the source, refusals, and the file of -o.
class NorvantaDbExport : public NorvantaDb {
protected:
    std::string FSource;
    void SetUp() override {
        NorvantaDb::SetUp();
        Sources("3,1,Oslo,59.91,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n"
                "3,1,Bergen,60.38,5.33,1,12,23,16,-10,5.5,27,-12,7\n"
                "3,2,Bergen,60.4,5.3,1,50,23,16,-11,5.5,27,-13,7\n"
                "4,1,Hobart,-42.83,147.5,10,4,28,18,1.5,3,33,-1,10\n");
        FHome.Write("Quorvane/Norvanta/Regions.idx",
                    "[+All]\nNorway=3\nTasmania=4\n[Norway]\nEast=1\nWest=2\n[Tasmania]\nAll=1\n");
        FSource = FProgram + "/Norvanta.csv";
        FHome.Write("Quorvane/Norvanta/Norvanta.origin",
                    "region\tsub-region\tname\tsource\tfile\tstation\tcoldest-month\theating-99\n"
                    "3\t1\tOslo\tepw\toslo.epw\t014880\t2\t-16.9\n");
    }
    TRun Export(std::vector<std::string> args) {
        args.insert(args.begin(), {"export", "--ddy", "--database", FSource});
        return RunDb(FHome, args);
    }
    static size_t Count(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

TEST_F(NorvantaDbExport, PlacesByNameNumberRegionOrAll) {
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        std::vector<std::string> Places; // in the order written
        const char* Err;
    } cases[] = {
        {{"oslo"}, 0, {"Oslo"}, ""},
        {{"Hobart", "Oslo"}, 0, {"Hobart", "Oslo"}, ""},
        {{"3,2,bergen"}, 0, {"Bergen"}, ""},
        {{"Bergen"},
         1,
         {},
         "'Bergen' names 2 places; name one as REGION,SUB-REGION,NAME:\n  "
         "3,1,Bergen\n  3,2,Bergen\n"},
        {{"Oslo", "Trondheim"}, 1, {}, "no place 'Trondheim' in "},
        {{"--all"}, 0, {"Oslo", "Bergen", "Bergen", "Hobart"}, ""},
        {{"--all", "--region", "Tasmania"}, 0, {"Hobart"}, ""},
        {{"--all", "--region", "3"}, 0, {"Oslo", "Bergen", "Bergen"}, ""},
        {{"--all", "--region", "Sweden"}, 2, {}, "--region: no region named 'Sweden'"},
        {{}, 2, {}, "export needs places, or --all"},
        {{"--all", "Oslo"}, 2, {}, "--all takes no place names"},
        {{"--heating", "98", "Oslo"}, 2, {}, "--heating takes 99.6 or 99, not '98'"},
        {{"--cooling", "5", "Oslo"}, 2, {}, "--cooling takes 0.4, 1 or 2, not '5'"},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args = c.Args;
        args.insert(args.begin(), {"--program-folder", FProgram});
        const TRun run = Export(args);
        SCOPED_TRACE(c.Args.empty() ? "" : c.Args[0]);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
        std::string order;
        for (size_t at = run.Out.find("\nSite:Location,\n  "); at != std::string::npos;
             at = run.Out.find("\nSite:Location,\n  ", at + 1)) {
            const size_t start = at + 18;
            order += run.Out.substr(start, run.Out.find(',', start) - start) + " ";
        }
        std::string expected;
        for (const std::string& place : c.Places)
            expected += place + " ";
        EXPECT_EQ(order, expected);
        if (c.Status != 0) {
            EXPECT_EQ(run.Out, "");
        }
    }
    // Without --ddy there is no format to write.
    const TRun run = RunDb(FHome, {"export", "--database", FSource, "Oslo"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("export needs --ddy"), std::string::npos) << run.Err;
}

TEST_F(NorvantaDbExport, TheOriginBesideTheSourceGivesWhatTheRecordLacks) {
    TRun run = Export({"Oslo", "Hobart"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("! Oslo: station WMO 014880, source oslo.epw\n"), std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("  2,                        !- Month\n"), std::string::npos);
    // Hobart has no origin and lies south of the equator: July for heating, January for cooling.
    EXPECT_NE(run.Out.find("! Coldest month not known: July taken (south of the equator)\n"),
              std::string::npos);
    EXPECT_NE(run.Out.find("! Hottest month not known: January taken (south of the equator)\n"),
              std::string::npos);

    // Another percentile: Oslo's origin carries it, Hobart's does not (no origin): Hobart is left
    // out with the reason, Oslo written, and the status says not everything was.
    run = Export({"--heating", "99", "Oslo", "Hobart"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Out.find("Oslo Ann Htg 99% Condns DB"), std::string::npos);
    EXPECT_NE(run.Out.find("  -16.9,                    !- Maximum Dry-Bulb Temperature {C}\n"),
              std::string::npos);
    EXPECT_EQ(run.Out.find("Hobart"), std::string::npos);
    EXPECT_EQ(run.Err, "norvanta-db export: Hobart (4,1): no heating 99 % value: the place has no "
                       "known origin to take it from; left out\n");
    // Nothing at all to write: nothing written.
    run = Export({"--cooling", "2", "Oslo"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("no cooling 2 % values: its source oslo.epw does not carry it"),
              std::string::npos)
        << run.Err;
}

TEST_F(NorvantaDbExport, OutputFileIsReplacedWholeOrLeftAsItWas) {
    const std::string target = FHome.Write("out/places.ddy", "the old file");
    ::chmod(target.c_str(), 0640);
    TRun run = Export({"-o", target, "Oslo"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    const std::string written = TempHome::Read(target);
    EXPECT_EQ(Count(written, "SizingPeriod:DesignDay,"), 2u);
    EXPECT_EQ(written.back(), '\n');
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The same text as on standard output.
    EXPECT_EQ(written, Export({"Oslo"}).Out);

    // Failures leave the file as it was and no staged copy beside it: a place that is not there,
    // a percentile refused for every place, a folder that does not exist.
    FHome.Write("out/places.ddy", "the old file");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", target, "Nowhere"},
          std::vector<std::string>{"--cooling", "1", "-o", target, "Oslo"}}) {
        run = Export(args);
        EXPECT_EQ(run.Status, 1) << args[0];
        EXPECT_EQ(TempHome::Read(target), "the old file");
        EXPECT_EQ(std::distance(fs::directory_iterator(FHome.Path("out")), {}), 1);
    }
    run = Export({"-o", FHome.Path("missing/places.ddy"), "Oslo"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find(FHome.Path("missing/places.ddy")), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(FHome.Path("missing")));
    run = Export({"Oslo", "-o"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("-o needs a file name"), std::string::npos) << run.Err;
}

// A target that is no regular file (a FIFO here, /dev/null as users write) is written, never
// replaced by a file of ours.
TEST_F(NorvantaDbExport, OutputIntoAFifoGoesThroughIt) {
    const std::string fifo = FHome.Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading without waiting for a writer; one place fits the pipe's buffer, so the
    // export ends before anything is read, and a file put in the FIFO's place reads as nothing.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const TRun run = Export({"-o", fifo, "Oslo"});
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<size_t>(n));
    ::close(reader);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(received, Export({"Oslo"}).Out);
    EXPECT_TRUE(fs::is_fifo(fifo));
    for (const auto& entry : fs::directory_iterator(FHome.Path("")))
        EXPECT_EQ(entry.path().filename().string().rfind(".norvanta", 0), std::string::npos);
    // A folder is no file to write.
    const TRun folder = Export({"-o", FHome.Path(""), "Oslo"});
    EXPECT_EQ(folder.Status, 1);
}

// dump --format csv --origin: the origin's columns after the record's; without --origin the
// rows are as they were.
TEST_F(NorvantaDbExport, DumpWithOriginAddsItsColumns) {
    FHome.Write("Quorvane/Norvanta/Norvanta.origin",
                "name\tregion\tsub-region\tedition\tstation\tperiod\theating-percentile\t"
                "cooling-percentile\tclimate-zone\n"
                "Oslo\t3\t1\t2009\t014880\t1982-1999\t99.6\t0.4\t6A\n"
                "Hobart\t4\t1\t2021\t\"94,970\"\t\t99\t1\t\n");
    ASSERT_EQ(RunDb(FHome, {"build", "--program-folder", FProgram}).Status, 0);
    const std::string db = FShared + "/+All.wdb";
    const TRun plain = RunDb(FHome, {"dump", "--format", "csv", db});
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    EXPECT_EQ(plain.Out.substr(0, plain.Out.find('\n') + 1),
              "RegionNumber,SubRegionNumber,PlaceName,Latitude,Longitude,TimeZone,Altitude,"
              "CoolingDryBulb,CoolingWetBulb,HeatingTemperature,WindSpeed,MaxDryBulb,MinDryBulb,"
              "DryBulbRange\r\n");
    const TRun run =
        RunDb(FHome, {"dump", "--format", "csv", "--origin", "--program-folder", FProgram, db});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "RegionNumber,SubRegionNumber,PlaceName,Latitude,Longitude,TimeZone,Altitude,"
              "CoolingDryBulb,CoolingWetBulb,HeatingTemperature,WindSpeed,MaxDryBulb,MinDryBulb,"
              "DryBulbRange,Edition,Station,Period,HeatingPercentile,CoolingPercentile,"
              "ClimateZone\r\n"
              "3,1,Oslo,59.91,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5,2009,014880,1982-1999,"
              "99.6,0.4,6A\r\n"
              "3,1,Bergen,60.38,5.33,1,12,23,16,-10,5.5,27,-12,7,,,,,,\r\n"
              "3,2,Bergen,60.4,5.3,1,50,23,16,-11,5.5,27,-13,7,,,,,,\r\n"
              "4,1,Hobart,-42.83,147.5,10,4,28,18,1.5,3,33,-1,10,2021,\"\"\"94,970\"\"\",,99,1,"
              "\r\n");
    // Each row of the plain dump is the start of its row with the origin.
    EXPECT_EQ(Count(plain.Out, "\r\n"), Count(run.Out, "\r\n"));
    const TRun wrong = RunDb(FHome, {"dump", "--origin", db});
    EXPECT_EQ(wrong.Status, 2);
    EXPECT_NE(wrong.Err.find("--origin goes with --format csv"), std::string::npos) << wrong.Err;
}

} // namespace
