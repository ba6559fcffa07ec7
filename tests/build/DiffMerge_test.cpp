// norvanta-db diff and merge as a maintainer runs them: their output, exit status and the whole
// program folder before and after.
#include "FolderSnapshot.h"
#include "RunProgram.h"
#include "TempHome.h"
#include "data/OriginFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace norvanta;

namespace {

// Each source line holds 14 comma-separated fields: region, sub-region and name come first,
// heating is the tenth and dry-bulb-range the last. In this line they are 1, 1, Oslo, -19.8 and
// 9.5. The tests below vary one or two of these fields, so a changed number here must be changed
// in their literals too.
const std::string kOslo = "1,1,Oslo,59.91,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5";
const std::string kHamar = "1,1,Hamar,60.8,11.07,1,130,25,17,-22,3.5,31,-29,11";
const std::string kBergen = "1,2,Bergen,60.39,5.32,1,12,23,16,-9,5.5,29,-14,7";
const std::string kUppsala = "2,1,Uppsala,59.86,17.64,1,25,26,18,-17,4,31,-23,9";
// The places stand grouped by region and sub-region, and the merges below depend on that: a new
// place of 1,1 is expected between Hamar and Bergen. The string is put together from the constants
// above, which are initialised first because they are defined first in this file.
const std::string kMaster = kOslo + "\r\n" + kHamar + "\r\n" + kBergen + "\r\n" + kUppsala + "\r\n";
const std::string kIndex = "[+All]\r\nNorway=1\r\nSweden=2\r\n\r\n[Norway]\r\n+All=0\r\nEast=1\r\n"
                           "West=2\r\n\r\n[Sweden]\r\n+All=0\r\nSvealand=1\r\n";
// A user's index that numbers the two regions the other way round.
const std::string kSwappedIndex = "[+All]\r\nSweden=1\r\nNorway=2\r\n\r\n[Norway]\r\n+All=0\r\n"
                                  "East=1\r\nWest=2\r\n\r\n[Sweden]\r\n+All=0\r\nSvealand=1\r\n";

// Follows directly on the counts that a merge prints, so it begins with the semicolon and ends the
// line. A dry run prints another ending.
const std::string kSaved = "; the previous pair is kept as Norvanta.csv.before-merge and "
                           "Regions.idx.before-merge\n";

// Every file below `root` with its bytes (permission bits left out).
std::map<std::string, std::string> Files(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& [name, entry] : SnapshotFolder(root)) {
        // Whatever precedes the contents in a snapshot entry goes, up to and including the first
        // "file:" (5 characters). An entry without that mark is kept whole, so something other
        // than a plain file still shows up as a difference in the comparison.
        const size_t at = entry.find("file:");
        files[name] = at == std::string::npos ? entry : entry.substr(at + 5);
    }
    return files;
}

// Runs the real program against a program folder below a temporary home. GoogleTest builds a new
// fixture object for each test, so no test sees what another wrote. Within one test the folder
// carries over from run to run, and a test that needs the old master again has to call Master
// again.
class DiffMerge : public ::testing::Test {
protected:
    TempHome FHome;
    // Initialised from FHome, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    std::string FProgram = FHome.Path("Norvanta");

    TRun Db(std::vector<std::string> args) { return RunProgram(FHome, NORVANTA_DB, args); }

    // Writes the two sources and nothing else. Called a second time in a test, it resets the pair
    // but leaves an origin file or a before-merge pair from an earlier merge where it is.
    void Master(const std::string& csv, const std::string& index = kIndex) {
        FHome.Write("Norvanta/Norvanta.csv", csv);
        FHome.Write("Norvanta/Regions.idx", index);
    }
    // A revision as Post sends it, in a folder of its own; gives its path.
    std::string Revision(const std::string& folder, const std::string& csv,
                         const std::string& index = kIndex) {
        // The merge looks for the index under this name beside the CSV file, so each revision
        // needs a folder of its own; two in one folder would share, and overwrite, one index.
        FHome.Write(folder + "/MyRegions.idx", index);
        // The returned path is also what the messages quote and what --prefer is compared with, so
        // the tests pass it on unchanged.
        return FHome.Write(folder + "/MyLocations.csv", csv);
    }
    TRun Merge(std::vector<std::string> args) {
        // The command and its folder go in front, so a test lists just its own options and
        // revisions, in the order in which the program shall see them.
        args.insert(args.begin(), {"merge", "--program-folder", FProgram});
        return Db(args);
    }
};

// One run of diff on two small files, with the exact output it must give.
struct TDiffCase {
    // Becomes part of the test's name, so it may hold letters and digits only and must differ from
    // the other names in the table.
    const char* Name;
    std::string Old, New;
    std::vector<std::string> Options;
    // 0 when nothing is left to report, 1 when differences are printed. Trouble, status 2, has a
    // test of its own below.
    int Status;
    std::string Out;
};

