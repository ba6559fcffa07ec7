// Two programs writing one program folder at once, outputs that cannot be written, and a build
// killed between the renames of its install, all driven through the real norvanta-db. After each,
// the whole folders are compared: every file whole, the installed set one whole build, and the
// later action done or refused with a message.
#include "Environment.h"
#include "FolderSnapshot.h"
#include "RunProgram.h"
#include "Sanitizers.h"
#include "TempHome.h"
#include "TestStops.h"
#include "WaitForLine.h"
#include "actions/DatabaseBuild.h"

#include <gtest/gtest.h>

#include <iostream>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string FolderOfPath(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1);
}

const char* const kIndex =
    "[+All]\r\nNOR=3\r\nSweden=4\r\n\r\n[NOR]\r\nWest=1\r\nAkershus=7\r\n\r\n[Sweden]\r\n"
    "South=1\r\n";

// `count` valid source lines over both regions; `seed` varies the numbers.
std::string Places(int count, int seed) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * 64);
    for (int i = 0; i < count; ++i)
        text += std::to_string(3 + i % 2) + ",1,P" + std::to_string(i) + "," +
                std::to_string((i * 7 + seed) % 90) + ".5,10.25,1,94,26.5,18.2,-19.8,4.6,33,-24," +
                std::to_string(seed) + "\r\n";
    return text;
}

// In a forked child: becomes norvanta-db with `args` (its path first), or ends with 127.
[[noreturn]] void ExecDb(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(NORVANTA_DB, argv.data());
    ::_exit(127);
}

// A norvanta-db started in the background, its output in files beside the folders.
struct TChild {
    pid_t Pid = -1;
    std::string Out, Err;

    // Whether it was last seen stopped at its test stop point.
    mutable bool Stopped = false;

    // Waits for the program to stop itself at its test stop point; false when it ended instead.
    bool WaitForStop() const { return Stopped = ::WaitForStop(Pid); }
    // Lets it go on, also past later stops, and waits for its end; its exit status, -1 when
    // killed.
    int Finish() const {
        const bool stopped = Stopped;
        Stopped = false;
        return stopped ? ::Finish(Pid) : WaitForEnd(Pid);
    }
    void Kill() const { ::Kill(Pid); }
    // Its first line on standard error (or what it wrote before it ended).
    std::string ErrorLine() const { return WaitForLine(Pid, Err); }
};

// What a writer says when another program holds `folder`, before it waits.
std::string WaitingLine(const std::string& folder) {
    return "norvanta-db: Another program is writing in \"" + folder + "\"; waiting...\n";
}

struct TFolders {
    TempHome Home;
    std::string Program = Home.Path("Quorvane/Norvanta/"),
                Shared = Home.Path("Quorvane/Common Files/");

    TFolders() {
        fs::create_directories(Program);
        fs::create_directories(Shared);
        Home.Write("Quorvane/Norvanta/Regions.idx", kIndex);
    }
    void Source(const std::string& csv) const { Home.Write("Quorvane/Norvanta/Norvanta.csv", csv); }
    std::vector<std::string> BuildArgs() const {
        return {"build", "--program-folder", Program, "--shared-folder", Shared};
    }

