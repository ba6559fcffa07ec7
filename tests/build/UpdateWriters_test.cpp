// norvanta-db update --apply as a user's disk meets it, through the real program: killed at any
// moment, another writer or an editor at work in the same folder, a folder it may not write.
// After each, the program folder holds the old set or the new set (source, origin file and
// index together), never a mix, and the update's outcome is said. The same for import and
// merge, which add to the origin file instead of writing it whole, and for an origin file of
// older columns or with a line that cannot be read.
#include "DesignTables.h"
#include "FolderSnapshot.h"
#include "RunProgram.h"
#include "Sanitizers.h"
#include "TempHome.h"
#include "TestStops.h"
#include "WaitForLine.h"
#include "data/OriginFile.h"
#include "platform/FileCopy.h"
#include "platform/StagedFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using norvanta::test::Table2021;
using norvanta::test::TStationValues;

namespace {

const char* const kIndex = "[+All]\r\nNorway=3\r\n\r\n[Norway]\r\nAll=1\r\n";

// `count` places P0, P1, ... with an origin naming station 100000 + i; the table gives new
// values to each.
struct TFolder {
    TempHome Home;
    std::string Program = Home.Path("Quorvane/Norvanta/");
    std::string Table = Home.Path("design-2021.csv");

    // The folder's origin file in the current columns, as import and merge add to it.
    void CurrentOrigins() const {
        const std::string source = TempHome::Read(Program + "Norvanta.csv");
        Home.Write("Quorvane/Norvanta/Norvanta.origin",
                   norvanta::TOriginTable::Parse(TempHome::Read(Program + "Norvanta.origin"), "o")
                       .Format(source));
    }
    // norvanta-db import of a weather file into the folder.
    std::vector<std::string> ImportArgs() const {
        return {"import", "--program-folder",
                Program,  "--region",
                "Norway", "--sub-region",
                "All",    std::string(NORVANTA_FIXTURES) + "/weather/oslo-2009.epw"};
    }
    // norvanta-db merge of a revision that changes P0 and adds a place.
    std::vector<std::string> MergeArgs() const {
        Home.Write("rev/MyRegions.idx", kIndex);
        Home.Write("rev/MyLocations.csv",
                   "3,1,P0,60.5,5.25,1,12,24.1,17.3,-8.1,6.2,27.9,-11.8,7.5\r\n"
                   "3,1,Revised,60.5,5.25,1,12,24.1,17.3,-8.1,6.2,27.9,-11.8,6.5\r\n");
        return {"merge", "--program-folder", Program, Home.Path("rev/MyLocations.csv")};
    }

    explicit TFolder(int count) {
        fs::create_directories(Program);
        Home.Write("Quorvane/Norvanta/Regions.idx", kIndex);
        std::string source, origin = "region\tsub-region\tname\tedition\tstation\tline\n";
        std::vector<TStationValues> stations;
        for (int i = 0; i < count; ++i) {
            const std::string name = "P" + std::to_string(i);
            const std::string line =
                "3,1," + name + ",60.5,5.25,1,12,24.1,17.3,-8.1,6.2,27.9," + "-11.8,6.5";
            source += line + "\r\n";
            origin +=
                "3\t1\t" + name + "\t2013\t" + std::to_string(100000 + i) + "\t" + line + "\n";
            stations.push_back({{"Country", "Norway"},
                                {"Station", name},
                                {"WMO", std::to_string(100000 + i)},
                                {"Latitude", "60.5N"},
                                {"Longitude", "5.25E"},
                                {"Heating DB 99.6%", "-9.5"},
                                {"Cooling DB 0.4%", "25.5"},
                                {"Cooling MCWB 0.4%", "18.5"}});
        }
        Home.Write("Quorvane/Norvanta/Norvanta.csv", source);
        Home.Write("Quorvane/Norvanta/Norvanta.origin", origin);
        Home.Write("design-2021.csv", Table2021(stations));
    }
    std::vector<std::string> Args(bool apply = true) const {
        std::vector<std::string> args = {"update", "--program-folder", Program};
        if (apply)
            args.push_back("--apply");
        args.push_back(Table);
        return args;
    }
    // The files the update rewrites, as they stand.
    TFolderSnapshot Set() const {
        TFolderSnapshot set;
        for (const char* name : {"Norvanta.csv", "Norvanta.origin", "Regions.idx"})
            set[name] = TempHome::Read(Program + name);
        return set;
    }
    // Starts norvanta-db with `args`, stopping at `stop` when given; its standard error goes to
    // `err` when given.
    pid_t Start(const std::vector<std::string>& args, const char* stop = nullptr,
                const std::string& err = "/dev/null") const {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
            if (stop)
                ::setenv("NORVANTA_TEST_STOP", stop, 1);
            std::vector<std::string> all = args;
            all.insert(all.begin(), NORVANTA_DB);
            std::vector<char*> argv;
            for (auto& a : all)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(NORVANTA_DB, argv.data());
            ::_exit(127);
        }
        return pid;
    }
};