// The parameter comes in through WithParamInterface because DiffMerge already derives from Test;
// TestWithParam would bring in a second Test base.
class DiffCases : public DiffMerge, public ::testing::WithParamInterface<TDiffCase> {};

TEST_P(DiffCases, PrintsTheDifferencesAndExitsAsDiffDoes) {
    const TDiffCase& c = GetParam();
    std::vector<std::string> args = {"diff"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    // The old file goes first: places found only there are printed with "-", those found only in
    // the second file with "+".
    args.push_back(FHome.Write("old.csv", c.Old));
    args.push_back(FHome.Write("new.csv", c.New));
    TRun run = Db(args);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    EXPECT_EQ(run.Out, c.Out);
    // Differences are a result and not an error, so stderr stays empty with status 1 as well.
    EXPECT_EQ(run.Err, "");
}

// Values are compared as numbers, so 59.910 equals 59.91, but printed as written. A threshold
// hides changes below it: with heating=0.5, -19.8 to -20.3 is exactly 0.5 and is shown, while
// -20.2 is 0.4 and is hidden, which leaves status 0. Names are single-byte in the files and UTF-8
// in the output: byte C5 is printed as C3 85. In the summary Bergen is the one added in region 1,
// and Uppsala the one removed from region 2.
INSTANTIATE_TEST_SUITE_P(
    Table, DiffCases,
    ::testing::Values(
        TDiffCase{"SameValuesWrittenOtherwiseAndOtherLineEnds",
                  kOslo + "\r\n" + kHamar + "\r\n",
                  "1,1,Oslo,59.910,10.75,1.0,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n" + kHamar,
                  {},
                  0,
                  ""},
        TDiffCase{"ChangedFieldsWithOldAndNewValues",
                  kOslo + "\n" + kHamar + "\n",
                  "1,1,Oslo,59.91,10.75,1,94,26.5,18.2,-21.0,4.6,33,-24,9.5\n"
                  "1,1,Hamar,60.8,11.07,1,130,25,17,-22,3.5,31,-29,12\n",
                  {},
                  1,
                  "~ 1,1,Oslo: heating -19.8 \xE2\x86\x92 -21.0\n"
                  "~ 1,1,Hamar: dry-bulb-range 11 \xE2\x86\x92 12\n"},
        TDiffCase{"RemovedAndAddedAsSourceLines",
                  kOslo + "\n" + kHamar + "\n",
                  kHamar + "\n" + kBergen + "\n" + kUppsala + "\n",
                  {},
                  1,
                  "- " + kOslo + "\n+ " + kBergen + "\n+ " + kUppsala + "\n"},
        // Region, sub-region and name make the place: another sub-region is another place.
        TDiffCase{"AnotherSubRegionIsAnotherPlace",
                  kOslo + "\n",
                  "1,2,Oslo,59.91,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n",
                  {},
                  1,
                  "- " + kOslo + "\n+ 1,2,Oslo,59.91,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n"},
        TDiffCase{"CaseOfTheNameIgnoredForTheMatchButShown",
                  "1,1,\xC5s,59.91,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n",
                  "1,1,\xE5S,59.91,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n",
                  {},
                  1,
                  "~ 1,1,\xC3\x85s: name \xC3\x85s \xE2\x86\x92 \xC3\xA5S\n"},
        TDiffCase{"ThresholdHidesSmallerChanges",
                  kOslo + "\n",
                  "1,1,Oslo,59.91,10.75,1,94,26.5,18.2,-20.3,4.9,33,-24,9.5\n",
                  {"--threshold", "heating=0.5,wind-speed=0.5"},
                  1,
                  "~ 1,1,Oslo: heating -19.8 \xE2\x86\x92 -20.3\n"},
        TDiffCase{"ThresholdHidingEveryChangeMeansEqual",
                  kOslo + "\n",
                  "1,1,Oslo,59.91,10.75,1,94,26.5,18.2,-20.2,4.6,33,-24,9.5\n",
                  {"--threshold=heating=0.5"},
                  0,
                  ""},
        TDiffCase{"SummaryCountsPerRegionAndField",
                  kOslo + "\n" + kHamar + "\n" + kUppsala + "\n",
                  "1,1,Oslo,59.91,10.75,1,94,26.5,18.2,-21,4.6,33,-24,9.5\n"
                  "1,1,Hamar,60.8,11.07,1,130,25,17,-23,3.5,31,-29,11\n" +
                      kBergen + "\n",
                  {"--summary"},
                  1,
                  "region 1: 1 added, 0 removed, 2 changed (heating 2)\n"
                  "region 2: 0 added, 1 removed, 0 changed\n"
                  "total: 1 added, 1 removed, 2 changed (heating 2)\n"},
        // A place that stands twice is matched occurrence by occurrence.
        TDiffCase{"PlaceTwiceMatchedInFileOrder",
                  kOslo + "\n1,1,Oslo,59.91,10.75,1,95,26.5,18.2,-19.8,4.6,33,-24,9.5\n",
                  kOslo + "\n",
                  {},
                  1,
                  "- 1,1,Oslo,59.91,10.75,1,95,26.5,18.2,-19.8,4.6,33,-24,9.5\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DiffMerge, DiffTakesDatabaseFilesAsWellAsSources) {
    Master(kOslo + "\r\n" + kHamar + "\r\n");
    fs::create_directories(FHome.Path("Common Files"));
    // The build makes the database that both diffs below read, so there is no point in going on
    // without it.
    ASSERT_EQ(
        Db({"build", "--program-folder", FProgram, "--shared-folder", FHome.Path("Common Files")})
            .Status,
        0);
    // The database was built from this very source, so reading it back must give equal values for
    // every place, although one side is binary and the other text.
    TRun run = Db({"diff", FProgram + "/+All.wdb", FProgram + "/Norvanta.csv"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");

    // Hamar is left out and Bergen put in, while Oslo stays. The one run thus shows a removed line
    // that comes from a database record and an added line that comes from a text file.
    const std::string changed = FHome.Write("changed.csv", kOslo + "\r\n" + kBergen + "\r\n");
    run = Db({"diff", FProgram + "/+All.wdb", changed});
    EXPECT_EQ(run.Status, 1);
    // A database record is written as dump writes it.
    EXPECT_EQ(run.Out, "- 1,1,Hamar,60.8,11.07,1,130,25,17,-22,3.5,31,-29,11\n+ " + kBergen + "\n");
}

// Status 2 keeps trouble apart from status 1, which means that the files differ; a script can tell
// the two from each other without reading the output.
TEST_F(DiffMerge, DiffTroubleExitsWithTwo) {
    const std::string good = FHome.Write("good.csv", kOslo + "\n");
    // The line has its full 14 fields, so the sub-region "x" is the one thing wrong with it. It
    // stands second to show that the message counts lines from 1.
    const std::string bad = FHome.Write("bad.csv", kOslo + "\n1,x,Bad,1,2,3,4,5,6,7,8,9,10,11\n");
    TRun run = Db({"diff", good, bad});
    EXPECT_EQ(run.Status, 2);
    // Nothing is printed, though the first lines of both files could be compared: the bad line is
    // found before any output.
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "'x' is not a valid integer value.\n" + bad + ", line 2\n");

    run = Db({"diff", good, FHome.Path("missing.csv")});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, "File not found.\n" + FHome.Path("missing.csv") + "\n");

    // Three wrong command lines: the second file is missing, a threshold names a field that does
    // not exist, and a threshold is negative. The last two name a readable file twice, so the
    // option alone is at fault.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"diff", good},
          {"diff", "--threshold", "speed=1", good, good},
          {"diff", "--threshold", "heating=-1", good, good}}) {
        run = Db(args);
        EXPECT_EQ(run.Status, 2) << args.back();
        // Looks for the usage line alone and leaves open what is printed around it.
        EXPECT_NE(run.Err.find("Usage: norvanta-db diff"), std::string::npos);
    }
}

// The main cases of a merge, checked on the whole program folder afterwards.
TEST_F(DiffMerge, MergeReplacesAppendsAndSkipsThroughTranslatedRegionNumbers) {
    Master(kMaster);
    // The user numbers Norway 2 and Sweden 1; a changed, a new, and an unchanged place (written
    // otherwise), in LF line ends.
    const std::string revision =
        Revision("alice",
                 "2,1,Oslo,59.91,10.75,1,94,26.5,18.2,-21.0,4.6,33,-24,9.5\n"
                 "2,1,Lillehammer,61.12,10.47,1,180,25,17,-24,3.5,31,-30,11\n"
                 "1,1,Uppsala,59.86,17.64,1,25,26,18,-17,4,31,-23,9.0\n",
                 kSwappedIndex);
    // Oslo and Lillehammer come in as region 2 and are written as region 1, Uppsala goes from 1 to
    // 2. Apart from that number the user's text is kept, so heating stays "-21.0". Uppsala's 9.0
    // equals the master's 9: it counts as unchanged and the master's own line remains.
    TRun run = Merge({revision});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "1 replaced, 1 added, 1 unchanged" + kSaved);
    // The whole folder, so a leftover temporary file would fail the test too. Lillehammer stands
    // after Hamar, the last place with the same region and sub-region, and the user's LF line ends
    // have become the master's CRLF.
    const std::map<std::string, std::string> expected = {
        {"Norvanta.csv", "1,1,Oslo,59.91,10.75,1,94,26.5,18.2,-21.0,4.6,33,-24,9.5\r\n" + kHamar +
                             "\r\n1,1,Lillehammer,61.12,10.47,1,180,25,17,-24,3.5,31,-30,11\r\n" +
                             kBergen + "\r\n" + kUppsala + "\r\n"},
        {"Regions.idx", kIndex},
        {"Norvanta.csv.before-merge", kMaster},
        {"Regions.idx.before-merge", kIndex}};
    // Not const, because the origin file is read out of the map and then removed from it.
    std::map<std::string, std::string> files = Files(FProgram);
    // The places the revision changed and added came from it, in the order of the new source.
    const TOriginTable origins = TOriginTable::Parse(files["Norvanta.origin"], "o");
    // One string for each origin: name, source, file and line. The recorded line is the one
    // written to the master, with the translated region number, and not the one in the user's
    // file. Uppsala has no entry, since nothing was taken from the revision for it.
    std::vector<std::string> got;
    for (const TPlaceOrigin* o : origins.All())
        got.push_back(o->Name + " " + (*o)[ofSource] + " " + (*o)[ofFile] + " " + o->Line);
    EXPECT_EQ(got, (std::vector<std::string>{
                       "Oslo revision MyLocations.csv "
                       "1,1,Oslo,59.91,10.75,1,94,26.5,18.2,-21.0,4.6,33,-24,9.5",
                       "Lillehammer revision MyLocations.csv "
                       "1,1,Lillehammer,61.12,10.47,1,180,25,17,-24,3.5,31,-30,11"}));
    // Its contents have been checked field by field above; without it the map must equal the
    // expected files exactly.
    files.erase("Norvanta.origin");
    EXPECT_EQ(files, expected);
    // The kept pair is a pair of its own: editing the sources in place leaves it alone.
    FHome.Write("Norvanta/Regions.idx", "[+All]\r\n");
    FHome.Write("Norvanta/Norvanta.csv", "");
    // Had the kept files been mere links to the sources, they would now show the edited text.
    EXPECT_EQ(TempHome::Read(FProgram + "/Regions.idx.before-merge"), kIndex);
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv.before-merge"), kMaster);
}