    // Starts norvanta-db with `args`, stopping at `stop` when given.
    TChild Start(std::vector<std::string> args, const char* stop = nullptr) const {
        static int n = 0;
        TChild child;
        child.Out = Home.Path("out-" + std::to_string(n));
        child.Err = Home.Path("err-" + std::to_string(n++));
        args.insert(args.begin(), NORVANTA_DB);
        child.Pid = ::fork();
        if (child.Pid == 0) {
            const int o = ::open(child.Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const int e = ::open(child.Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            ::dup2(o, 1);
            ::dup2(e, 2);
            if (stop)
                ::setenv("NORVANTA_TEST_STOP", stop, 1);
            ExecDb(args);
        }
        return child;
    }

    // The installed set as a plain build of `csv` (and `index`, when given) in a fresh pair of
    // folders gives it.
    static TFolderSnapshot BuildOf(const std::string& csv, const std::string& index = {}) {
        TFolders clean;
        clean.Source(csv);
        if (!index.empty())
            clean.Home.Write("Quorvane/Norvanta/Regions.idx", index);
        const TRun run = RunProgram(clean.Home, NORVANTA_DB, clean.BuildArgs());
        EXPECT_EQ(run.Status, 0) << run.Err;
        return SnapshotFolder(clean.Shared);
    }
};

// A revision for merge in its own folder: one changed place and a region the master lacks.
std::string MergeRevision(const TFolders& f) {
    f.Home.Write("revision/MyRegions.idx", "[+All]\r\nNOR=3\r\nSweden=4\r\nDenmark=5\r\n\r\n"
                                           "[NOR]\r\nWest=1\r\nAkershus=7\r\n\r\n[Sweden]\r\n"
                                           "South=1\r\n\r\n[Denmark]\r\nZealand=1\r\n");
    return f.Home.Write("revision/MyLocations.csv", "5,1,Roskilde,55.6,12.1,1,40,25,18,-12,5,"
                                                    "29,-16,8\r\n3,1,P0,1.5,10.25,1,94,26.5,"
                                                    "18.2,-19.8,4.6,33,-24,9\r\n");
}

TEST(TwoWriters, ASecondBuildWaitsForTheFirstAndInstallsItsOwnWholeBuild) {
    TFolders f;
    const std::string first = Places(30000, 1), second = Places(12000, 2);
    f.Source(first);
    // The first build stops in the middle of its install, holding both folders.
    TChild a = f.Start(f.BuildArgs(), "between-renames");
    ASSERT_TRUE(a.WaitForStop());
    f.Source(second);
    const TFolderSnapshot before = SnapshotFolder(f.Program);
    TChild b = f.Start(f.BuildArgs());
    // The second one says that it waits, having written nothing.
    EXPECT_EQ(b.ErrorLine(), WaitingLine(f.Program));
    EXPECT_EQ(SnapshotFolder(f.Program), before);
    // The first goes on through both of its sets; then the second builds.
    ASSERT_EQ(::kill(a.Pid, SIGCONT), 0);
    EXPECT_TRUE(a.WaitForStop());
    EXPECT_EQ(a.Finish(), 0);
    EXPECT_EQ(b.Finish(), 0);
    EXPECT_EQ(TempHome::Read(a.Out), "30000 records, 2 regions processed...\n");
    EXPECT_EQ(TempHome::Read(b.Out), "12000 records, 2 regions processed...\n");
    EXPECT_EQ(SnapshotFolder(f.Shared), TFolders::BuildOf(second));
}

TEST(TwoWriters, AWriterThatKeepsTheFolderMakesTheOtherGiveUpTouchingNothing) {
    TFolders f;
    f.Source(Places(100, 1));
    f.Home.Write("Quorvane/Norvanta/bak/Norvanta.csv", Places(3, 1));
    f.Home.Write("Quorvane/Norvanta/bak/Regions.idx", kIndex);
    const std::string revision = MergeRevision(f);
    ASSERT_EQ(RunProgram(f.Home, NORVANTA_DB, f.BuildArgs()).Status, 0);
    const TFolderSnapshot program = SnapshotFolder(f.Program), shared = SnapshotFolder(f.Shared);
    // Another program holds the program folder (an import stopped half-way, say). Each writer
    // waits the fifth of a second the tests set instead of a user's five seconds.
    const int held = ::open(f.Program.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    TEnvironment environment;
    environment.Set("NORVANTA_LOCK_WAIT_MS", "200");
    const std::vector<std::vector<std::string>> writers = {
        f.BuildArgs(),
        {"revisions", "--program-folder", f.Program},
        {"import", "--program-folder", f.Program,
         std::string(NORVANTA_FIXTURES) + "/weather/oslo-2009.epw"},
        {"merge", "--program-folder", f.Program, revision},
        {"undo", "--program-folder", f.Program},
    };
    for (const auto& args : writers) {
        SCOPED_TRACE(args[0]);
        const auto start = std::chrono::steady_clock::now();
        const TRun run = RunProgram(f.Home, NORVANTA_DB, args);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(200));
        EXPECT_LT(waited, std::chrono::milliseconds(2500));
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find("Another program is still writing in \"" + f.Program +
                               "\". Nothing was changed; try again when it has finished.\n"),
                  std::string::npos)
            << run.Err;
        EXPECT_EQ(SnapshotFolder(f.Program), program);
        EXPECT_EQ(SnapshotFolder(f.Shared), shared);
    }
    // A wait that is no number of milliseconds is refused before anything is read or written.
    for (const char* wait : {"soon", "-1", "0x10", "600001"}) {
        SCOPED_TRACE(wait);
        environment.Set("NORVANTA_LOCK_WAIT_MS", wait);
        const TRun run = RunProgram(f.Home, NORVANTA_DB, f.BuildArgs());
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Err, std::string("norvanta-db: NORVANTA_LOCK_WAIT_MS takes a whole number of "
                                       "milliseconds up to 600000, not '") +
                               wait + "'\n");
        EXPECT_EQ(SnapshotFolder(f.Program), program);
    }
    ::close(held);
}

// A user's writer waits five seconds for another program's turn to end before it gives up.
TEST(TwoWriters, WithoutTheTestsWaitAWriterWaitsFiveSeconds) {
    TFolders f;
    f.Source(Places(10, 1));
    TEnvironment environment;
    environment.Set("NORVANTA_LOCK_WAIT_MS", std::nullopt);
    const int held = ::open(f.Program.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    const TRun run = RunProgram(f.Home, NORVANTA_DB, f.BuildArgs());
    const auto waited = std::chrono::steady_clock::now() - start;
    ::close(held);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, WaitingLine(f.Program) + "Another program is still writing in \"" +
                           f.Program +
                           "\". Nothing was changed; try again when it has finished.\n");
    EXPECT_GE(waited, std::chrono::seconds(5));
    EXPECT_LT(waited, std::chrono::seconds(9));
}