TEST(UpdateWriters, AKilledUpdateLeavesTheOldSetOrTheNewOne) {
    TFolder f(20000);
    const TFolderSnapshot oldSet = f.Set();
    auto start = Clock::now();
    ASSERT_EQ(RunProgram(f.Home, NORVANTA_DB, f.Args()).Status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const TFolderSnapshot newSet = f.Set();
    ASSERT_NE(newSet, oldSet);

    // Stopped at the moments that matter, then killed: before the renames, and between them.
    TFolder clean(2000);
    const TFolderSnapshot smallOld = clean.Set();
    ASSERT_EQ(RunProgram(clean.Home, NORVANTA_DB, clean.Args()).Status, 0);
    const TFolderSnapshot smallNew = clean.Set();
    for (const char* stop : {"update-staged", "between-renames"}) {
        TFolder g(2000);
        const pid_t pid = g.Start(g.Args(), stop);
        ASSERT_TRUE(WaitForStop(pid)) << stop;
        Kill(pid);
        // The next program in the folder finishes what the journal names, or there is none.
        norvanta::FinishInterruptedSet(g.Program.substr(0, g.Program.size() - 1));
        const TFolderSnapshot after = g.Set();
        EXPECT_EQ(after, std::string(stop) == "between-renames" ? smallNew : smallOld) << stop;
    }

    // And at random moments of a large one (Sanitizers.h: fewer under the sanitizers).
    std::mt19937 random(35);
    std::uniform_real_distribution<double> moment(0.0, seconds * 1.2);
    for (int kill = 0; kill < norvanta::test::Rounds(12, 3); ++kill) {
        TFolder g(20000);
        const pid_t pid = g.Start(g.Args());
        std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
        Kill(pid);
        norvanta::FinishInterruptedSet(g.Program.substr(0, g.Program.size() - 1));
        const TFolderSnapshot after = g.Set();
        EXPECT_TRUE(after == oldSet || after == newSet) << "a mixed set after kill " << kill;
        // Whatever it left, the next update brings the folder to the new set.
        ASSERT_EQ(RunProgram(g.Home, NORVANTA_DB, g.Args()).Status, 0);
        EXPECT_EQ(g.Set(), newSet);
        for (const auto& entry : fs::directory_iterator(g.Program))
            EXPECT_NE(entry.path().filename().string().rfind(".norvanta-", 0), 0u)
                << "left behind: " << entry.path();
    }
}

TEST(UpdateWriters, AKilledImportOrMergeLeavesTheOldSetOrTheNewOne) {
    struct TWriter {
        const char* Name;
        std::vector<std::string> (TFolder::*Args)() const;
        // The moments that matter: after the writer read its files (the old set stays), once
        // it added to the origin file and between the renames (the set is finished).
        std::vector<const char*> Stops;
    };
    // An import renames one file; a merge renames two (the source and its kept copy).
    for (const TWriter& w :
         {TWriter{"import", &TFolder::ImportArgs, {"import-read", "after-append"}},
          TWriter{
              "merge", &TFolder::MergeArgs, {"merge-read", "after-append", "between-renames"}}}) {
        SCOPED_TRACE(w.Name);
        auto folder = [&](int count) {
            auto f = std::make_unique<TFolder>(count);
            f->CurrentOrigins();
            return f;
        };
        auto clean = folder(2000);
        const TFolderSnapshot oldSet = clean->Set();
        const TRun run = RunProgram(clean->Home, NORVANTA_DB, ((*clean).*w.Args)());
        ASSERT_EQ(run.Status, 0) << run.Err;
        const TFolderSnapshot newSet = clean->Set();
        ASSERT_NE(newSet, oldSet);
        // The origin file was added to, not written anew.
        const std::string before = oldSet.at("Norvanta.origin"),
                          after = newSet.at("Norvanta.origin");
        EXPECT_EQ(after.substr(0, before.size()), before);

        // Stopped at each, then killed.
        for (const char* stop : w.Stops) {
            auto g = folder(2000);
            const pid_t pid = g->Start((*g.*w.Args)(), stop);
            ASSERT_TRUE(WaitForStop(pid)) << stop;
            Kill(pid);
            norvanta::FinishInterruptedSet(g->Program.substr(0, g->Program.size() - 1));
            EXPECT_EQ(g->Set(), stop == w.Stops.front() ? oldSet : newSet) << stop;
        }

        // And at random moments of a large one.
        auto timed = folder(20000);
        const TFolderSnapshot largeOld = timed->Set();
        auto start = Clock::now();
        ASSERT_EQ(RunProgram(timed->Home, NORVANTA_DB, (*timed.*w.Args)()).Status, 0);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const TFolderSnapshot largeNew = timed->Set();
        std::mt19937 random(38);
        std::uniform_real_distribution<double> moment(0.0, seconds * 1.2);
        for (int kill = 0; kill < 8; ++kill) {
            auto g = folder(20000);
            const pid_t pid = g->Start((*g.*w.Args)());
            std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
            Kill(pid);
            // What the next program to write the folder does first.
            norvanta::RemoveStaleCopies(g->Program.substr(0, g->Program.size() - 1));
            const TFolderSnapshot left = g->Set();
            EXPECT_TRUE(left == largeOld || left == largeNew) << "a mixed set after kill " << kill;
            for (const auto& entry : fs::directory_iterator(g->Program))
                EXPECT_NE(entry.path().filename().string().rfind(".norvanta-", 0), 0u)
                    << "left behind: " << entry.path();
        }
    }
}

// An origin file of older columns still reads and is written in the current ones by the next
// writer; one with a line that cannot be read stops every writer that would write it whole, naming
// the file and the line, with nothing changed.
TEST(UpdateWriters, AnOlderOriginFileReadsAndOneThatCannotBeReadIsNeverLost) {
    TFolder f(3);
    const std::vector<std::string> p1 = {"origin", "--program-folder", f.Program, "P1"};
    const std::string p1Origin = "3,1,P1\n  edition: 2013\n  station: 100001\n  as imported\n";
    TRun run = RunProgram(f.Home, NORVANTA_DB, p1);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, p1Origin);
    run = RunProgram(f.Home, NORVANTA_DB, f.ImportArgs());
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string origin = TempHome::Read(f.Program + "Norvanta.origin");
    EXPECT_TRUE(norvanta::TOriginTable::HasCurrentColumns(origin)) << origin;
    EXPECT_EQ(RunProgram(f.Home, NORVANTA_DB, p1).Out, p1Origin);

    const std::string bad = "region\tsub-region\tname\tedition\tstation\tline\n"
                            "3\t1\tP0\t2013\t100000\t3,1,P0\n"
                            "3\tone\tP1\t2013\t100001\t3,1,P1\n";
    std::vector<std::string> import = f.ImportArgs();
    import.back() = std::string(NORVANTA_FIXTURES) + "/weather/bergen-2013.epw";
    for (const auto& args : {f.Args(), import, f.MergeArgs()}) {
        SCOPED_TRACE(args[0]);
        f.Home.Write("Quorvane/Norvanta/Norvanta.origin", bad);
        const TFolderSnapshot before = SnapshotFolder(f.Program);
        run = RunProgram(f.Home, NORVANTA_DB, args);
        EXPECT_NE(run.Status, 0);
        EXPECT_NE(
            run.Err.find("Norvanta.origin, line 3: sub-region 'one' is no number; nothing was "
                         "written: mend or remove that line and try again"),
            std::string::npos)
            << run.Err;
        EXPECT_EQ(SnapshotFolder(f.Program), before);
    }
}

