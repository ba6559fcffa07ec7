// norvanta-db's command lines, argument list to outcome (status, message, output): "--" ends the
// options, a value is the argument right after its option, whole option names only, options of
// another command refused, a single-dash argument an operand, and every command's -h and --help.
#include "RunProgram.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kOslo = "3,1,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n";
const char* const kAirport = "3,1,Oslo Airport,60.2,11.08,1,208,25,17,-22,3.5,31,-29,11\r\n";

const char* const kCommands[] = {"build",  "check",   "dump",  "revisions", "import",
                                 "find",   "nearest", "diff",  "merge",     "undo",
                                 "update", "origin",  "export"};

class CommandLine : public ::testing::Test {
protected:
    TempHome FHome;
    std::string FProgram = FHome.Path("Quorvane/Norvanta");

    // Two places, built; beside them in the working folder (the home) the database as
    // "--x.wdb" and the source as "-y.csv".
    void SetUp() override {
        fs::create_directories(FHome.Path("Quorvane/Common Files"));
        const std::string csv = std::string(kOslo) + kAirport;
        FHome.Write("Quorvane/Norvanta/Norvanta.csv", csv);
        FHome.Write("Quorvane/Norvanta/Regions.idx",
                    "[+All]\r\nNorway=3\r\n\r\n[Norway]\r\nEast=1\r\n");
        const TRun run = Run({"build", "--program-folder", FProgram});
        ASSERT_EQ(run.Status, 0) << run.Err;
        fs::copy_file(FProgram + "/+All.wdb", FHome.Path("--x.wdb"));
        FHome.Write("-y.csv", csv);
    }

    TRun Run(std::vector<std::string> args) const {
        return RunProgram(FHome, NORVANTA_DB, std::move(args));
    }
};