// A build started while an import holds the folder waits for it and builds what the import
// wrote: the imported place, and a region the import added, counted and installed with the index
// that names it.
TEST(TwoWriters, ABuildDuringAnImportWaitsAndBuildsTheImportedPlace) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Options;
        const char* File;
        const char* Imported;
        const char* Built;
    };
    const TCase cases[] = {
        {"a place",
         {},
         "oslo-2009.epw",
         "1 place added to Norvanta.csv\n",
         "11 records, 2 regions processed...\n"},
        {"a new region",
         {"--add-regions"},
         "munich-2021.epw",
         "1 place added to Norvanta.csv; 2 regions and sub-regions added to Regions.idx\n",
         "11 records, 3 regions processed...\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFolders f;
        f.Source(Places(10, 1));
        std::vector<std::string> args = {"import", "--program-folder", f.Program};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        args.push_back(std::string(NORVANTA_FIXTURES) + "/weather/" + c.File);
        TChild import = f.Start(args, "import-read");
        ASSERT_TRUE(import.WaitForStop());
        TChild build = f.Start(f.BuildArgs());
        EXPECT_EQ(build.ErrorLine(), WaitingLine(f.Program));
        EXPECT_EQ(import.Finish(), 0) << TempHome::Read(import.Err);
        EXPECT_EQ(build.Finish(), 0) << TempHome::Read(build.Err);
        EXPECT_EQ(TempHome::Read(import.Out), c.Imported);
        EXPECT_EQ(TempHome::Read(build.Out), c.Built);
        EXPECT_EQ(SnapshotFolder(f.Shared),
                  TFolders::BuildOf(TempHome::Read(f.Program + "Norvanta.csv"),
                                    TempHome::Read(f.Program + "Regions.idx")));
    }
}

// The four ways an editor saves a file.
enum class TSave { Rename, InPlaceLonger, InPlaceSameSize, SameSizeTimePutBack };

// Saves `path` as an editor would, `how`: a new file renamed over it, or the same file written
// again longer, or at the same size (one digit changed), or at the same size with its
// modification time put back afterwards, as cp -p does.
void EditorSave(const std::string& path, TSave how) {
    std::string bytes = TempHome::Read(path);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    if (how == TSave::Rename || how == TSave::InPlaceLonger) {
        bytes += "\r\n";
    } else {
        ASSERT_GE(bytes.size(), 3u);
        bytes[bytes.size() - 3] ^= 1; // the last digit of the file, another digit
    }
    if (how == TSave::Rename) {
        const std::string swap = FolderOfPath(path) + ".save.swp";
        std::ofstream(swap, std::ios::binary) << bytes;
        fs::rename(swap, path);
        return;
    }
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    if (how == TSave::SameSizeTimePutBack) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::futimens(fd, times), 0);
    }
    ::close(fd);
}

// Editors take no lock: a save of either file that a command reads, changes and writes, made
// between its read and its write, wins, in each of the four ways of saving; the command says so
// and writes nothing.
TEST(TwoWriters, AnEditorsSaveDuringAReadChangeWriteIsKept) {
    struct TCommand {
        const char* Name;
        std::function<std::vector<std::string>(const TFolders&)> Args;
        const char* Stop;
        // The message for a save of `file`.
        std::function<std::string(const TFolders&, const std::string& file)> Error;
    };
    const TCommand commands[] = {
        {"import",
         [](const TFolders& f) -> std::vector<std::string> {
             // A new country: both files are rewritten.
             return {"import", "--program-folder", f.Program, "--add-regions",
                     std::string(NORVANTA_FIXTURES) + "/weather/denver-2017.epw"};
         },
         "import-read",
         [](const TFolders&, const std::string& file) {
             return file + " was changed while importing; nothing was added.\n";
         }},
        {"merge",
         [](const TFolders& f) -> std::vector<std::string> {
             return {"merge", "--program-folder", f.Program, MergeRevision(f)};
         },
         "merge-read",
         [](const TFolders& f, const std::string& file) {
             return f.Program + file +
                    " was changed while the merge ran; nothing was written: merge again.\n";
         }},
        {"undo",
         [](const TFolders& f) -> std::vector<std::string> {
             f.Home.Write("Quorvane/Norvanta/bak/Norvanta.csv", Places(4, 2));
             f.Home.Write("Quorvane/Norvanta/bak/Regions.idx", "[+All]\r\nNOR=3\r\n");
             return {"undo", "--program-folder", f.Program};
         },
         "undo-read",
         [](const TFolders&, const std::string& file) {
             return file + " was changed while undoing; nothing was changed.\n";
         }},
    };
    const std::pair<TSave, const char*> saves[] = {
        {TSave::Rename, "renamed over"},
        {TSave::InPlaceLonger, "in place, longer"},
        {TSave::InPlaceSameSize, "in place, same size"},
        {TSave::SameSizeTimePutBack, "same size, time put back"},
    };
    for (const TCommand& c : commands) {
        for (const char* file : {"Norvanta.csv", "Regions.idx"}) {
            for (const auto& [save, saveName] : saves) {
                SCOPED_TRACE(std::string(c.Name) + ": " + file + " saved " + saveName);
                TFolders f;
                f.Source(Places(10, 1));
                TChild child = f.Start(c.Args(f), c.Stop);
                ASSERT_TRUE(child.WaitForStop());
                EditorSave(f.Program + file, save);
                const TFolderSnapshot afterSave = SnapshotFolder(f.Program);
                EXPECT_EQ(child.Finish(), 1);
                EXPECT_EQ(TempHome::Read(child.Err), c.Error(f, file));
                EXPECT_EQ(TempHome::Read(child.Out), "");
                EXPECT_EQ(SnapshotFolder(f.Program), afterSave);
            }
        }
    }
}