TEST(UpdateWriters, AnotherWriterWaitsAndAnEditorsSaveIsKept) {
    TFolder f(500);
    // An import started while the update holds the folder waits for it, then adds its place.
    const pid_t update = f.Start(f.Args(), "update-staged");
    ASSERT_TRUE(WaitForStop(update));
    const std::string epw = std::string(NORVANTA_FIXTURES) + "/weather/oslo-2009.epw";
    const std::string err = f.Home.Path("import-err");
    const pid_t import = f.Start(
        {"import", "--program-folder", f.Program, "--region", "Norway", "--sub-region", "All", epw},
        nullptr, err);
    EXPECT_EQ(WaitForLine(import, err),
              "norvanta-db: Another program is writing in \"" + f.Program + "\"; waiting...\n");
    EXPECT_EQ(Finish(update), 0);
    EXPECT_EQ(WaitForEnd(import), 0);
    const std::string source = TempHome::Read(f.Program + "Norvanta.csv");
    EXPECT_NE(source.find("3,1,P0,60.5,5.25,1,12,25.5,18.5,-9.5,"), std::string::npos);
    EXPECT_NE(source.find("3,1,Oslo Fornebu,"), std::string::npos);
    const std::string origin = TempHome::Read(f.Program + "Norvanta.origin");
    EXPECT_NE(origin.find("\tOslo Fornebu\tepw\toslo-2009.epw\t"), std::string::npos);
    EXPECT_NE(origin.find("\tP0\ttable\tdesign-2021.csv\t2021\t"), std::string::npos);

    // An editor, which takes no lock, saves the source while the update works: its save stays.
    TFolder g(500);
    const pid_t second = g.Start(g.Args(), "update-staged");
    ASSERT_TRUE(WaitForStop(second));
    g.Home.Write("Quorvane/Norvanta/Norvanta.csv", "3,1,Edited,1,1,1,1,1,1,1,1,1,1,1\r\n");
    const TFolderSnapshot saved = g.Set();
    EXPECT_EQ(Finish(second), 2);
    EXPECT_EQ(g.Set(), saved);
    EXPECT_FALSE(fs::exists(g.Program + "Norvanta.csv.before-update"));
    const TRun run = RunProgram(g.Home, NORVANTA_DB, g.Args());
    EXPECT_EQ(run.Status, 0) << "the next update works on the saved source";
}

