// norvanta-db import --from-hours (and update --from-hours) as a user runs it: the place, the
// origin file and the note, the percentile options, and the failures with their exit status.
#include "HourlyFixture.h"
#include "RunProgram.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace norvanta::test;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty master and one weather file with a year of hours but no design
// conditions. The place's values therefore have to be computed, and whatever appears in the
// program folder comes from the command under test.
class HoursCommand : public ::testing::Test {
protected:
    TempHome FHome;
    // Needs FHome and so has to be declared after it.
    std::string FProgram = FHome.Path("Quorvane/Norvanta");

    void SetUp() override {
        FHome.Write("Quorvane/Norvanta/Norvanta.csv", "");
        // Region 1 and sub-region 1 are the ones that Import names on the command line.
        FHome.Write("Quorvane/Norvanta/Regions.idx", "[+All]\r\nNorway=1\r\n[Norway]\r\nAll=1\r\n");
        FHome.Write("weather/testville.epw", Year(2001, 0));
    }
    // A year of the station's hours, each month 2 K warmer than the one before and the whole
    // year `warmer` K warmer.
    static std::string Year(int year, double warmer) {
        return EpwHeader() + EpwRecords(year, 1, [warmer](const TFixtureHour& h) {
                   TFixtureValues v;
                   // For July, hour 12, and no added warmth this gives 14 - 10 + 1.2 = 5.2, and
                   // 9.2 in a year 4 K warmer. The dew point below is 14 - 14 = 0, and in every
                   // hour it lies 4 K plus a tenth of the hour below the dry bulb, so the air is
                   // never over-saturated.
                   v.DryBulb = Decimal(h.Month * 2 - 10 + warmer + 0.1 * h.Hour, 1);
                   v.DewPoint = Decimal(h.Month * 2 - 14.0 + warmer, 1);
                   return v;
               });
    }
    TRun Import(std::vector<std::string> options) {
        std::vector<std::string> args = {"import", "--program-folder", FProgram, "--region",
                                         "1",      "--sub-region",     "1"};
        args.insert(args.end(), options.begin(), options.end());
        // The file comes last, after the options that the test gives.
        args.push_back(FHome.Path("weather/testville.epw"));
        return RunProgram(FHome, NORVANTA_DB, args);
    }
};