// Each revision is read through its own index, also when another revision's index of the same
// size came before and one equal to an earlier one comes after.
TEST_F(DiffMerge, MergeReadsEachRevisionThroughItsOwnIndex) {
    Master(kMaster);
    const std::string oslo = "1,1,Oslo,59.91,10.75,1,94,26.5,18.2,-21.0,4.6,33,-24,9.5";
    // Region 1 is Sweden in the swapped index, so this line means the master's 2,1,Uppsala. Read
    // through the first revision's index it would be a new place in Norway, and the counts would
    // be 2 replaced and 1 added.
    const std::string uppsala = "1,1,Uppsala,59.86,17.64,1,25,26,18,-18,4,31,-23,9";
    const std::string bergen = "1,2,Bergen,60.39,5.32,1,12,23,16,-10,5.5,29,-14,7";
    // The test says something only while both indexes have the same length, because then an index
    // recognised by its size alone would be mistaken for the other. An edit of either constant
    // that breaks this stops the test here.
    ASSERT_EQ(kSwappedIndex.size(), kIndex.size());
    const std::string first = Revision("eve", oslo + "\r\n");
    const std::string second = Revision("finn", uppsala + "\r\n", kSwappedIndex);
    const std::string third = Revision("gro", bergen + "\r\n");
    TRun run = Merge({first, second, third});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "3 replaced, 0 added, 0 unchanged" + kSaved);
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"),
              oslo + "\r\n" + kHamar + "\r\n" + bergen + "\r\n" +
                  "2,1,Uppsala,59.86,17.64,1,25,26,18,-18,4,31,-23,9\r\n");
}

