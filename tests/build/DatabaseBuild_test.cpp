// The database build on small program folders: the bytes of every file it writes, what a failure
// leaves behind, and the copies into the shared data folder.
#include "actions/DatabaseBuild.h"

#include "TempHome.h"
#include "base/Errors.h"
#include "suite/QvIniFiles.h"
#include "suite/RegionIndex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sys/stat.h>
#include <thread>

using namespace norvanta;
namespace fs = std::filesystem;

namespace {

// The expected bytes of one record, written out field by field independently of the program's
// own encoder.
struct TExpected {
    // Both numbers are written as four bytes. Name goes in as it stands, so it must already be in
    // Windows-1252 and at most 30 bytes long, or the padding computed in Bytes no longer comes out
    // right.
    int32_t Region, SubRegion;
    std::string Name;
    // The eleven numbers that follow the name, in the order of the source's columns. An
    // initializer_list refers to its array without owning it, so a copied TExpected leans on the
    // original, which has to outlive the copy.
    std::initializer_list<float> Numbers;
};

// Lays the records end to end with nothing between them. One record takes 4 + 4 bytes for the
// region numbers, 1 + 30 + 1 for the name and 11 * 4 for the numbers, 84 in total; the 84u in the
// tests below is this size.
std::string Bytes(std::initializer_list<TExpected> records) {
    std::string out;
    // Shifting puts the lowest byte first whatever the byte order of the machine: region 3 becomes
    // 03 00 00 00.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    for (const auto& r : records) {
        put32(static_cast<uint32_t>(r.Region));
        put32(static_cast<uint32_t>(r.SubRegion));
        out += static_cast<char>(r.Name.size());
        out += r.Name;
        // The length byte, the name and these zeros make 32 bytes together, which puts the first
        // number at offset 40. For "Oslo" that is 1 + 4 + 27.
        out += std::string(30 - r.Name.size() + 1, '\0'); // unused name bytes and alignment
        // The numbers are compared by their bit patterns, so a value rounded differently from the
        // compiler's float literal shows up as a difference.
        for (float f : r.Numbers)
            put32(std::bit_cast<uint32_t>(f));
    }
    return out;
}

// The Swedish place stands between the two Norwegian ones, so a region's database has to skip a
// record and still keep the source order. The ö is UTF-8 here and becomes a single byte in
// Sources.
const char* kThreePlaces = "3,7,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"
                           "4,1,Malmö,55.6,13,1,12,25.5,18,-9.5,6.2,31,-15,8\r\n"
                           "3,2,Bergen,60.39,5.32,1,12,21.8,16.2,-8.2,6.5,29,-12,6.5\r\n";

const TExpected kOslo{
    3, 7, "Oslo", {59.9f, 10.75f, 1, 94, 26.5f, 18.2f, -19.8f, 4.6f, 33, -24, 9.5f}};
// The name holds the single Windows-1252 byte for ö, so its length byte is 5, not 6 as it would be
// in UTF-8.
const TExpected kMalmo{4, 1, "Malm\xF6", {55.6f, 13, 1, 12, 25.5f, 18, -9.5f, 6.2f, 31, -15, 8}};
const TExpected kBergen{
    3, 2, "Bergen", {60.39f, 5.32f, 1, 12, 21.8f, 16.2f, -8.2f, 6.5f, 29, -12, 6.5f}};

// [+All] gives the number by which a region's records are picked; the other sections name the
// regions themselves. Two such sections give "2 regions processed".
const char* kNordicIndex = "[+All]\r\nNorway=3\r\nSweden=4\r\n\r\n[Norway]\r\nWest=2\r\n"
                           "\r\n[Sweden]\r\nSouth=1\r\n";

class DatabaseBuild : public ::testing::Test {
protected:
    // Must stay the first member: the two paths below are initialised from it, and members are
    // initialised in the order of their declaration.
    TempHome FHome;
    // The closing slash matters here and in FShared, because file names are appended directly.
    std::string FProgram = FHome.Path("Quorvane/Norvanta") + "/";
    std::string FShared = FHome.Path("Quorvane/Common Files") + "/";

    void SetUp() override {
        fs::create_directories(FProgram);
        fs::create_directories(FShared);
    }