TEST_F(HoursCommand, ImportsThePlaceWithItsOriginAndSaysHowItWasMade) {
    const TRun run = Import({"--from-hours"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "1 place added to Norvanta.csv\n");
    // The note goes to stderr, which leaves the count alone on stdout. A year of 365 days has 365
    // x 24 = 8,760 hours.
    EXPECT_NE(run.Err.find("testville.epw: computed from 8,760 hours (1 year); such values lie "
                           "within about 1 K of the handbook's"),
              std::string::npos)
        << run.Err;
    const std::string source = TempHome::Read(FProgram + "/Norvanta.csv");
    // Searching backwards from position 0 can match only at the start, so this checks how the file
    // begins. The text compared ends before the computed values, which are not fixed here.
    EXPECT_EQ(source.rfind("1,1,Testville,50.00,10.00,1.0,0,", 0), 0u) << source;
    const std::string origin = TempHome::Read(FProgram + "/Norvanta.origin");
    EXPECT_NE(origin.find("\thours\ttestville.epw\t"), std::string::npos) << origin;
    // The years and the hours as fields of their own between tabs. The number is stored without
    // the comma that the note shows.
    EXPECT_NE(origin.find("\t1\t8760\t"), std::string::npos) << origin;
}

TEST_F(HoursCommand, PercentileOptionsChooseTheValues) {
    const TRun plain = Import({"--from-hours", "--dry-run"});
    // Both runs are dry, so the first adds no place that the second would then meet.
    const TRun chosen = Import({"--from-hours", "--heating", "99", "--cooling", "2", "--dry-run"});
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    ASSERT_EQ(chosen.Status, 0) << chosen.Err;
    // The coldest hours are -9.9 to -7.7 in January: the 99 % value is above the 99.6 %.
    EXPECT_NE(plain.Out, chosen.Out);
    EXPECT_FALSE(fs::exists(FProgram + "/Norvanta.origin"));
}

TEST_F(HoursCommand, FailuresAndUsageErrors) {
    struct {
        std::vector<std::string> Options;
        int Status;
        // A part of the message that must appear in stderr, not the whole of it.
        std::string Err;
    } const cases[] = {
        {{}, 1, "no design conditions (DESIGN CONDITIONS field 1 is 0)\n--from-hours computes"},
        {{"--from-hours", "--heating", "98"}, 2, "--heating takes 99.6 or 99, not '98'"},
        {{"--from-hours", "--cooling", "0.5"}, 2, "--cooling takes 0.4, 1 or 2, not '0.5'"},
        // The percentiles are every import's; without --from-hours the file is still refused.
        {{"--heating", "99"}, 1, "no design conditions (DESIGN CONDITIONS field 1 is 0)\n"},
    };
    // The cases share one folder, which works because each must leave the source empty. Status 1
    // stands for a file that cannot be used, 2 for an option value that is not offered. Without
    // any option the message goes on to suggest --from-hours.
    for (const auto& c : cases) {
        const TRun run = Import(c.Options);
        EXPECT_EQ(run.Status, c.Status) << c.Err;
        EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
        EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"), "");
    }
}

TEST_F(HoursCommand, GarbageHoursAddNothing) {
    std::string text = TempHome::Read(FHome.Path("weather/testville.epw"));
    text.replace(text.find("2001,2,1,1,"), 11, "2001,2,x,1,");
    FHome.Write("weather/testville.epw", text);
    const TRun run = Import({"--from-hours"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("testville.epw: line 753: no date and hour: '2001,2,x,1'\nNothing was "
                           "added."),
              std::string::npos)
        << run.Err;
    // The 744 good hours before the bad one do not lead to a place made from part of the year.
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"), "");
    EXPECT_FALSE(fs::exists(FProgram + "/Norvanta.origin"));
}

// update --from-hours as a maintainer runs it on a place imported from one year's hours, given a
// second year of the station: the dry run, --apply, the origin, and a second run.
TEST_F(HoursCommand, UpdateFromTheHoursOfTwoYears) {
    ASSERT_EQ(Import({"--from-hours"}).Status, 0);
    // The 4 K make sure that the values computed from both years differ from the imported ones; an
    // equal second year could leave nothing to update.
    FHome.Write("weather/testville-2002.epw", Year(2002, 4));
    auto update = [&](std::vector<std::string> options) {
        std::vector<std::string> args = {"update", "--program-folder", FProgram, "--from-hours"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(FHome.Path("weather/testville.epw"));
        args.push_back(FHome.Path("weather/testville-2002.epw"));
        return RunProgram(FHome, NORVANTA_DB, args);
    };
    // Kept for three checks: the dry run must leave this text as it is, --apply must change it,
    // and the backup must equal it.
    const std::string imported = TempHome::Read(FProgram + "/Norvanta.csv");
    const TRun dry = update({});
    // Status 1 says that an update is waiting; it becomes 0 once it has been applied or when there
    // is none.
    EXPECT_EQ(dry.Status, 1) << dry.Err;
    EXPECT_EQ(dry.Out.rfind("~ 1,1,Testville: cooling-dry-bulb ", 0), 0u) << dry.Out;
    EXPECT_NE(dry.Out.find("\n1 place updated, 0 added, 0 unchanged, 0 not in the sources "
                           "(nothing written: --apply writes it)\n"),
              std::string::npos)
        << dry.Out;
    EXPECT_NE(dry.Err.find("testville.epw, " + FHome.Path("weather/testville-2002.epw") +
                           ": computed from 17,520 hours (2 years)"),
              std::string::npos)
        << dry.Err;
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv"), imported);

    const TRun applied = update({"--apply"});
    EXPECT_EQ(applied.Status, 0) << applied.Err;
    EXPECT_NE(applied.Out.find("1 place updated, 0 added, 0 unchanged, 0 not in the sources; the "
                               "previous files are kept as NAME.before-update\n"),
              std::string::npos)
        << applied.Out;
    EXPECT_EQ(TempHome::Read(FProgram + "/Norvanta.csv.before-update"), imported);
    EXPECT_NE(TempHome::Read(FProgram + "/Norvanta.csv"), imported);
    // Asks for the place in small letters, though it is stored as Testville.
    const TRun origin =
        RunProgram(FHome, NORVANTA_DB, {"origin", "--program-folder", FProgram, "testville"});
    EXPECT_EQ(origin.Status, 0) << origin.Err;
    // Both files are named without their folders, and the hours are the sum of both years, 2 x
    // 8760 = 17520.
    EXPECT_NE(origin.Out.find("  source: computed from the hours of testville.epw, "
                              "testville-2002.epw (2 years, 17520 hours)\n  station: 123450\n"),
              std::string::npos)
        << origin.Out;

    // The same two files give the same values again, so nothing is left to update, the status is
    // 0, and the count line ends without the remark about --apply.
    const TRun again = update({});
    EXPECT_EQ(again.Status, 0) << again.Err;
    EXPECT_NE(again.Out.find("0 places updated, 0 added, 1 unchanged, 0 not in the sources\n"),
              std::string::npos)
        << again.Out;
}

} // namespace