// The origins the master's file records: a revised place keeps its station and says where it
// came from now, the others stay as they were, and a hand edit meanwhile breaks nothing.
TEST_F(DiffMerge, MergeKeepsTheOriginsOfTheMaster) {
    Master(kMaster);
    // The columns are separated by tabs, and the last one holds the place's source line as it was
    // when the origin was recorded. The third entry names a place that the master does not have,
    // as after a line was deleted by hand.
    FHome.Write("Norvanta/Norvanta.origin",
                "region\tsub-region\tname\tsource\tedition\tstation\tline\n"
                "1\t1\tOslo\ttable\t2013\t14880\t" +
                    kOslo +
                    "\n"
                    "1\t1\tHamar\ttable\t2013\t13840\t" +
                    kHamar +
                    "\n"
                    "9\t9\tGone\ttable\t2013\t1\t9,9,Gone\n");
    const std::string revision =
        Revision("alice", "1,1,Oslo,59.91,10.75,1,94,26.5,18.2,-21.0,4.6,33,-24,9.5\n");
    const TRun run = Merge({revision});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const TOriginTable origins =
        TOriginTable::Parse(TempHome::Read(FProgram + "/Norvanta.origin"), "o");
    std::vector<std::string> got;
    for (const TPlaceOrigin* o : origins.All())
        got.push_back(o->Name + " " + (*o)[ofSource] + " " + (*o)[ofEdition] + " " +
                      (*o)[ofStation]);
    // The two spaces after "revision" enclose an empty edition: the table's 2013 no longer holds
    // for the changed values, while the station 14880 still does. Hamar keeps its whole entry, and
    // the entry for Gone is dropped.
    EXPECT_EQ(got, (std::vector<std::string>{"Oslo revision  14880", "Hamar table 2013 13840"}));
}