// A build installs the index beside the databases made from it: a save of the index made while
// the build runs, during the conversion or once the program folder's databases are placed, in
// each of the four ways of saving, stops the build before it installs, so the installed index
// always names the databases installed with it.
TEST(TwoWriters, AnEditorsSaveDuringABuildIsNeverInstalled) {
    const std::pair<TSave, const char*> saves[] = {
        {TSave::Rename, "renamed over"},
        {TSave::InPlaceLonger, "in place, longer"},
        {TSave::InPlaceSameSize, "in place, same size"},
        {TSave::SameSizeTimePutBack, "same size, time put back"},
    };
    for (const char* stop : {"build-read", "between-renames"}) {
        for (const auto& [save, saveName] : saves) {
            SCOPED_TRACE(std::string(stop) + ": Regions.idx saved " + saveName);
            TFolders f;
            f.Source(Places(10, 1));
            ASSERT_EQ(RunProgram(f.Home, NORVANTA_DB, f.BuildArgs()).Status, 0);
            f.Source(Places(12, 2));
            const TFolderSnapshot installed = SnapshotFolder(f.Shared);
            TChild child = f.Start(f.BuildArgs(), stop);
            ASSERT_TRUE(child.WaitForStop());
            EditorSave(f.Program + "Regions.idx", save);
            EXPECT_EQ(child.Finish(), 1);
            EXPECT_EQ(TempHome::Read(child.Err),
                      "Regions.idx was changed while building; nothing was installed: build "
                      "again.\n");
            EXPECT_EQ(SnapshotFolder(f.Shared), installed);
        }
    }
}

// The [+All] entries of a region index, name to number.
std::map<std::string, int> Regions(const std::string& index) {
    std::map<std::string, int> regions;
    const size_t start = index.find("[+All]");
    const size_t end = index.find('[', start + 1);
    std::istringstream lines(index.substr(start, end - start));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            regions[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
    }
    return regions;
}

// The region number of the source line that holds `name`; -1 when none does.
int RegionOfPlace(const std::string& source, const std::string& name) {
    const size_t at = source.find("," + name + ",");
    if (at == std::string::npos)
        return -1;
    const size_t line = source.rfind('\n', at);
    return std::stoi(source.substr(line == std::string::npos ? 0 : line + 1));
}