TEST_F(CommandLine, ArgumentListsAndTheirOutcome) {
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        std::string Said; // the first line of standard error, "" for nothing said
        std::string Out;  // standard output
    };
    const std::string places = std::string(kOslo) + kAirport;
    const TCase cases[] = {
        // "--" ends the options.
        {{"dump", "--", "--x.wdb"}, 0, "", places},
        {{"dump", "--format", "csv", "--", "--x.wdb"},
         0,
         "",
         "RegionNumber,SubRegionNumber,PlaceName,Latitude,Longitude,TimeZone,Altitude,"
         "CoolingDryBulb,CoolingWetBulb,HeatingTemperature,WindSpeed,MaxDryBulb,MinDryBulb,"
         "DryBulbRange\r\n" +
             places},
        {{"diff", "--", "--x.wdb", "-y.csv"}, 0, "", ""},
        {{"dump", "--", "--help"}, 1, "File not found.", ""},
        {{"dump", "--", "-h"}, 1, "File not found.", ""},
        {{"export", "--ddy", "--program-folder", FProgram, "--database", "--x.wdb", "--", "-o"},
         1,
         "no place '-o' in --x.wdb; nothing was written.",
         ""},
        {{"find", "--database", "--x.wdb", "--", "--count", "1"},
         1,
         "norvanta-db find: no place fits '--count 1'",
         ""},
        // Without it, a name that begins with "--" is an option, here one without its value.
        {{"dump", "--x.wdb"}, 2, "norvanta-db dump: option --x.wdb needs a value", ""},
        // A single dash begins an operand: a file, a negative coordinate.
        {{"check", "-y.csv"}, 0, "", "2 lines, 0 bad\n"},
        {{"dump", "-"}, 1, "File not found.", ""},
        {{"nearest", "--database", "--x.wdb", "--count", "1", "-59.9", "-169.25"},
         0,
         "",
         std::string("19977.0\t") + kAirport},
        // Options and operands in any order.
        {{"check", "-y.csv", "--strict"}, 0, "", "2 lines, 0 bad\n"},
        {{"find", "oslo", "--database", "--x.wdb", "--count", "1"}, 0, "", kOslo},
        // A value is the argument right after its option, whatever it looks like, or follows '='.
        {{"find", "--database", "--x.wdb", "--count", "1", "oslo"}, 0, "", kOslo},
        {{"find", "--database=--x.wdb", "--count=1", "oslo"}, 0, "", kOslo},
        {{"build", "--program-folder", "--help"},
         2,
         "norvanta-db build: no such program folder: --help/",
         ""},
        {{"export", "--program-folder", FProgram, "--database", "--x.wdb", "-o", "--ddy", "Oslo"},
         2,
         "norvanta-db export: export needs --ddy (EnergyPlus design days, the one format it "
         "writes)",
         ""},
        {{"export", "--ddy", "--program-folder", FProgram, "--database", "--x.wdb", "-o",
          "short.ddy", "Oslo"},
         0,
         "",
         ""},
        {{"export", "--ddy", "--program-folder", FProgram, "--database", "--x.wdb",
          "--output=long.ddy", "Oslo"},
         0,
         "",
         ""},
        // An unknown option.
        {{"build", "--colour", "red"}, 2, "norvanta-db build: unknown option --colour", ""},
        {{"dump", "--colour=red", "--", "--x.wdb"},
         2,
         "norvanta-db dump: unknown option --colour",
         ""},
        // Whole names only: getopt's abbreviations are refused.
        {{"dump", "--form", "csv", "--", "--x.wdb"},
         2,
         "norvanta-db dump: unknown option --form",
         ""},
        {{"check", "--stri", "-y.csv"}, 2, "norvanta-db check: unknown option --stri", ""},
        {{"check", "--stri"}, 2, "norvanta-db check: option --stri needs a value", ""},
        {{"dump", "--he"}, 2, "norvanta-db dump: option --he needs a value", ""},
        // A flag takes no value.
        {{"check", "--strict=yes", "-y.csv"}, 2, "norvanta-db check: unknown option --strict", ""},
        // A missing value.
        {{"find", "--database", "--x.wdb", "oslo", "--count"},
         2,
         "norvanta-db find: option --count needs a value",
         ""},
        {{"build", "--program-folder"},
         2,
         "norvanta-db build: option --program-folder needs a value",
         ""},
        {{"export", "--ddy", "--program-folder", FProgram, "--database", "--x.wdb", "Oslo", "-o"},
         2,
         "norvanta-db export: -o needs a file name",
         ""},
        // An option given twice: the last value counts.
        {{"find", "--database", "--x.wdb", "--count", "2", "--count", "1", "oslo"}, 0, "", kOslo},
        {{"find", "--database", "--x.wdb", "--count", "1", "--count", "2", "oslo"}, 0, "", places},
        {{"check", "--strict", "--strict", "-y.csv"}, 0, "", "2 lines, 0 bad\n"},
        // An option of another command.
        {{"build", "--strict", "x"}, 2, "norvanta-db build: unknown option --strict", ""},
        {{"build", "--strict"}, 2, "norvanta-db build: option --strict needs a value", ""},
        {{"dump", "--count", "3", "--", "--x.wdb"},
         2,
         "norvanta-db dump: unknown option --count",
         ""},
        {{"find", "--format", "csv", "oslo"}, 2, "norvanta-db find: unknown option --format", ""},
        {{"dump", "-o", "out", "--", "--x.wdb"},
         2,
         "norvanta-db dump: dump needs exactly one "
         "database file",
         ""},
        // The program's own arguments.
        {{"frobnicate"}, 2, "norvanta-db: unknown command 'frobnicate'", ""},
        {{"--build"}, 2, "norvanta-db: unknown command '--build'", ""},
    };
    for (const TCase& c : cases) {
        std::string line;
        for (const std::string& arg : c.Args)
            line += " " + arg;
        SCOPED_TRACE(line);
        const TRun run = Run(c.Args);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_EQ(run.Err.substr(0, run.Err.find('\n')), c.Said);
        EXPECT_EQ(run.Out, c.Out);
        // A usage error shows the usage of the command after the message.
        if (c.Status == 2 && c.Said.rfind("norvanta-db " + c.Args[0] + ":", 0) == 0) {
            EXPECT_EQ(run.Err, c.Said + "\n\n" + Run({c.Args[0], "--help"}).Out);
        }
    }
    // export wrote the files its -o and --output named.
    EXPECT_NE(TempHome::Read(FHome.Path("short.ddy")).find("Site:Location,"), std::string::npos);
    EXPECT_EQ(TempHome::Read(FHome.Path("long.ddy")), TempHome::Read(FHome.Path("short.ddy")));
}

// -h and --help, anywhere before "--" and whatever else is given, print the usage of the command
// and do nothing else.
TEST_F(CommandLine, EveryCommandHasHelp) {
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        const TRun help = Run({command, "--help"});
        EXPECT_EQ(help.Status, 0);
        EXPECT_EQ(help.Err, "");
        EXPECT_EQ(help.Out.rfind(std::string("Usage: norvanta-db ") + command + " ", 0), 0u)
            << help.Out;
        for (const std::vector<std::string>& args : {std::vector<std::string>{command, "-h"},
                                                     {command, "an-operand", "-h"},
                                                     {command, "-y.csv", "--help", "another"}}) {
            const TRun run = Run(args);
            EXPECT_EQ(run.Status, 0) << args.back();
            EXPECT_EQ(run.Out, help.Out);
            EXPECT_EQ(run.Err, "");
        }
    }
    const TRun usage = Run({"--help"});
    EXPECT_EQ(usage.Status, 0);
    EXPECT_EQ(usage.Out.rfind("Usage: norvanta-db COMMAND [OPTIONS]\n", 0), 0u);
    EXPECT_EQ(Run({"-h"}).Out, usage.Out);
    const TRun none = Run({});
    EXPECT_EQ(none.Status, 2);
    EXPECT_EQ(none.Out, usage.Out);
}

} // namespace