TEST_F(DiffMerge, MergeAddsTheRegionsTheMasterLacksAndPutsTheirPlacesAtTheEnd) {
    // The missing last break matters: the first added place has to start a line of its own and not
    // continue Uppsala's.
    Master(kOslo + "\n" + kUppsala); // LF line ends and no break after the last line
    const std::string revision =
        Revision("bob",
                 "1,3,Troms\xF8,69.65,18.96,1,10,20,14,-13,6,25,-18,6\r\n"
                 "7,1,Helsinki,60.17,24.94,2,20,25,17,-23,4,29,-27,8\r\n",
                 "[+All]\r\nNorway=1\r\nSweden=2\r\nFinland=7\r\n\r\n[Norway]\r\n+All=0\r\n"
                 "East=1\r\nWest=2\r\nNorth=3\r\n\r\n[Finland]\r\n+All=0\r\nUusimaa=1\r\n");
    TRun run = Merge({revision});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Each addition to the index is reported, first those to a region the master already has, then
    // the new region with its section. Finland keeps its number 7 because that number is free in
    // the master.
    EXPECT_EQ(run.Out, "+ Regions.idx [Norway] North=3\n+ Regions.idx [+All] Finland=7\n"
                       "+ Regions.idx [Finland] +All=0\n+ Regions.idx [Finland] Uusimaa=1\n"
                       "0 replaced, 2 added, 0 unchanged" +
                           kSaved);
    // Tromsø's region exists, but no place of the master has its sub-region 1,3, so there is no
    // group to join and it goes to the end like Helsinki. Both take the LF line ends of the
    // master's CSV file, though the revision has CRLF.
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"),
              kOslo + "\n" + kUppsala + "\n1,3,Troms\xF8,69.65,18.96,1,10,20,14,-13,6,25,-18,6\n" +
                  "7,1,Helsinki,60.17,24.94,2,20,25,17,-23,4,29,-27,8\n");
    // North joins the end of the Norway section and Finland the end of the region list, while the
    // new section comes last. Sweden's section stays, although the revision's index has none: a
    // merge adds to the index and takes nothing away.
    EXPECT_EQ(TempHome::Read(FProgram + "/Regions.idx"),
              "[+All]\r\nNorway=1\r\nSweden=2\r\nFinland=7\r\n\r\n[Norway]\r\n+All=0\r\nEast=1\r\n"
              "West=2\r\nNorth=3\r\n\r\n[Sweden]\r\n+All=0\r\nSvealand=1\r\n\r\n[Finland]\r\n"
              "+All=0\r\nUusimaa=1\r\n");
}

// A revision whose lines end in CR alone (an old Mac editor) reads as well.
TEST_F(DiffMerge, MergeReadsARevisionInCarriageReturnLineEnds) {
    Master(kMaster);
    const std::string revision =
        Revision("carol", "1,2,Bergen,60.39,5.32,1,12,23,16,-10,5.5,29,-14,7\r"
                          "1,2,Voss,60.63,6.42,1,56,24,16,-15,3,29,-20,9\r");
    TRun run = Merge({revision});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Both lines were told apart: Bergen is replaced where it stood, and Voss follows it as the
    // last place of 1,2, before Uppsala. The single CR ends do not reach the master, which keeps
    // CRLF.
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"),
              kOslo + "\r\n" + kHamar +
                  "\r\n1,2,Bergen,60.39,5.32,1,12,23,16,-10,5.5,29,-14,7\r\n" +
                  "1,2,Voss,60.63,6.42,1,56,24,16,-15,3,29,-20,9\r\n" + kUppsala + "\r\n");
}

