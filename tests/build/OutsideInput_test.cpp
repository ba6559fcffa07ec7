// norvanta-db against what comes from outside: special files where a file is expected, names
// that a spreadsheet or a terminal would run, odd option values, damaged databases, and an
// output that fills up part of the way.
#include "RunProgram.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

TRun RunDb(const TempHome& home, std::vector<std::string> args) {
    return RunProgram(home, NORVANTA_DB, std::move(args));
}

// Runs the companion with its standard output on `output` (a file, /dev/full, a terminal), at
// most `limit` bytes of file size (0: none) and SIGXFSZ and SIGPIPE ignored; gives the status
// and what it wrote to standard error. Killed after 20 s (status -1), so a hang fails the test.
TRun RunDbInto(const TempHome& home, std::vector<std::string> args, int output, rlim_t limit = 0) {
    args.insert(args.begin(), NORVANTA_DB);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string err = home.Path("stderr");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (e < 0 || ::dup2(e, 2) < 0 || ::dup2(output, 1) < 0)
            ::_exit(126);
        ::signal(SIGXFSZ, SIG_IGN);
        ::signal(SIGPIPE, SIG_IGN);
        if (limit) {
            const rlimit size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    TRun run;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.Err = "killed after 20 s";
            return run;
        }
        ::usleep(10000);
    }
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Err = TempHome::Read(err);
    return run;
}

class OutsideInput : public ::testing::Test {
protected:
    TempHome FHome;
    std::string FProgram = FHome.Path("Quorvane/Norvanta");
    std::string FShared = FHome.Path("Quorvane/Common Files");

    void SetUp() override { fs::create_directories(FShared); }

    // Builds `csv` and gives the path of the installed +All.wdb.
    std::string Built(const std::string& csv) {
        FHome.Write("Quorvane/Norvanta/Norvanta.csv", csv);
        FHome.Write("Quorvane/Norvanta/Regions.idx", "[+All]\nNorway=3\n[Norway]\nEast=1\n");
        const TRun run = RunDb(FHome, {"build", "--program-folder", FProgram});
        EXPECT_EQ(run.Status, 0) << run.Err;
        return FProgram + "/+All.wdb";
    }

    // A source of `count` places, each line about 60 bytes.
    static std::string ManyPlaces(int count) {
        std::string csv;
        for (int i = 0; i < count; ++i)
            csv += "3,1,Place " + std::to_string(i) + "," + std::to_string(i % 89) +
                   ".5,10.75,9,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n";
        return csv;
    }
};

// Every reader refuses what is no regular file before it reads: a FIFO nobody writes would block
// the open, /dev/zero would be read for ever.
TEST_F(OutsideInput, ReadersRefuseSpecialFilesWithoutWaiting) {
    const std::string fifo = FHome.Path("places.fifo"), fifoDb = FHome.Path("places.wdb");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(fifoDb.c_str(), 0600), 0);
    const std::string folder = FHome.Path("Documents");
    struct TCase {
        std::vector<std::string> Args;
        std::string File;
        int Status;
        std::string Message;
    } cases[] = {
        {{"dump", fifo}, fifo, 1, "Invalid filename."},
        {{"dump", "/dev/zero"}, "/dev/zero", 1, "Invalid filename."},
        {{"dump", folder}, folder, 1, "File access denied."},
        {{"find", "--database", "/dev/zero", "oslo"}, "/dev/zero", 1, "Invalid filename."},
        {{"find", "--database", fifoDb, "oslo"}, fifoDb, 1, "Invalid filename."},
        {{"nearest", "--database", "/dev/zero", "1", "2"}, "/dev/zero", 1, "Invalid filename."},
        {{"nearest", "--database", fifo, "1", "2"}, fifo, 1, "Invalid filename."},
        {{"check", fifo}, fifo, 1, "Invalid filename."},
        {{"check", "/dev/zero"}, "/dev/zero", 1, "Invalid filename."},
        {{"diff", fifo, "/dev/zero"}, fifo, 2, "Invalid filename."},
    };
    const int out = ::open(FHome.Path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(out, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args[0] + " " + c.Args[1] + " " + c.File);
        const TRun run = RunDbInto(FHome, c.Args, out);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_EQ(run.Err, c.Message + "\n" + c.File + "\n");
    }
    ::close(out);
}