    // Lays down the sources as a user would have them. The source text is Windows-1252.
    void Sources(const std::string& csv, const char* index) {
        std::string text = csv;
        // Ends because each pass removes one two-byte ö and puts in a byte that cannot match
        // again. Other letters outside ASCII are not converted, nor is the index, so tests write
        // those bytes as escapes.
        for (size_t p; (p = text.find("ö")) != std::string::npos;)
            text.replace(p, std::strlen("ö"), "\xF6");
        FHome.Write("Quorvane/Norvanta/Norvanta.csv", text);
        // A null index writes no file, and one written earlier stays in place.
        if (index)
            FHome.Write("Quorvane/Norvanta/Regions.idx", index);
    }

    // Runs a build as the window does: the section list taken once, the store kept open.
    std::string Build(const TStrings* sections = nullptr) {
        // Opened anew for each build, so a changed Regions.idx is seen by the next call.
        TIniFile index(FProgram + "Regions.idx");
        // A test passes its own list to stand for one taken before the index changed, or to bring
        // in names the index does not hold.
        TBuildSettings settings{FProgram, FShared,
                                sections ? *sections : ReadRegionSections(index)};
        return BuildDatabase(settings, index);
    }

    std::string Program(const std::string& name) { return TempHome::Read(FProgram + name); }
    std::string Shared(const std::string& name) { return TempHome::Read(FShared + name); }
    bool InShared(const std::string& name) { return fs::exists(FShared + name); }

    // Gives the message of the expected error, or "no error" when the build succeeds, so that a
    // comparison fails with a readable value. An exception of an unrelated type passes through and
    // fails the test.
    template <class E> std::string Failure(const TStrings* sections = nullptr) {
        try {
            Build(sections);
        } catch (const E& e) {
            return e.Message();
        }
        return "no error";
    }
};

TEST_F(DatabaseBuild, WritesEveryFileAndInstallsTheCopies) {
    Sources(kThreePlaces, kNordicIndex);
    EXPECT_EQ(Build(), "3 records, 2 regions processed...");
    EXPECT_EQ(Program("+All.wdb"), Bytes({kOslo, kMalmo, kBergen}));
    EXPECT_EQ(Program("Norway.wdb"), Bytes({kOslo, kBergen}));
    EXPECT_EQ(Program("Sweden.wdb"), Bytes({kMalmo}));
    // The index is copied along with the databases, byte for byte, which makes the four files
    // counted below.
    for (const char* name : {"+All.wdb", "Norway.wdb", "Sweden.wdb", "Regions.idx"})
        EXPECT_EQ(Shared(name), Program(name)) << name;
    // Nothing but the installed files is left in the shared folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(FShared), fs::directory_iterator()), 4);
}

// The databases must exist with a length of zero. The shared folder is checked for existence,
// since an empty text alone would not show that a copy was made.
TEST_F(DatabaseBuild, EmptySourceGivesEmptyDatabasesAndStillInstalls) {
    Sources("", kNordicIndex);
    EXPECT_EQ(Build(), "0 records, 2 regions processed...");
    for (const char* name : {"+All.wdb", "Norway.wdb", "Sweden.wdb"}) {
        EXPECT_EQ(Program(name), "") << name;
        EXPECT_TRUE(InShared(name)) << name;
    }
}