// One revision that the merge must turn down, with the complete text it must print.
struct TRefusalCase {
    const char* Name;
    // An empty Index means that the revision has no index file at all, not an empty one.
    std::string Csv, Index;
    // The temporary folder is not known when the table is built, so paths are written as marks and
    // filled in by the test. "%P" stands for the program folder.
    std::string Err; // "%R" stands for the revision's folder
};

class MergeRefusals : public DiffMerge, public ::testing::WithParamInterface<TRefusalCase> {};

// Each refusal names its reason and writes nothing at all.
TEST_P(MergeRefusals, NameTheFaultAndWriteNothing) {
    const TRefusalCase& c = GetParam();
    Master(kMaster);
    const std::string revision = Revision("rev", c.Csv, c.Index);
    // Revision has just written an empty MyRegions.idx; it has to go for the case to be about a
    // missing file.
    if (c.Index.empty())
        fs::remove(FHome.Path("rev/MyRegions.idx"));
    // Taken after the setup and right before the run, so any difference later is the merge's
    // doing.
    const TFolderSnapshot before = SnapshotFolder(FProgram);
    TRun run = Merge({revision});
    // A refusal is status 1; status 2 is left to wrong command lines.
    EXPECT_EQ(run.Status, 1);
    std::string err = c.Err;
    // Searches from the start again after each replacement. The loop ends because the path put in
    // does not contain the mark itself.
    for (size_t at; (at = err.find("%R")) != std::string::npos;)
        err.replace(at, 2, FHome.Path("rev"));
    for (size_t at; (at = err.find("%P")) != std::string::npos;)
        err.replace(at, 2, FProgram);
    EXPECT_EQ(run.Err, err);
    // Compares the full snapshots and not the reduced ones of Files, so a changed permission would
    // be noticed as well.
    EXPECT_EQ(SnapshotFolder(FProgram), before);
}

// The damaged line has 13 fields, at indexes 0 to 12, hence the complaint about index 13. In the
// two cases of a taken number the indexes clash: 2 is Sweden in the master and Finland in the
// revision, or West and Inland. The second clash is refused even though the revision's only place
// is an unchanged Oslo in sub-region 1, so the indexes are compared whatever the places use.
INSTANTIATE_TEST_SUITE_P(
    Table, MergeRefusals,
    ::testing::Values(
        TRefusalCase{"DamagedLineNamedWithFileAndNumber",
                     kOslo + "\r\n1,1,Broken,60.8,11.07,1,130,25,17,-22,3.5,31,-29\r\n", kIndex,
                     "List index out of bounds (13)\n%R/MyLocations.csv, line 2\n"},
        TRefusalCase{"RegionNumberTaken", "2,0,Turku,60.45,22.27,2,10,25,17,-22,4,29,-26,8\r\n",
                     "[+All]\r\nNorway=1\r\nFinland=2\r\n[Finland]\r\n+All=0\r\n",
                     "region 'Finland' of %R/MyRegions.idx has the number 2, which %P/Regions.idx "
                     "gives to 'Sweden'; give the region a free number there and merge again.\n"},
        TRefusalCase{
            "SubRegionNumberTaken", kOslo + "\r\n",
            "[+All]\r\nNorway=1\r\n[Norway]\r\n+All=0\r\nEast=1\r\nInland=2\r\n",
            "sub-region 'Inland' of region 'Norway' in %R/MyRegions.idx has the number 2, "
            "which %P/Regions.idx gives to 'West'; give the sub-region a free number there "
            "and merge again.\n"},
        TRefusalCase{"RevisionWithoutItsRegionIndex", kOslo + "\r\n", "",
                     "%R/MyLocations.csv has no MyRegions.idx beside it: put the one it came with "
                     "there, or name it with --regions.\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DiffMerge, RegionsOptionNamesTheIndexOfTheRevisions) {
    Master(kMaster);
    const std::string revision =
        Revision("dave", "1,1,Moss,59.43,10.66,1,10,25,17,-18,4,30,-24,9\r\n");
    fs::remove(FHome.Path("dave/MyRegions.idx"));
    // Lies outside the revision's folder and under another name, so it can be found through the
    // option alone.
    const std::string index = FHome.Write("dave-regions.idx", kSwappedIndex);
    TRun run = Merge({"--regions", index, revision});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Region 1 of the user's index is Sweden, 2 of the master's.
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"),
              kMaster + "2,1,Moss,59.43,10.66,1,10,25,17,-18,4,30,-24,9\r\n");
}

// A master line that a revision changes must convert; the merge names it and writes nothing.
TEST_F(DiffMerge, BadMasterLineOfAChangedPlaceIsNamed) {
    // The last field of Hamar is the only bad one. The revision has the same line with 11 there,
    // so the two must be compared by value, and that is when the master's line has to convert.
    Master(kOslo + "\r\n1,1,Hamar,60.8,11.07,1,130,25,17,-22,3.5,31,-29,x\r\n");
    const std::string revision =
        Revision("erin", "1,1,Hamar,60.8,11.07,1,130,25,17,-22,3.5,31,-29,11\r\n");
    const TFolderSnapshot before = SnapshotFolder(FProgram);
    TRun run = Merge({revision});
    EXPECT_EQ(run.Status, 1);
    // The message names the master's file and line, not the revision's, because that is where the
    // text has to be corrected.
    EXPECT_EQ(run.Err,
              "'x' is not a valid floating point value.\n" + FProgram + "/Norvanta.csv, line 2\n");
    EXPECT_EQ(SnapshotFolder(FProgram), before);
}

// A bad master line that a revision names is the first fault, before a later revision that
// cannot be read; an earlier one that cannot be read comes first.
TEST_F(DiffMerge, BadMasterLineComesBeforeALaterRevisionThatCannotBeRead) {
    Master(kOslo + "\r\n1,1,Hamar,60.8,11.07,1,130,25,17,-22,3.5,31,-29,x\r\n");
    const std::string revision =
        Revision("erin", "1,1,Hamar,60.8,11.07,1,130,25,17,-22,3.5,31,-29,11\r\n");
    const TFolderSnapshot before = SnapshotFolder(FProgram);
    // Written directly and not through Revision, so that no index lies beside it.
    const std::string unreadable = FHome.Write("lone/MyLocations.csv", kOslo + "\r\n");
    TRun run = Merge({revision, unreadable});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err,
              "'x' is not a valid floating point value.\n" + FProgram + "/Norvanta.csv, line 2\n");
    // The same two revisions the other way round: they are worked through in the order given, so
    // now the missing index is met before the master's bad line.
    run = Merge({unreadable, revision});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("has no MyRegions.idx beside it"), std::string::npos) << run.Err;
    EXPECT_EQ(SnapshotFolder(FProgram), before);
}