TEST(UpdateWriters, ExitStatusAndAFolderThatCannotBeWritten) {
    TFolder f(3);
    const TFolderSnapshot before = SnapshotFolder(f.Program);
    TRun run = RunProgram(f.Home, NORVANTA_DB, f.Args(false));
    EXPECT_EQ(run.Status, 1) << "a dry run that would change something";
    EXPECT_EQ(run.Out, "~ 3,1,P0: cooling-dry-bulb 24.1 \xE2\x86\x92 25.5, cooling-wet-bulb "
                       "17.3 \xE2\x86\x92 18.5, heating -8.1 \xE2\x86\x92 -9.5\n"
                       "~ 3,1,P1: cooling-dry-bulb 24.1 \xE2\x86\x92 25.5, cooling-wet-bulb "
                       "17.3 \xE2\x86\x92 18.5, heating -8.1 \xE2\x86\x92 -9.5\n"
                       "~ 3,1,P2: cooling-dry-bulb 24.1 \xE2\x86\x92 25.5, cooling-wet-bulb "
                       "17.3 \xE2\x86\x92 18.5, heating -8.1 \xE2\x86\x92 -9.5\n"
                       "3 places updated, 0 added, 0 unchanged, 0 not in the sources (nothing "
                       "written: --apply writes it)\n");
    EXPECT_EQ(SnapshotFolder(f.Program), before);
    // diff names the editions of the origins beside the two sources, or "?" for none known.
    const std::string p0 = "~ 3,1,P0 (2013 \xE2\x86\x92 2021): cooling-dry-bulb";
    ASSERT_EQ(RunProgram(f.Home, NORVANTA_DB, f.Args()).Status, 0);
    run = RunProgram(
        f.Home, NORVANTA_DB,
        {"diff", "--origin", f.Program + "Norvanta.csv.before-update", f.Program + "Norvanta.csv"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out.substr(0, p0.size()), p0) << run.Out;
    f.Home.Write("old.csv", TempHome::Read(f.Program + "Norvanta.csv.before-update"));
    run = RunProgram(f.Home, NORVANTA_DB,
                     {"diff", "--origin", f.Home.Path("old.csv"), f.Program + "Norvanta.csv"});
    EXPECT_EQ(run.Out.substr(0, 17), "~ 3,1,P0 (? \xE2\x86\x92 2") << run.Out;
    run =
        RunProgram(f.Home, NORVANTA_DB,
                   {"diff", f.Program + "Norvanta.csv.before-update", f.Program + "Norvanta.csv"});
    EXPECT_EQ(run.Out.substr(0, 24), "~ 3,1,P0: cooling-dry-bu") << "no editions unless asked";
    f.Home.Write("Quorvane/Norvanta/Norvanta.csv",
                 TempHome::Read(f.Program + "Norvanta.csv.before-update"));
    f.Home.Write("Quorvane/Norvanta/Norvanta.origin",
                 TempHome::Read(f.Program + "Norvanta.origin.before-update"));
    const TFolderSnapshot restored = SnapshotFolder(f.Program);
    run = RunProgram(f.Home, NORVANTA_DB, {"update", "--program-folder", f.Program, "nothing.csv"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, "nothing.csv: File not found\nNothing was changed.\n");
    run = RunProgram(f.Home, NORVANTA_DB,
                     {"update", "--program-folder", f.Program, "--cooling", "3", f.Table});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err.substr(0, 63),
              "norvanta-db update: --cooling takes 0.4, 1 or 2, not '3'\n\nUsage");

    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write into a read-only folder";
    ::chmod(f.Program.c_str(), 0555);
    run = RunProgram(f.Home, NORVANTA_DB, f.Args());
    ::chmod(f.Program.c_str(), 0755);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("File access denied"), std::string::npos) << run.Err;
    EXPECT_EQ(SnapshotFolder(f.Program), restored);
    run = RunProgram(f.Home, NORVANTA_DB, f.Args(false));
    EXPECT_EQ(run.Status, 1);
    run = RunProgram(f.Home, NORVANTA_DB, f.Args());
    EXPECT_EQ(run.Status, 0);
    run = RunProgram(f.Home, NORVANTA_DB, f.Args(false));
    EXPECT_EQ(run.Status, 0) << "nothing more to change";
}

} // namespace