// With no [+All] to look in, each region's number falls back to 0. Norway and Sweden therefore
// both receive the one record of region 0, and none of the records numbered 3 or 4.
TEST_F(DatabaseBuild, WithoutAllSectionEveryRegionTakesRegionZeroAndAllIsStillInstalled) {
    const TExpected zero{0, 5, "Nowhere", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
    Sources(std::string(kThreePlaces) + "0,5,Nowhere,1,2,3,4,5,6,7,8,9,10,11\n",
            "[Norway]\nWest=2\n[Sweden]\nSouth=1\n");
    EXPECT_EQ(Build(), "4 records, 2 regions processed...");
    EXPECT_EQ(Program("Norway.wdb"), Bytes({zero}));
    EXPECT_EQ(Program("Sweden.wdb"), Bytes({zero}));
    EXPECT_EQ(Program("+All.wdb"), Bytes({kOslo, kMalmo, kBergen, zero}));
    EXPECT_EQ(Shared("+All.wdb"), Program("+All.wdb"));
    EXPECT_TRUE(InShared("Norway.wdb"));
}

// Denmark has a section but no number, so it looks for region 0. No place here has that number,
// and its database comes out empty while still counting as a region.
TEST_F(DatabaseBuild, RegionWithoutEntryInAllTakesRegionZero) {
    Sources(kThreePlaces, "[+All]\nNorway=3\n[Norway]\n[Denmark]\n");
    EXPECT_EQ(Build(), "3 records, 2 regions processed...");
    EXPECT_EQ(Program("Denmark.wdb"), "");
    EXPECT_EQ(Program("Norway.wdb"), Bytes({kOslo, kBergen}));
}

// The single file in the shared folder is +All.wdb: with no index to copy, its absence is not an
// error.
TEST_F(DatabaseBuild, MissingRegionIndexBuildsAndInstallsAllOnlyWithNoRegions) {
    Sources(kThreePlaces, nullptr);
    EXPECT_EQ(Build(), "3 records, 0 regions processed...");
    EXPECT_EQ(Program("+All.wdb"), Bytes({kOslo, kMalmo, kBergen}));
    EXPECT_EQ(Shared("+All.wdb"), Program("+All.wdb"));
    EXPECT_EQ(std::distance(fs::directory_iterator(FShared), fs::directory_iterator()), 1);
}

TEST_F(DatabaseBuild, IndexCreatedAfterStartIsCopiedButItsRegionsWaitForARestart) {
    Sources(kThreePlaces, nullptr);
    // Stands for the section list taken while there was no index yet. The list decides which
    // regions are built, whereas the index file is copied if it exists at the time of the build.
    TStrings none;
    FHome.Write("Quorvane/Norvanta/Regions.idx", kNordicIndex);
    EXPECT_EQ(Build(&none), "3 records, 0 regions processed...");
    EXPECT_FALSE(fs::exists(FProgram + "Norway.wdb"));
    EXPECT_EQ(Shared("Regions.idx"), kNordicIndex);
}

TEST_F(DatabaseBuild, RegionNumbersAreReadAfreshAtEachBuild) {
    Sources(kThreePlaces, kNordicIndex);
    TStrings sections = {"+All", "Norway", "Sweden"};
    Build(&sections);
    // The section list stays the same while the numbers change places, so the two databases must
    // swap contents. 0x3 also checks that a hexadecimal number is read as 3.
    FHome.Write("Quorvane/Norvanta/Regions.idx", "[+All]\nNorway=4\nSweden=0x3\n");
    EXPECT_EQ(Build(&sections), "3 records, 2 regions processed...");
    EXPECT_EQ(Program("Norway.wdb"), Bytes({kMalmo}));
    EXPECT_EQ(Program("Sweden.wdb"), Bytes({kOslo, kBergen}));
}

TEST_F(DatabaseBuild, RegionNamesAreMatchedWithoutRegardToCase) {
    // The key "norway" has to be found for the section "NORWAY", and "+all" has to be recognised
    // as the section of numbers; otherwise the count would be 2 regions instead of 1.
    Sources(kThreePlaces, "[+all]\nnorway=3\n[NORWAY]\n");
    EXPECT_EQ(Build(), "3 records, 1 regions processed...");
    EXPECT_EQ(Program("NORWAY.wdb"), Bytes({kOslo, kBergen}));
    // The all-records database is installed under the index's own spelling, which is the name
    // the browser asks for.
    EXPECT_EQ(Shared("+all.wdb"), Program("+All.wdb"));
}

TEST_F(DatabaseBuild, RegionNamesBecomeUtf8FileNames) {
    // The section name is one Windows-1252 byte for ö, while the file names checked below hold the
    // two UTF-8 bytes.
    Sources(kThreePlaces, "[+All]\nG\xF6taland=4\n[G\xF6taland]\n");
    Build();
    EXPECT_EQ(Program("Götaland.wdb"), Bytes({kMalmo}));
    EXPECT_TRUE(InShared("Götaland.wdb"));
}

TEST_F(DatabaseBuild, MissingSourceTouchesNothing) {
    Sources(kThreePlaces, kNordicIndex);
    Build();
    fs::remove(FProgram + "Norvanta.csv");
    // Removed as a marker: if the failing build got as far as copying, this file would be back.
    fs::remove(FShared + "Norway.wdb");
    EXPECT_EQ(Failure<EInOutError>(), "File not found");
    EXPECT_EQ(Program("+All.wdb"), Bytes({kOslo, kMalmo, kBergen}));
    EXPECT_FALSE(InShared("Norway.wdb"));
}

TEST_F(DatabaseBuild, BadFifthLineLeavesFourRecordsAndTheRestAsTheLastBuildLeftIt) {
    std::string good = std::string(kThreePlaces) + "4,1,Lund,55.7,13.2,1,70,25,17,-10,5,31,-16,8\n";
    Sources(good, kNordicIndex);
    Build();
    const std::string norway = Program("Norway.wdb"), installed = Shared("+All.wdb");

    // The fifth line has a blank after its second field, which the integer conversion does not
    // accept. The good lines after it must not reach +All.wdb, which stops at 4 * 84 = 336 bytes.
    Sources(good + "4,2 ,Ystad,55.4,13.8,1,10,24,17,-9,6,30,-14,7\n" + kThreePlaces, kNordicIndex);
    EXPECT_EQ(Failure<EConvertError>(), "'2 ' is not a valid integer value");
    EXPECT_EQ(Program("+All.wdb").size(), 4 * 84u);
    // The error comes before the region databases are replaced and before the install, so both
    // keep what the first build gave them.
    EXPECT_EQ(Program("Norway.wdb"), norway);
    EXPECT_EQ(Shared("+All.wdb"), installed);

    // Mended, the next build goes through.
    Sources(good + "4,2,Ystad,55.4,13.8,1,10,24,17,-9,6,30,-14,7\n" + kThreePlaces, kNordicIndex);
    // Four good lines, the mended one and the three places again make 8.
    EXPECT_EQ(Build(), "8 records, 2 regions processed...");
}

// A source of many runs of lines, converted side by side, gives every record in line order; a
// bad line far into it leaves +All.wdb with exactly the records before it, and of two bad lines
// the first is reported.
TEST_F(DatabaseBuild, ALargeSourceConvertedInRunsKeepsLineOrderAndTheFirstError) {
    constexpr int kLines = 30000;
    // Builds the line of the zero-based record i, which is line i + 1 of the file. Even records go
    // to region 3, sub-region 2, and odd ones to region 4, sub-region 1; the name and the altitude
    // carry i, so a record out of place is recognised.
    const auto line = [](int i) {
        return std::to_string(3 + i % 2) + "," + std::to_string(i % 2 ? 1 : 2) + ",Place " +
               std::to_string(i) + "," + std::to_string(i % 90) + ".5," + std::to_string(i % 180) +
               ",1," + std::to_string(i) + ",25.5,18,-9.5,6.2,31,-15,8\r\n";
    };
    std::string source;
    for (int i = 0; i < kLines; ++i)
        source += line(i);
    Sources(source, kNordicIndex);
    EXPECT_EQ(Build(), "30000 records, 2 regions processed...");
    const std::string all = Program("+All.wdb");
    ASSERT_EQ(all.size(), kLines * 84u);
    // Samples both ends and the neighbours of multiples of 8192, comparing the whole record at
    // offset i * 84. The varying numbers are exactly representable as floats, so computing them
    // here gives the same bits.
    for (int i : {0, 1, 8191, 8192, 8193, 16383, 16384, 24576, 29998, 29999}) {
        const TExpected expected{3 + i % 2,
                                 i % 2 ? 1 : 2,
                                 "Place " + std::to_string(i),
                                 {static_cast<float>(i % 90) + 0.5f, static_cast<float>(i % 180), 1,
                                  static_cast<float>(i), 25.5f, 18, -9.5f, 6.2f, 31, -15, 8}};
        EXPECT_EQ(all.substr(i * 84u, 84), Bytes({expected})) << i;
    }
    // Norway (3) holds the even lines, in line order.
    const std::string norway = Program("Norway.wdb");
    ASSERT_EQ(norway.size(), kLines / 2 * 84u);
    // Record k of Norway must equal record 2k of +All.wdb, since the even records are Norway's.
    for (int k : {0, 4096, 14999})
        EXPECT_EQ(norway.substr(k * 84u, 84), all.substr(2 * k * 84u, 84)) << k;
    EXPECT_EQ(Shared("+All.wdb"), all);

    for (const int bad : {25000, 9000}) {
        SCOPED_TRACE(bad);
        std::string broken;
        for (int i = 0; i < kLines; ++i)
            broken += i + 1 == bad || i + 1 == 27000 ? "3,1,Bad,north,0\r\n" : line(i);
        Sources(broken, kNordicIndex);
        try {
            Build();
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'north' is not a valid floating point value");
            // The message is the same for both bad lines; the line number, counted from 1, tells
            // which of them was reported.
            EXPECT_EQ(e.Context(), FProgram + "Norvanta.csv, line " + std::to_string(bad));
        }
        EXPECT_EQ(Program("+All.wdb"), all.substr(0, (bad - 1) * 84u));
        EXPECT_EQ(Shared("+All.wdb"), all);
    }
}

// A source whose size is not known ahead (a pipe) holds more records than the first guess of
// room for them.
TEST_F(DatabaseBuild, ASourceOfUnknownSizeIsReadWhole) {
    // Writes the index; the empty source written with it is removed again to make way for the
    // pipe.
    Sources("", kNordicIndex);
    fs::remove(FProgram + "Norvanta.csv");
    // Asserted before the thread starts: leaving the test with a thread not yet joined would end
    // the program.
    ASSERT_EQ(::mkfifo((FProgram + "Norvanta.csv").c_str(), 0644), 0);
    const int lines = 10000;
    // The writer needs its own thread, because opening a pipe for writing waits for a reader and a
    // full pipe blocks until some of it is read.
    std::thread writer([&] {
        std::ofstream out(FProgram + "Norvanta.csv", std::ios::binary);
        for (int i = 0; i < lines; ++i)
            out << (i % 2 ? "3,7,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"
                          : "4,1,Malm\xF6,55.6,13,1,12,25.5,18,-9.5,6.2,31,-15,8\r\n");
    });
    // An EXPECT rather than an ASSERT, so that a wrong status still reaches the join below.
    EXPECT_EQ(Build(), "10000 records, 2 regions processed...");
    writer.join();
    std::string all, norway, sweden;
    // Odd lines are Oslo and even ones Malmö, so each region ends up with half of the records,
    // 5000.
    for (int i = 0; i < lines; ++i)
        all += Bytes({i % 2 ? kOslo : kMalmo});
    for (int i = 0; i < lines / 2; ++i) {
        norway += Bytes({kOslo});
        sweden += Bytes({kMalmo});
    }
    EXPECT_EQ(Program("+All.wdb"), all);
    EXPECT_EQ(Program("Norway.wdb"), norway);
    EXPECT_EQ(Program("Sweden.wdb"), sweden);
}

// A line has 14 fields, numbered from 0. A blank line already lacks field 0, and one with 13
// fields lacks field 13. 1e39 is a valid number but lies beyond the largest float, about 3.4e38.
TEST_F(DatabaseBuild, ConversionErrorsReachTheCaller) {
    struct {
        const char* Line;
        const char* Message;
    } cases[] = {
        {"\n", "List index out of bounds (0)"},
        {"1,2,X,1,2,3,4,5,6,7,8,9,10\n", "List index out of bounds (13)"},
        {"1,2,X,,2,3,4,5,6,7,8,9,10,11\n", "'' is not a valid floating point value"},
        {"1,2,X,1e39,2,3,4,5,6,7,8,9,10,11\n", "Floating point overflow"},
    };
    for (const auto& c : cases) {
        Sources(c.Line, kNordicIndex);
        try {
            Build();
            ADD_FAILURE() << c.Line;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message) << c.Line;
        }
    }
}