TEST_F(DiffMerge, DryRunPrintsTheChangesAndWritesNothing) {
    Master(kMaster);
    // The appended line falls into the last section of kIndex, which is Sweden's, so the new
    // sub-region is reported there. Alta's own 1,3 is named in neither index, and the place is
    // added all the same.
    const std::string revision =
        Revision("fay",
                 "1,1,Oslo,59.91,10.75,1,94,26.5,18.2,-21.0,4.6,33,-24,9.5\r\n"
                 "1,3,Alta,69.97,23.27,1,8,22,15,-24,4,27,-31,8\r\n",
                 kIndex + "North=3\r\n");
    const TFolderSnapshot before = SnapshotFolder(FProgram);
    TRun run = Merge({"--dry-run", revision});
    // Pending changes do not make a dry run fail: the status is 0, unlike that of diff, which
    // gives 1 for differences.
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The order is fixed: additions to the index, added places, changed places, then the counts.
    // Changed places are shown field by field as diff shows them.
    EXPECT_EQ(run.Out, "+ Regions.idx [Sweden] North=3\n"
                       "+ 1,3,Alta,69.97,23.27,1,8,22,15,-24,4,27,-31,8\n"
                       "~ 1,1,Oslo: heating -19.8 \xE2\x86\x92 -21.0\n"
                       "1 replaced, 1 added, 0 unchanged (dry run: nothing written)\n");
    EXPECT_EQ(SnapshotFolder(FProgram), before);
}