// Two writers that both add regions, the second started while the first holds the folder: the
// second waits, reads the pair the first wrote and numbers its region after the first's, so
// every place stands in the region of its own country and no region is lost.
TEST(TwoWriters, TwoWritersAddingRegionsAtOnceFileEveryPlaceUnderItsOwnRegion) {
    struct TCase {
        const char* Name;
        std::function<std::vector<std::string>(const TFolders&)> First;
        const char* Stop;
        std::string FirstRegion, FirstPlace;
        const char* SecondFile;
        std::string SecondRegion, SecondPlace;
    };
    auto import = [](const char* file) {
        return [file](const TFolders& f) -> std::vector<std::string> {
            return {"import", "--program-folder", f.Program, "--add-regions",
                    std::string(NORVANTA_FIXTURES) + "/weather/" + file};
        };
    };
    const TCase cases[] = {
        {"a merge adding a region, then an import",
         [](const TFolders& f) -> std::vector<std::string> {
             return {"merge", "--program-folder", f.Program, MergeRevision(f)};
         },
         "merge-read", "Denmark", "Roskilde", "denver-2017.epw", "United States",
         "Denver Centennial Golden Nr"},
        {"two imports", import("chicago-2009.ddy"), "import-read", "United States",
         "Chicago Ohare Intl Ap", "tokyo-2009.stat", "Japan", "TOKYO HYAKURI"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFolders f;
        f.Source(Places(10, 1));
        TChild first = f.Start(c.First(f), c.Stop);
        ASSERT_TRUE(first.WaitForStop());
        TChild second = f.Start(import(c.SecondFile)(f));
        EXPECT_EQ(second.ErrorLine(), WaitingLine(f.Program));
        EXPECT_EQ(first.Finish(), 0) << TempHome::Read(first.Err);
        EXPECT_EQ(second.Finish(), 0) << TempHome::Read(second.Err);
        const std::map<std::string, int> regions =
            Regions(TempHome::Read(f.Program + "Regions.idx"));
        const std::string source = TempHome::Read(f.Program + "Norvanta.csv");
        ASSERT_EQ(regions.size(), 4u);
        std::set<int> numbers;
        for (const auto& [name, number] : regions)
            numbers.insert(number);
        EXPECT_EQ(numbers.size(), regions.size()) << "a number given twice";
        ASSERT_TRUE(regions.count(c.FirstRegion) && regions.count(c.SecondRegion));
        EXPECT_EQ(RegionOfPlace(source, c.FirstPlace), regions.at(c.FirstRegion));
        EXPECT_EQ(RegionOfPlace(source, c.SecondPlace), regions.at(c.SecondRegion));
    }
}

// An import started while Undo holds the folder waits for it and then adds its place to the
// restored source; Undo is not told that its files changed under it.
TEST(TwoWriters, AnImportDuringUndoWaitsForIt) {
    TFolders f;
    f.Source(Places(10, 1));
    const std::string installed = Places(3, 2);
    f.Home.Write("Quorvane/Norvanta/bak/Norvanta.csv", installed);
    f.Home.Write("Quorvane/Norvanta/bak/Regions.idx", kIndex);
    TChild undo = f.Start({"undo", "--program-folder", f.Program}, "undo-read");
    ASSERT_TRUE(undo.WaitForStop());
    TChild import = f.Start({"import", "--program-folder", f.Program,
                             std::string(NORVANTA_FIXTURES) + "/weather/oslo-2009.epw"});
    EXPECT_EQ(import.ErrorLine(), WaitingLine(f.Program));
    EXPECT_EQ(undo.Finish(), 0) << TempHome::Read(undo.Err);
    EXPECT_EQ(import.Finish(), 0) << TempHome::Read(import.Err);
    EXPECT_EQ(TempHome::Read(undo.Out),
              "Installation defaults restored; your files are kept as Norvanta.csv.undone...\n");
    EXPECT_EQ(TempHome::Read(import.Err), WaitingLine(f.Program));
    const std::string source = TempHome::Read(f.Program + "Norvanta.csv");
    EXPECT_EQ(source.rfind(installed, 0), 0u);
    EXPECT_NE(source.find("Oslo"), std::string::npos);
    EXPECT_EQ(TempHome::Read(f.Program + "Norvanta.csv.undone"), Places(10, 1));
}

// Journals planted in a folder that others can write: one whose names lead out of the folder
// (a '/' through a planted link, "..", a target elsewhere), one that names a link or another
// user's file, and one that is another user's. Every writer ignores it and says so, moves
// nothing, and goes on with its own work.
TEST(TwoWriters, APlantedJournalMovesNothing) {
    constexpr int kNobody = 65534;
    struct TCase {
        const char* Name;
        // Plants the journal and what it names; the journal's text.
        std::function<std::string(const TFolders&)> Plant;
        bool JournalOfAnotherUser = false;
    };
    auto journal = [](const std::vector<std::pair<std::string, std::string>>& renames) {
        std::string text;
        for (const auto& [staged, target] : renames)
            text += staged + '\0' + target + '\0';
        return text;
    };
    const TCase cases[] = {
        {"through a link to another folder",
         [&](const TFolders& f) {
             fs::create_symlink(f.Home.Path("other"), f.Program + ".norvanta-copy-x");
             return journal({{".norvanta-copy-x/notes.txt", "notes.txt"},
                             {".norvanta-copy-x/notes.txt", "Norvanta.csv"}});
         }},
        {"up and out of the folder",
         [&](const TFolders& f) {
             fs::create_directory(f.Program + ".norvanta-copy-d");
             return journal({{".norvanta-copy-d/../../../outside", "outside"},
                             {".norvanta-copy-1.Aaaaaa", "../outside"}});
         }},
        {"a staged name that is a link",
         [&](const TFolders& f) {
             fs::create_symlink(f.Home.Path("other/notes.txt"),
                                f.Program + ".norvanta-copy-1.Linked");
             return journal({{".norvanta-copy-1.Linked", "notes.txt"},
                             {".norvanta-copy-1.Linked", "Regions.idx"}});
         }},
        {"a staged file of another user",
         [&](const TFolders& f) {
             f.Home.Write("Quorvane/Norvanta/.norvanta-copy-1.Theirs", "theirs");
             ::chown((f.Program + ".norvanta-copy-1.Theirs").c_str(), kNobody, kNobody);
             return journal({{".norvanta-copy-1.Theirs", "Norvanta.csv"},
                             {".norvanta-copy-1.Theirs", "Regions.idx"}});
         }},
        {"another user's journal",
         [&](const TFolders& f) {
             f.Home.Write("Quorvane/Norvanta/.norvanta-copy-1.Theirs", "theirs");
             return journal({{".norvanta-copy-1.Theirs", "Norvanta.csv"},
                             {".norvanta-copy-1.Theirs", "Regions.idx"}});
         },
         true},
    };
    const std::string epw = std::string(NORVANTA_FIXTURES) + "/weather/oslo-2009.epw";
    for (const TCase& c : cases) {
        for (const char* writer : {"build", "revisions", "import", "merge", "undo"}) {
            SCOPED_TRACE(std::string(c.Name) + ", " + writer);
            TFolders f;
            f.Source(Places(10, 1));
            f.Home.Write("Quorvane/Norvanta/bak/Norvanta.csv", Places(3, 1));
            f.Home.Write("Quorvane/Norvanta/bak/Regions.idx", kIndex);
            f.Home.Write("other/notes.txt", "another member's notes");
            f.Home.Write("outside", "outside the folders");
            f.Home.Write("Quorvane/Norvanta/.norvanta-install", c.Plant(f));
            if (c.JournalOfAnotherUser)
                ::chown((f.Program + ".norvanta-install").c_str(), kNobody, kNobody);
            const TFolderSnapshot other = SnapshotFolder(f.Home.Path("other"));
            std::vector<std::string> args = {writer, "--program-folder", f.Program};
            if (args[0] == "build")
                args = f.BuildArgs();
            else if (args[0] == "import")
                args.push_back(epw);
            else if (args[0] == "merge")
                args.push_back(MergeRevision(f));
            const TRun run = RunProgram(f.Home, NORVANTA_DB, args);
            EXPECT_EQ(run.Status, 0) << run.Err;
            EXPECT_NE(run.Err.find("ignored " + f.Program + ".norvanta-install"), std::string::npos)
                << run.Err;
            EXPECT_EQ(SnapshotFolder(f.Home.Path("other")), other);
            EXPECT_EQ(TempHome::Read(f.Home.Path("outside")), "outside the folders");
            EXPECT_FALSE(fs::exists(f.Program + "notes.txt"));
            EXPECT_FALSE(fs::exists(f.Program + "outside"));
            EXPECT_FALSE(fs::exists(f.Program + ".norvanta-install"));
            EXPECT_EQ(TempHome::Read(f.Program + "Regions.idx").find("theirs"), std::string::npos);
            EXPECT_EQ(TempHome::Read(f.Program + "Norvanta.csv").find("theirs"), std::string::npos);
        }
    }
}

// An import, a merge, an Undo or a Post killed between the renames of its pair leaves a mixed
// pair only until the folder is next tidied, which finishes the set; killed at random moments,
// each leaves the old pair or the new one once tidied, never a mix.
TEST(TwoWriters, AKilledWriterLeavesTheOldPairOrTheNewOne) {
    struct TCase {
        const char* Name;
        std::function<std::vector<std::string>(const TFolders&)> Args;
        std::pair<const char*, const char*> Files; // the pair it rewrites
    };
    const std::pair<const char*, const char*> sources{"Norvanta.csv", "Regions.idx"};
    const TCase cases[] = {
        {"import",
         [](const TFolders& f) -> std::vector<std::string> {
             return {"import", "--program-folder", f.Program, "--add-regions",
                     std::string(NORVANTA_FIXTURES) + "/weather/table-2013.csv"};
         },
         sources},
        {"merge",
         [](const TFolders& f) -> std::vector<std::string> {
             return {"merge", "--program-folder", f.Program, MergeRevision(f)};
         },
         sources},
        {"undo",
         [](const TFolders& f) -> std::vector<std::string> {
             return {"undo", "--program-folder", f.Program};
         },
         sources},
        {"revisions",
         [](const TFolders& f) -> std::vector<std::string> {
             return {"revisions", "--program-folder", f.Program};
         },
         {"MyLocations.csv", "MyRegions.idx"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFolders f;
        f.Source(Places(150000, 1));
        f.Home.Write("Quorvane/Norvanta/MyLocations.csv", "an earlier Post's revisions\r\n");
        f.Home.Write("Quorvane/Norvanta/MyRegions.idx", "[+All]\r\nEarlier=1\r\n");
        f.Home.Write("Quorvane/Norvanta/bak/Norvanta.csv", Places(140000, 2));
        f.Home.Write("Quorvane/Norvanta/bak/Regions.idx", "[+All]\r\nNOR=3\r\n");
        const std::string first = f.Program + c.Files.first, second = f.Program + c.Files.second;
        auto pair = [&] { return std::make_pair(TempHome::Read(first), TempHome::Read(second)); };
        const auto oldPair = pair();
        auto reset = [&] {
            f.Home.Write(fs::relative(first, f.Home.Root()).string(), oldPair.first);
            f.Home.Write(fs::relative(second, f.Home.Root()).string(), oldPair.second);
        };
        const std::vector<std::string> args = c.Args(f);
        // The new pair, as a whole run leaves it.
        auto start = std::chrono::steady_clock::now();
        const TRun whole = RunProgram(f.Home, NORVANTA_DB, args);
        ASSERT_EQ(whole.Status, 0) << whole.Err;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto newPair = pair();
        ASSERT_TRUE(newPair.first != oldPair.first && newPair.second != oldPair.second);
        // Which pair the folder holds, in a word: the files are too large to print.
        auto state = [&] {
            const auto now = pair();
            return now == oldPair ? "old" : now == newPair ? "new" : "mixed";
        };

        // Stopped after the first rename and killed: mixed until the next start.
        reset();
        TChild stopped = f.Start(args, "between-renames");
        ASSERT_TRUE(stopped.WaitForStop());
        stopped.Kill();
        EXPECT_STREQ(state(), "mixed");
        norvanta::TidyBuildFolders(f.Program, f.Shared);
        EXPECT_STREQ(state(), "new");

        std::mt19937 random(54321);
        std::uniform_real_distribution<double> moment(0.0, seconds * 1.1);
        for (int kill = 0; kill < norvanta::test::Rounds(15, 3); ++kill) { // Sanitizers.h
            reset();
            TChild child = f.Start(args);
            std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
            child.Kill();
            norvanta::TidyBuildFolders(f.Program, f.Shared);
            EXPECT_STRNE(state(), "mixed") << "after kill " << kill;
        }
    }
}

// On a full disk a writer fails with "Disk full" naming the file it could not write, and leaves
// the pair, and the backup an earlier merge or Undo kept, as they were: a backup is replaced only
// once the whole new set is staged.
TEST(TwoWriters, AFailedWriteOnAFullDiskLeavesTheBackupAsItWas) {
    struct TCase {
        const char* Name;
        std::function<std::vector<std::string>(const TFolders&)> Args;
        const char* Backup;
    };
    const TCase cases[] = {
        {"merge",
         [](const TFolders& f) -> std::vector<std::string> {
             return {"merge", "--program-folder", f.Program, MergeRevision(f)};
         },
         "Norvanta.csv.before-merge"},
        {"undo",
         [](const TFolders& f) -> std::vector<std::string> {
             return {"undo", "--program-folder", f.Program};
         },
         "Norvanta.csv.undone"},
        {"import",
         [](const TFolders& f) -> std::vector<std::string> {
             return {"import", "--program-folder", f.Program, "--add-regions",
                     std::string(NORVANTA_FIXTURES) + "/weather/denver-2017.epw"};
         },
         nullptr},
        {"build", [](const TFolders& f) { return f.BuildArgs(); }, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFolders f;
        // A small file system of its own where this machine lets us mount one.
        if (::geteuid() != 0 || ::mount("tmpfs", f.Program.c_str(), "tmpfs", 0, "size=256k") != 0) {
            std::cout << "skipped: no small file system can be mounted on this machine\n";
            return;
        }
        const std::string source = Places(1500, 1);
        f.Source(source);
        f.Home.Write("Quorvane/Norvanta/Regions.idx", kIndex);
        f.Home.Write("Quorvane/Norvanta/bak/Norvanta.csv", Places(1500, 2));
        f.Home.Write("Quorvane/Norvanta/bak/Regions.idx", kIndex);
        if (c.Backup)
            f.Home.Write(std::string("Quorvane/Norvanta/") + c.Backup, "an earlier backup");
        const std::vector<std::string> args = c.Args(f);
        // What is left is less than one more source.
        f.Home.Write("Quorvane/Norvanta/filler", "");
        for (std::ofstream filler(f.Program + "filler", std::ios::binary); filler;)
            filler << std::string(4096, 'f') << std::flush;
        fs::resize_file(f.Program + "filler", fs::file_size(f.Program + "filler") - 40000);
        const TFolderSnapshot before = SnapshotFolder(f.Program);
        const TRun run = RunProgram(f.Home, NORVANTA_DB, args);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err.rfind("Disk full.\n", 0), 0u) << run.Err;
        // The file named is the one the user knows, never a staged copy that is gone.
        EXPECT_EQ(run.Err.find(".norvanta-"), std::string::npos) << run.Err;
        EXPECT_EQ(SnapshotFolder(f.Program), before);
        ::umount2(f.Program.c_str(), MNT_DETACH);
    }
}

// A merge writes the index first; when Norvanta.csv then cannot be replaced, the index goes back
// to what it was, so the pair never names regions that the places do not match, and the backup
// of an earlier merge stays as it was.
TEST(TwoWriters, AMergeWhoseSecondRenameFailsPutsTheIndexBack) {
    TFolders f;
    const std::string csv = Places(10, 1);
    f.Source(csv);
    const std::string earlier = f.Home.Write("Quorvane/Norvanta/Norvanta.csv.before-merge", "old");
    TChild merge =
        f.Start({"merge", "--program-folder", f.Program, MergeRevision(f)}, "between-renames");
    ASSERT_TRUE(merge.WaitForStop());
    ASSERT_NE(TempHome::Read(f.Program + "Regions.idx"), kIndex); // the new index is in place
    // Norvanta.csv turned into a folder: the rename of the new source over it fails.
    fs::remove(f.Program + "Norvanta.csv");
    fs::create_directory(f.Program + "Norvanta.csv");
    EXPECT_EQ(merge.Finish(), 1);
    EXPECT_NE(TempHome::Read(merge.Err).find("Norvanta.csv"), std::string::npos)
        << TempHome::Read(merge.Err);
    EXPECT_EQ(TempHome::Read(f.Program + "Regions.idx"), kIndex);
    EXPECT_EQ(TempHome::Read(earlier), "old");
    EXPECT_FALSE(fs::exists(f.Program + "Regions.idx.before-merge"));
    for (const auto& entry : fs::directory_iterator(f.Program))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// A build killed between two renames of its install leaves a mixed set only until the folder is
// next tidied: the window's start (here the same call) or the next build finish it.
TEST(TwoWriters, AnInstallKilledBetweenRenamesIsFinishedByTheNextStart) {
    TFolders f;
    f.Source(Places(50, 1));
    ASSERT_EQ(RunProgram(f.Home, NORVANTA_DB, f.BuildArgs()).Status, 0);
    const std::string csv = Places(2000, 2);
    f.Source(csv);
    const TFolderSnapshot built = TFolders::BuildOf(csv);
    TChild a = f.Start(f.BuildArgs(), "between-renames");
    ASSERT_TRUE(a.WaitForStop()); // the program folder's set
    ::kill(a.Pid, SIGCONT);
    ASSERT_TRUE(a.WaitForStop()); // the shared folder's set, one file renamed
    a.Kill();
    const TFolderSnapshot mixed = SnapshotFolder(f.Shared);
    ASSERT_NE(mixed, built);
    EXPECT_EQ(mixed.count(".norvanta-install"), 1u);

    norvanta::TidyBuildFolders(f.Program, f.Shared);
    EXPECT_EQ(SnapshotFolder(f.Shared), built);
    // The program folder holds exactly its files: the set was complete there.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(f.Program))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"+All.wdb", "NOR.wdb", "Norvanta.csv", "Regions.idx",
                                            "Sweden.wdb"}));
}

TEST(TwoWriters, ABuildKilledBetweenRenamesIsUndoneByTheNextBuildOfAnotherSource) {
    TFolders f;
    f.Source(Places(2000, 2));
    TChild a = f.Start(f.BuildArgs(), "between-renames");
    ASSERT_TRUE(a.WaitForStop());
    a.Kill(); // in the middle of the program folder's set
    const std::string csv = Places(70, 4);
    f.Source(csv);
    const TRun run = RunProgram(f.Home, NORVANTA_DB, f.BuildArgs());
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(SnapshotFolder(f.Shared), TFolders::BuildOf(csv));
    for (const auto& entry : fs::directory_iterator(f.Program))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// Standard output closed, full, or a pipe nobody reads (SIGPIPE ignored): the command fails, says
// so where it can, and writes nothing into the files it reads.
TEST(TwoWriters, OutputThatCannotBeWrittenIsAFailure) {
    TFolders f;
    f.Source(Places(20, 1));
    f.Home.Write("Quorvane/Norvanta/bak/Norvanta.csv", Places(10, 1));
    ASSERT_EQ(RunProgram(f.Home, NORVANTA_DB, f.BuildArgs()).Status, 0);
    const std::string db = f.Shared + "+All.wdb";
    // With the status of trouble: 2 for the commands whose 1 says something else (the files
    // differ, no place was found).
    const std::vector<std::pair<std::vector<std::string>, int>> commands = {
        {{"dump", db}, 1},
        {{"check", "--program-folder", f.Program}, 1},
        {{"revisions", "--program-folder", f.Program}, 1},
        {f.BuildArgs(), 1},
        {{"--version"}, 1},
        {{"--help"}, 1},
        {{"dump", "--help"}, 1},
        {{"diff", f.Program + "bak/Norvanta.csv", f.Program + "Norvanta.csv"}, 2},
        {{"find", "--database", db, "P1"}, 2},
        {{"nearest", "--database", db, "1.5", "10.25"}, 2},
        {{"export", "--ddy", "--database", db, "--all"}, 1},
    };
    enum class Output { Closed, Full, Broken };
    for (Output output : {Output::Closed, Output::Full, Output::Broken}) {
        for (auto [args, trouble] : commands) {
            SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : "") + " output " +
                         std::to_string(static_cast<int>(output)));
            // What the command writes with its output going where it can: the files it leaves
            // must be the same when its output cannot be written.
            RunProgram(f.Home, NORVANTA_DB, args);
            const TFolderSnapshot program = SnapshotFolder(f.Program);
            const TFolderSnapshot shared = SnapshotFolder(f.Shared);
            const std::string err = f.Home.Path("stderr");
            int pipeFds[2];
            ASSERT_EQ(::pipe(pipeFds), 0);
            ::close(pipeFds[0]); // nobody reads
            args.insert(args.begin(), NORVANTA_DB);
            const pid_t pid = ::fork();
            if (pid == 0) {
                const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                ::dup2(e, 2);
                ::close(e);
                if (output == Output::Closed)
                    ::close(1);
                else if (output == Output::Full)
                    ::dup2(::open("/dev/full", O_WRONLY), 1);
                else
                    ::dup2(pipeFds[1], 1);
                ::signal(SIGPIPE, SIG_IGN);
                ExecDb(args);
            }
            ::close(pipeFds[1]);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), trouble);
            const std::string reason = output == Output::Closed ? "Bad file descriptor"
                                       : output == Output::Full ? "No space left on device"
                                                                : "Broken pipe";
            EXPECT_NE(TempHome::Read(err).find("Cannot write the output. " + reason + "."),
                      std::string::npos)
                << TempHome::Read(err);
            if (args[1] != "build") {
                EXPECT_EQ(SnapshotFolder(f.Shared), shared);
            }
            EXPECT_EQ(TempHome::Read(db),
                      shared.at("+All.wdb").substr(shared.at("+All.wdb").find("file:") + 5));
        }
    }
}

// In folders that others can write, a link planted in place of a file we write is replaced by a
// new file: the file it points to keeps its bytes.
TEST(TwoWriters, APlantedLinkIsReplacedNeverWrittenThrough) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Args;
    };
    TFolders f;
    f.Source(Places(5, 1));
    f.Home.Write("Quorvane/Norvanta/bak/Norvanta.csv", Places(3, 1));
    const std::string victim = f.Home.Write("victim", "the user's own file");
    const TCase cases[] = {
        {"MyLocations.csv", {"revisions", "--program-folder", f.Program}},
        {"MyRegions.idx", {"revisions", "--program-folder", f.Program}},
        {"Norvanta.csv",
         {"import", "--program-folder", f.Program,
          std::string(NORVANTA_FIXTURES) + "/weather/oslo-2009.epw"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = f.Program + c.Name;
        const std::string before = TempHome::Read(path);
        fs::remove(path);
        if (std::string(c.Name) == "Norvanta.csv")
            f.Home.Write("victim", before);
        fs::create_symlink(victim, path);
        const std::string victimBytes = TempHome::Read(victim);
        const TRun run = RunProgram(f.Home, NORVANTA_DB, c.Args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(TempHome::Read(victim), victimBytes);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    }
}

} // namespace