TEST_F(DatabaseBuild, RegionNameThatIsNoFileNameEndsTheBuildBeforeTheCopies) {
    for (const char* bad : {"North/South", "..", "."}) {
        Sources(kThreePlaces, kNordicIndex);
        // The bad name stands between two good ones, to show what happens to a region before it as
        // well as one after it.
        TStrings sections = {"+All", "Norway", bad, "Sweden"};
        // Emptied for each name, so that the count of 0 below speaks of this build alone.
        fs::remove_all(FShared);
        fs::create_directories(FShared);
        fs::remove(FProgram + "Sweden.wdb");
        EXPECT_EQ(Failure<EInOutError>(&sections), "Invalid filename") << bad;
        // +All.wdb is complete by the time the region names are used, so it is this build's even
        // though the build fails.
        EXPECT_EQ(Program("+All.wdb"), Bytes({kOslo, kMalmo, kBergen}));
        // The regions keep what the last build left (none here), and no staged file stays.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(FProgram))
            names.insert(entry.path().filename().string());
        // Norway comes before the bad name and still has no file here: a region's database is not
        // put in place while a later region can still fail.
        EXPECT_EQ(names, (std::set<std::string>{"+All.wdb", "Norvanta.csv", "Regions.idx"}));
        EXPECT_EQ(std::distance(fs::directory_iterator(FShared), fs::directory_iterator()), 0);
        EXPECT_FALSE(fs::exists(FHome.Path("South.wdb")));
    }
    // The length is given because the literal would otherwise end at its zero byte and become the
    // valid name "a".
    EXPECT_THROW(RegionFileName(std::string("a\0b", 3)), EInOutError);
}