TEST_F(DiffMerge, TwoRevisionsChangingAPlaceDifferentlyConflictUnlessOneIsPreferred) {
    Master(kMaster);
    const std::string oslo21 = "1,1,Oslo,59.91,10.75,1,94,26.5,18.2,-21.0,4.6,33,-24,9.5";
    // The name in capitals is still the same place, and if this side wins, the name is taken over
    // as written here.
    const std::string oslo22 = "1,1,OSLO,59.91,10.75,1,94,26.5,18.2,-22.0,4.6,33,-24,9.5";
    const std::string hamar12 = "1,1,Hamar,60.8,11.07,1,130,25,17,-22,3.5,31,-29,12";
    const std::string first = Revision("gus", oslo21 + "\r\n" + hamar12 + "\r\n");
    const std::string second = Revision("hal", kBergen + "\r\n" + oslo22 + "\r\n");
    const TFolderSnapshot before = SnapshotFolder(FProgram);
    // Oslo is the only conflict. Hamar is changed by the first revision alone, and the second has
    // Bergen as the master has it. The conflict still holds back the change to Hamar.
    TRun run = Merge({first, second});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    // Lists the master's line first and then each revision's in the order given, with its file and
    // line number, so that the user can choose a side.
    EXPECT_EQ(run.Err, "conflict: 1,1,Oslo\n  " + FProgram + "/Norvanta.csv, line 1: " + kOslo +
                           "\n  " + first + ", line 1: " + oslo21 + "\n  " + second +
                           ", line 2: " + oslo22 +
                           "\n1 conflict; nothing was written (name the side that wins with "
                           "--prefer)\n");
    EXPECT_EQ(SnapshotFolder(FProgram), before);

    // The preference settles Oslo only: Hamar still comes from the first revision, though the
    // second one is preferred. That makes 2 replaced, and Bergen is the 1 unchanged.
    run = Merge({"--prefer", second, first, second});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "2 replaced, 0 added, 1 unchanged" + kSaved);
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"),
              oslo22 + "\r\n" + hamar12 + "\r\n" + kBergen + "\r\n" + kUppsala + "\r\n");

    // The same change from two users is no conflict.
    Master(kMaster);
    run = Merge({first, Revision("ida", oslo21 + "\r\n")});
    EXPECT_EQ(run.Status, 0) << run.Err;

    // The value of --prefer has to name one of the sides of this merge. Anything else is a wrong
    // command line, status 2, and not a refused merge.
    run = Merge({"--prefer", "nobody.csv", first});
    EXPECT_EQ(run.Status, 2);
}

// With the release the user started from: what only the user changed is taken, what only the
// maker changed stays, and a place both changed is a conflict.
TEST_F(DiffMerge, BaseMakesAThreeWayComparison) {
    // For heating, the release has -22 at Hamar and -9 at Bergen. The maker has since moved them
    // to -23 and -9.5, the user Hamar to -24 and Oslo to -20.5. So Oslo is the user's change,
    // Bergen the maker's, and Hamar was changed by both.
    const std::string base = FHome.Write("release.csv", kMaster);
    const std::string makersHamar = "1,1,Hamar,60.8,11.07,1,130,25,17,-23,3.5,31,-29,11";
    const std::string makersBergen = "1,2,Bergen,60.39,5.32,1,12,23,16,-9.5,5.5,29,-14,7";
    const std::string master =
        kOslo + "\r\n" + makersHamar + "\r\n" + makersBergen + "\r\n" + kUppsala + "\r\n";
    Master(master);
    const std::string usersOslo = "1,1,Oslo,59.91,10.75,1,94,26.5,18.2,-20.5,4.6,33,-24,9.5";
    const std::string usersHamar = "1,1,Hamar,60.8,11.07,1,130,25,17,-24,3.5,31,-29,11";
    // The user's Bergen line is the release's, written otherwise: the user did not change it.
    const std::string revision =
        Revision("jo", usersOslo + "\r\n" + usersHamar + "\r\n" +
                           "1,2,Bergen,60.390,5.32,1,12,23,16,-9,5.5,29,-14,7\r\n");
    const TFolderSnapshot before = SnapshotFolder(FProgram);
    TRun run = Merge({"--base", base, revision});
    EXPECT_EQ(run.Status, 1);
    // The release's line stands between the master's and the revision's, so it can be seen what
    // each side started from. Bergen is not listed, although the master and the revision differ
    // there.
    EXPECT_EQ(run.Err, "conflict: 1,1,Hamar\n  " + FProgram +
                           "/Norvanta.csv, line 2: " + makersHamar + "\n  " + base +
                           ", line 2: " + kHamar + "\n  " + revision + ", line 2: " + usersHamar +
                           "\n1 conflict; nothing was written (name the side that wins with "
                           "--prefer)\n");
    EXPECT_EQ(SnapshotFolder(FProgram), before);

    // The word "master" stands for the maker's side, where a revision is named by its path.
    run = Merge({"--base", base, "--prefer", "master", revision});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The counts need not add up to the revision's places: it has three, and here they give two.
    EXPECT_EQ(run.Out, "1 replaced, 0 added, 1 unchanged" + kSaved);
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"), usersOslo + "\r\n" + makersHamar +
                                                              "\r\n" + makersBergen + "\r\n" +
                                                              kUppsala + "\r\n");

    // The merge before this one has changed the master, so it is put back to bring about the same
    // conflict again.
    Master(master);
    run = Merge({"--base", base, "--prefer", revision, revision});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Hamar is now the user's, but Bergen is still the maker's: a preference decides conflicts and
    // does not bring back a release value that the user left alone. Uppsala, which the revision
    // does not have, stays too.
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"),
              usersOslo + "\r\n" + usersHamar + "\r\n" + makersBergen + "\r\n" + kUppsala + "\r\n");
}

} // namespace