TEST_F(OutsideInput, CsvMakesANameThatBeginsLikeAFormulaText) {
    const std::string db =
        Built("3,1,=HYPERLINK(\"http://x.example\"),1,2,1,0,20,15,-5,3,25,-10,8\n"
              "3,1,+1,1,2,1,0,20,15,-5,3,25,-10,8\n"
              "3,1,-2+3,1,2,1,0,20,15,-5,3,25,-10,8\n"
              "3,1,@SUM(A1),1,2,1,0,20,15,-5,3,25,-10,8\n"
              "3,1,A=B,-1,-2,1,0,20,15,-5,3,25,-10,8\n");
    const TRun run = RunDb(FHome, {"dump", "--format", "csv", db});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.substr(run.Out.find('\n') + 1),
              "3,1,\"'=HYPERLINK(\"\"http://x.example\"\")\",1,2,1,0,20,15,-5,3,25,-10,8\r\n"
              "3,1,'+1,1,2,1,0,20,15,-5,3,25,-10,8\r\n"
              "3,1,'-2+3,1,2,1,0,20,15,-5,3,25,-10,8\r\n"
              "3,1,'@SUM(A1),1,2,1,0,20,15,-5,3,25,-10,8\r\n"
              "3,1,A=B,-1,-2,1,0,20,15,-5,3,25,-10,8\r\n");
    const TRun help = RunDb(FHome, {"dump", "--help"});
    EXPECT_NE(help.Out.find("apostrophe"), std::string::npos) << help.Out;
}