TEST_F(DatabaseBuild, AFailedInstallIsReportedWithTheFolderAndTheReason) {
    Sources(kThreePlaces, kNordicIndex);
    fs::remove_all(FShared);
    try {
        Build();
        ADD_FAILURE() << "a build into a missing shared folder claimed success";
    } catch (const EInstallError& e) {
        // The report names the folder, the system's reason and the file that failed; +All.wdb is
        // the first one to be copied.
        EXPECT_EQ(ErrorReportText(e), "Cannot install the database in \"" + FShared + "\". " +
                                          SysErrorMessage(ENOENT) + ".\n" + FShared + "+All.wdb");
        // The status carries the counts even so, since the records were converted before the
        // install failed.
        EXPECT_EQ(e.Status(), "3 records, 2 regions processed, not installed...");
    }
    // The install must not create a missing shared folder by itself.
    EXPECT_FALSE(fs::exists(FShared));
    // The program folder's files are this build's all the same.
    EXPECT_EQ(Program("Norway.wdb"), Bytes({kOslo, kBergen}));
}

TEST_F(DatabaseBuild, InstalledCopiesReplaceOlderOnesWhole) {
    Sources(kThreePlaces, kNordicIndex);
    // Longer than the 168 bytes of the new database, so writing over the old file without
    // shortening it would leave a tail of x.
    FHome.Write("Quorvane/Common Files/Norway.wdb", std::string(1000, 'x'));
    Build();
    EXPECT_EQ(Shared("Norway.wdb"), Bytes({kOslo, kBergen}));
    // Checks that no file whose name begins with ".norvanta" is left after the install; rfind from
    // position 0 tests the beginning of the name and nothing further on.
    for (const auto& entry : fs::directory_iterator(FShared))
        EXPECT_EQ(entry.path().filename().string().rfind(".norvanta", 0), std::string::npos);
}

// The build says how far it is: converted records now and then, growing, then the install once;
// a stop asked for before the install leaves the shared folder as it was.
TEST_F(DatabaseBuild, ReportsProgressAndStopsBeforeInstalling) {
    std::string source;
    for (int i = 0; i < 10000; ++i)
        source +=
            "3,2,Place " + std::to_string(i) + ",60.39,5.32,1,12,21.8,16.2,-8.2,6.5,29,-12,6.5\r\n";
    Sources(source, kNordicIndex);
    // A text that no build writes, so finding it unchanged shows that the install did not happen.
    FHome.Write("Quorvane/Common Files/+All.wdb", "older");

    // 0 means stopped from the outset, 8192 stopped from within the second report, and -1 not
    // stopped. The round that installs has to come last, because the others rely on "older" and on
    // Norway.wdb being absent.
    for (const long long stopAt : {0LL, 8192LL, -1LL}) {
        SCOPED_TRACE(stopAt);
        std::vector<long long> converted;
        int installing = 0;
        std::atomic<bool> stop{stopAt == 0};
        TBuildProgress progress;
        progress.Converted = [&](long long records) {
            converted.push_back(records);
            if (records == stopAt)
                stop = true;
        };
        progress.Installing = [&] { ++installing; };
        // The build gets the address of the flag, so the flag must live until the build has
        // returned.
        progress.Stop = &stop;
        TIniFile index(FProgram + "Regions.idx");
        const TBuildSettings settings{FProgram, FShared, ReadRegionSections(index)};
        if (stopAt < 0) {
            EXPECT_EQ(BuildDatabase(settings, index, progress),
                      "10000 records, 2 regions processed...");
            // 10000 records hold two full steps of 4096; the remaining 1808 are not reported.
            EXPECT_EQ(converted, (std::vector<long long>{4096, 8192}));
            EXPECT_EQ(installing, 1);
            EXPECT_EQ(Shared("+All.wdb"), Program("+All.wdb"));
            continue;
        }
        EXPECT_THROW(BuildDatabase(settings, index, progress), EBuildStopped);
        EXPECT_EQ(installing, 0);
        // With the flag set beforehand, the first report at 4096 still arrives before the build
        // stops. Set during the report at 8192, it stops the build after two.
        EXPECT_EQ(converted.size(), stopAt == 0 ? 1u : 2u);
        EXPECT_EQ(Shared("+All.wdb"), "older");
        EXPECT_FALSE(InShared("Norway.wdb"));
    }

    // A source smaller than one piece reports nothing while converting; a stop still comes
    // before the install.
    const std::string installed = Shared("+All.wdb");
    Sources(kThreePlaces, kNordicIndex);
    std::atomic<bool> stop{true};
    TBuildProgress progress;
    // Neither callback is set here, so the build also has to do without them.
    progress.Stop = &stop;
    TIniFile index(FProgram + "Regions.idx");
    EXPECT_THROW(BuildDatabase({FProgram, FShared, ReadRegionSections(index)}, index, progress),
                 EBuildStopped);
    // The stop takes effect after the conversion: the program folder already has the three new
    // records while the shared folder keeps the former copy.
    EXPECT_EQ(Program("+All.wdb"), Bytes({kOslo, kMalmo, kBergen}));
    EXPECT_EQ(Shared("+All.wdb"), installed);
}

} // namespace