// An output that cannot take everything, from the first byte or only the last part, makes the
// command fail with the system's own reason, said once; also when the output is larger than
// the output buffer.
TEST_F(OutsideInput, AnOutputThatFillsUpReportsTheSystemsReasonOnce) {
    const std::string db = Built(ManyPlaces(4000));
    // check warns of every place (its time zone lies 8 h from its longitude): its report runs to
    // some 400 KB, written in parts and by the final flush.
    const std::vector<std::vector<std::string>> commands = {
        {"dump", db},
        {"dump", "--format", "geojson", db},
        {"check", "--program-folder", FProgram},
        {"nearest", "--count", "3000", "--database", db, "1", "2"},
        {"find", "--count", "3000", "--database", db, "place"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const std::string file = FHome.Path("output");
        int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const TRun whole = RunDbInto(FHome, args, out);
        ::close(out);
        const auto size = fs::file_size(file);
        ASSERT_GT(size, 100000u) << whole.Err;
        const int trouble = args[0] == "nearest" || args[0] == "find" ? 2 : 1;
        struct TLimit {
            const char* Where;
            rlim_t Limit;
            std::string Reason;
        } limits[] = {
            {"/dev/full", 0, "No space left on device"},
            {"file", 1000, "File too large"},
            {"file", static_cast<rlim_t>(size) / 2, "File too large"},
            {"file", static_cast<rlim_t>(size) - 10, "File too large"},
        };
        for (const TLimit& l : limits) {
            SCOPED_TRACE(std::string(l.Where) + " " + std::to_string(l.Limit));
            out = ::open(l.Limit ? file.c_str() : "/dev/full", O_WRONLY | O_CREAT | O_TRUNC, 0666);
            ASSERT_GE(out, 0);
            const TRun run = RunDbInto(FHome, args, out, l.Limit);
            ::close(out);
            EXPECT_EQ(run.Status, std::max(trouble, whole.Status));
            const std::string said = "Cannot write the output. " + l.Reason + ".";
            const size_t at = run.Err.find(said);
            EXPECT_NE(at, std::string::npos) << run.Err;
            EXPECT_EQ(run.Err.find("Cannot write", at + 1), std::string::npos) << run.Err;
        }
    }
}

TEST_F(OutsideInput, OddOptionValuesAreUsageErrorsThatSayWhy) {
    const std::string db = Built("3,1,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n");
    struct TCase {
        std::vector<std::string> Args;
        std::string Said;
    } cases[] = {
        {{"diff", "--threshold", "", db, db}, "--threshold: '' is no FIELD=VALUE"},
        {{"diff", "--threshold=heating=1,", db, db}, "--threshold: '' is no FIELD=VALUE"},
        {{"nearest", "--count", "99999999999", "--database", db, "1", "2"},
         "--count 99999999999 is too large (at most 2147483647)"},
        {{"find", "--count", "2147483648", "--database", db, "oslo"},
         "--count 2147483648 is too large"},
        {{"find", "--count", "0", "--database", db, "oslo"},
         "--count needs a whole number above 0, not '0'"},
        {{"nearest", "--database", db, "1e400", "0"}, "'1e400 0': not a latitude and longitude"},
        {{"nearest", "--database", db, "59.9", "1E2"}, "'59.9 1E2': not a latitude and longitude"},
        {{"nearest", "--database", db, "2.5e-3 1"}, "not a latitude and longitude"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args[0] + " " + c.Args[1] + " " + c.Args[2]);
        const TRun run = RunDb(FHome, c.Args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find(c.Said), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
    // The east letter right after a number still reads as the east.
    TRun run = RunDb(FHome, {"nearest", "--database", db, "59.9N 10.75E"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    run = RunDb(FHome, {"nearest", "--database", db, "N59.9E10.75"});
    EXPECT_EQ(run.Status, 0) << run.Err;
}

std::string Fixture(const std::string& name) {
    return TempHome::Read(std::string(NORVANTA_FIXTURES) + "/weather/" + name);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// An impossible value from a weather file or a table never reaches Norvanta.csv: the file is
// refused naming the field (and nothing is added), a table's station is left out with a note.
TEST_F(OutsideInput, ImportRefusesValuesNoPlaceCanHave) {
    const std::string source = "3,1,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n";
    FHome.Write("Quorvane/Norvanta/Norvanta.csv", source);
    FHome.Write("Quorvane/Norvanta/Regions.idx", "[+All]\r\nNorway=3\r\n[Norway]\r\nEast=1\r\n");
    const std::string epw = FHome.Path("shifted.epw");
    FHome.Write("shifted.epw", Replaced(Fixture("oslo-2009.epw"), "Test Data,014880,59.90,10.75",
                                        "Test Data,01,4880,59.90,10.75"));
    TRun run = RunDb(FHome, {"import", "--program-folder", FProgram, "--region", "Norway",
                             "--sub-region", "East", epw});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, epw + ": LOCATION has 11 fields where it has 10: a comma too many shifts "
                             "every field after it\nNothing was added.\n");
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"), source);

    const std::string table = FHome.Path("table.csv");
    FHome.Write("table.csv", Replaced(Fixture("table-2013.csv"), ",Made-up Bay,10020,61.25,",
                                      ",Made-up Bay,10020,161.25,"));
    run = RunDb(FHome, {"import", "--program-folder", FProgram, "--region", "Norway",
                        "--sub-region", "East", table});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Err.find(table + ": station 'Made-up Bay': the latitude '161.25' lies outside "
                                   "-90 to 90; not imported\n"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv").find("Made-up Bay"), std::string::npos);
    EXPECT_NE(TempHome::Read(FProgram + "/Norvanta.csv").find("Made-up Fjord"), std::string::npos);
}

// A user's revision is outside input too: a place name with a control character (which a
// terminal or a spreadsheet would act on) or an impossible value is refused, every such line
// named, and nothing is written; a region name with one as well. check warns of such a name.
TEST_F(OutsideInput, MergeRefusesControlCharactersAndImpossibleValues) {
    const std::string index = "[+All]\r\nNorway=3\r\n[Norway]\r\n+All=0\r\nEast=1\r\n";
    const std::string master = "3,1,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n";
    FHome.Write("Quorvane/Norvanta/Norvanta.csv", master);
    FHome.Write("Quorvane/Norvanta/Regions.idx", index);
    FHome.Write("rev/MyRegions.idx", index);
    const std::string revision = FHome.Write(
        "rev/MyLocations.csv", "3,1,Nul\0Town,60,10,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"
                               "3,1,Bell\x07,60,10,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"
                               "3,1,Good,60,10,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"
                               "3,1,Esc\x1b[2J,60,10,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"
                               "3,1,Del\x7f,60,10,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"
                               "3,1,Ctrl \x9d,60,10,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"
                               "3,1,Far North,95,10,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"
                               "3,1,Odd Zone,60,10,12.28,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"
                               "3,1,Gale,60,10,1,94,26.5,18.2,-19.8,75.5,33,-24,9.5\r\n"s);
    TRun run = RunDb(FHome, {"merge", "--program-folder", FProgram, revision});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err,
              revision +
                  ", line 1: the place name 'Nul\\x00Town' holds the control character "
                  "0x00\n" +
                  revision +
                  ", line 2: the place name 'Bell\\x07' holds the control character "
                  "0x07\n" +
                  revision +
                  ", line 4: the place name 'Esc\\x1b[2J' holds the control "
                  "character 0x1b\n" +
                  revision +
                  ", line 5: the place name 'Del\\x7f' holds the control character "
                  "0x7f\n" +
                  revision +
                  ", line 6: the place name 'Ctrl \\xc2\\x9d' holds the control "
                  "character 0x9d\n" +
                  revision + ", line 7: the latitude 95 lies outside -90 to 90\n" + revision +
                  ", line 8: the time zone 12.28 is not a multiple of 0.25\n" + revision +
                  ", line 9: the wind speed 75.5 lies outside 0 to 75\nNothing was written.\n");
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"), master);
    EXPECT_FALSE(fs::exists(FProgram + "/Norvanta.csv.before-merge"));

    // A region name of the revision's index with a control character.
    FHome.Write("rev/MyRegions.idx", index + "[+All]\r\nBad\x1bRegion=4\r\n");
    FHome.Write("rev/MyLocations.csv", "3,1,Good,60,10,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n");
    run = RunDb(FHome, {"merge", "--program-folder", FProgram, revision});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("the name 'Bad\\x1bRegion' holds the control character 0x1b; nothing "
                           "was written"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(TempHome::Read(FProgram + "/Regions.idx"), index);

    // check warns of the same names in a source.
    FHome.Write("Quorvane/Norvanta/Norvanta.csv",
                master + "3,1,Esc\x1b[2J,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n");
    run = RunDb(FHome, {"check", "--program-folder", FProgram});
    EXPECT_NE(run.Out.find(FProgram + "/Norvanta.csv:2: warning: place name 'Esc\\x1b[2J' holds "
                                      "the control character 0x1b"),
              std::string::npos)
        << run.Out;
}

// The .stat and .ddy of a station whose .epw lies beside name the same place as the .epw: the
// state and the country are the .epw's, so a country or state of two words and a city with an
// underscore are split right, and the second file's place is seen as already there.
TEST_F(OutsideInput, ImportSplitsStatAndDesignDayNamesByTheEpwBeside) {
    FHome.Write("Quorvane/Norvanta/Norvanta.csv", "");
    fs::remove(FProgram + "/Regions.idx");
    struct TStation {
        const char* Base;
        const char* Location; // the .epw's LOCATION fields 1 to 3
        const char* StatName; // the .stat's Location line, or empty
        const char* DdyName;  // the .ddy's Site:Location name, or empty
    } stations[] = {
        {"NZL_Christchurch", "Christchurch,Canterbury,NZL", "Christchurch Canterbury New Zealand",
         ""},
        {"EGY_Cairo", "Cairo Intl Airport,Al Qahirah,EGY", "Cairo Intl Airport Al Qahirah EGY", ""},
        {"CUB_Havana", "HAVANA/JOSE_MARTI,-,CUB", "", "HAVANA/JOSE_MARTI_CUB"},
    };
    std::vector<std::string> files;
    for (const TStation& s : stations) {
        const std::string base = std::string("weather/") + s.Base;
        FHome.Write(base + ".epw",
                    Replaced(Fixture("oslo-2009.epw"), "Oslo Fornebu,Akershus,NOR", s.Location));
        files.push_back(FHome.Path(base + ".epw"));
        if (*s.StatName) {
            FHome.Write(base + ".stat",
                        Replaced(Fixture("stavanger.stat"), "Stavanger Sola - NOR", s.StatName));
            files.push_back(FHome.Path(base + ".stat"));
        }
        if (*s.DdyName) {
            FHome.Write(base + ".ddy", Replaced(Fixture("gatwick-2021.ddy"),
                                                "London-Gatwick.AP_ENG_GBR", s.DdyName));
            files.push_back(FHome.Path(base + ".ddy"));
        }
    }
    std::vector<std::string> args = {"import", "--program-folder", FProgram, "--add-regions"};
    args.insert(args.end(), files.begin(), files.end());
    const TRun run = RunDb(FHome, args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "3 places added to Norvanta.csv, 3 already there; 5 regions and "
                       "sub-regions added to Regions.idx\n");
    const std::string values = ",59.90,10.75,1.0,94.0,26.5,18.2,-19.8,4.6,30.5,-24,9.5\r\n";
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"), "1,1,Christchurch" + values +
                                                              "2,1,Cairo Intl Airport" + values +
                                                              "3,0,HAVANA/JOSE_MARTI" + values);
    EXPECT_EQ(TempHome::Read(FProgram + "/Regions.idx"),
              "[+All]\r\nNew Zealand=1\r\nEgypt=2\r\nCuba=3\r\n\r\n[New Zealand]\r\n+All=0\r\n"
              "Canterbury=1\r\n\r\n[Egypt]\r\n+All=0\r\nAl Qahirah=1\r\n\r\n[Cuba]\r\n+All=0\r\n");
}

// "--" ends the options: a file whose name begins with "--" can be named after it.
TEST_F(OutsideInput, DoubleDashEndsTheOptions) {
    const std::string db = Built("3,1,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n");
    fs::copy_file(db, FHome.Path("--x.wdb"));
    const std::string dashed = "--x.wdb";
    fs::current_path(FHome.Path(""));
    TRun run = RunDb(FHome, {"dump", "--", dashed});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "3,1,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n");
    run = RunDb(FHome, {"dump", "--format", "csv", "--", dashed});
    EXPECT_EQ(run.Status, 0) << run.Err;
    run = RunDb(FHome, {"diff", "--", dashed, db});
    EXPECT_EQ(run.Status, 0) << run.Err;
    run = RunDb(FHome, {"dump", dashed});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("option --x.wdb needs a value"), std::string::npos) << run.Err;
}

// A database whose length is no multiple of the record size lost the end of a record: every
// reader says so instead of dropping it without a word.
TEST_F(OutsideInput, ADatabaseCutInsideARecordIsReported) {
    const std::string db = Built("3,1,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n"
                                 "3,1,Hamar,60.8,11.07,1,130,25,17,-22,3.5,31,-29,11\n");
    fs::resize_file(db, 84 + 50);
    const std::string said = "norvanta-db: " + db + ": the last 50 bytes are no whole record of " +
                             "84 bytes and not read\n";
    TRun run = RunDb(FHome, {"dump", db});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "3,1,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n");
    EXPECT_EQ(run.Err, said);
    run = RunDb(FHome, {"find", "--database", db, "oslo"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, said);
    run = RunDb(FHome, {"nearest", "--database", db, "60", "11"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, said);
    run = RunDb(FHome, {"diff", db, db});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, said + said);
    fs::resize_file(db, 84);
    run = RunDb(FHome, {"dump", db});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
}

// Source lines keep their bytes into a file or a pipe (they are pasted into a source); on a
// terminal a name's control bytes are shown as \xNN and cannot move the cursor or set a title.
TEST_F(OutsideInput, SourceLinesShowControlBytesVisiblyOnATerminalOnly) {
    const std::string name = "Oslo\x1b]0;owned\x07\x1b[2J\x9b";
    const std::string line = "3,1," + name + ",59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5";
    const std::string db = Built(line + "\n");
    const std::vector<std::vector<std::string>> commands = {
        {"dump", db},
        {"find", "--database", db, "oslo"},
        {"nearest", "--database", db, "59.9", "10.75"},
    };
    const std::string shown = "3,1,Oslo\\x1b]0;owned\\x07\\x1b[2J\\x9b,59.9,10.75,1,94,26.5,18.2,"
                              "-19.8,4.6,33,-24,9.5\r\n";
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        const TRun piped = RunDb(FHome, args);
        EXPECT_EQ(piped.Status, 0) << piped.Err;
        EXPECT_NE(piped.Out.find(line + "\r\n"), std::string::npos);

        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(terminal, 0);
        // The terminal passes the bytes through untouched (no LF to CR LF).
        termios raw{};
        ::tcgetattr(terminal, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(terminal, TCSANOW, &raw);
        const TRun run = RunDbInto(FHome, args, terminal);
        ::close(terminal);
        std::string out;
        char buffer[4096];
        for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, 200) > 0;) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<size_t>(n));
        }
        ::close(master);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(out.find(shown), std::string::npos) << out;
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    }
}

} // namespace