namespace {

// Failures found in real use, kept by themselves and named after what happened.

// A program folder below "~/Документы" became "~/?????????" on its way to the system, since paths
// went through the Windows-1252 table: folders are paths, used as their bytes, while a region name
// is program text (Windows-1252) and becomes a UTF-8 file name.
TEST(PathsFoundInUse, ACyrillicProgramFolderBecameQuestionMarks) {
    TempHome home;
    // The escape is the Windows-1252 byte for å, so the section name is program text although the
    // folder around it is named in UTF-8.
    const std::string index =
        "[+All]\r\nNorge=3\r\nSk\xE5ne=4\r\n\r\n[Norge]\r\nWest=2\r\n\r\n[Sk\xE5ne]\r\nSouth=1\r\n";
    // Written without the conversion done by Sources, so ö stays two bytes. That does not affect
    // the test, which compares sizes, and a record takes 84 bytes whatever the length of its name.
    home.Write("Документы/Quorvane/Norvanta/Norvanta.csv", kThreePlaces);
    home.Write("Документы/Quorvane/Norvanta/Regions.idx", index);
    fs::create_directories(home.Path("Документы/Quorvane/Common Files"));
    const std::string root = home.Path("Документы/Quorvane/");
    TIniFile regions(root + "Norvanta/Regions.idx");
    TBuildSettings settings{root + "Norvanta/", root + "Common Files/",
                            ReadRegionSections(regions)};
    EXPECT_EQ(BuildDatabase(settings, regions), "3 records, 2 regions processed...");
    EXPECT_EQ(TempHome::Read(root + "Common Files/Norge.wdb").size(), 2 * 84u);
    // C3 A5 is å in UTF-8: the region name is converted for the file name, while the Cyrillic
    // folder names in the same path are left as they are.
    EXPECT_EQ(TempHome::Read(root + "Common Files/Sk\xC3\xA5ne.wdb").size(), 1 * 84u);
    // The conversion concerns file names, not contents: the copied index keeps its single-byte å.
    EXPECT_EQ(TempHome::Read(root + "Common Files/Regions.idx"), index);
}

} // namespace
