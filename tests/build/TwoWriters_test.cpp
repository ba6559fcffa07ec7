// Two programs writing one program folder at once, outputs that cannot be written, and a build
// killed between the renames of its install, all driven through the real norvanta-db. After each,
// the whole folders are compared: every file whole, the installed set one whole build, and the
// later action done or refused with a message.
#include "FolderSnapshot.h"
#include "RunProgram.h"
#include "TempHome.h"
#include "app/DatabaseBuild.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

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

    // Waits for the program to stop itself at its test stop point; false when it ended instead.
    bool WaitForStop() const {
        int status = 0;
        return ::waitpid(Pid, &status, WUNTRACED) == Pid && WIFSTOPPED(status);
    }
    // Lets it go on and waits for its end; its exit status, -1 when killed.
    int Finish() const {
        ::kill(Pid, SIGCONT);
        int status = 0;
        while (::waitpid(Pid, &status, 0) == Pid && WIFSTOPPED(status))
            ::kill(Pid, SIGCONT);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Kill() const {
        ::kill(Pid, SIGKILL);
        ::waitpid(Pid, nullptr, 0);
    }
};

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

    // The installed set as a plain build of `csv` in a fresh pair of folders gives it.
    static TFolderSnapshot BuildOf(const std::string& csv) {
        TFolders clean;
        clean.Source(csv);
        const TRun run = RunProgram(clean.Home, NORVANTA_DB, clean.BuildArgs());
        EXPECT_EQ(run.Status, 0) << run.Err;
        return SnapshotFolder(clean.Shared);
    }
};

TEST(TwoWriters, ASecondBuildWaitsForTheFirstAndInstallsItsOwnWholeBuild) {
    TFolders f;
    const std::string first = Places(30000, 1), second = Places(12000, 2);
    f.Source(first);
    // The first build stops in the middle of its install, holding both folders.
    TChild a = f.Start(f.BuildArgs(), "between-renames");
    ASSERT_TRUE(a.WaitForStop());
    f.Source(second);
    TChild b = f.Start(f.BuildArgs());
    // The second one says that it waits (a whole line, which may come in more than one
    // write), and does not write meanwhile.
    for (int i = 0; i < 200 && TempHome::Read(b.Err).find('\n') == std::string::npos; ++i)
        ::usleep(10000);
    EXPECT_EQ(TempHome::Read(b.Err),
              "norvanta-db: Another program is writing in \"" + f.Program + "\"; waiting...\n");
    const TFolderSnapshot during = SnapshotFolder(f.Program);
    ::usleep(100000);
    EXPECT_EQ(SnapshotFolder(f.Program), during);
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
    ASSERT_EQ(RunProgram(f.Home, NORVANTA_DB, f.BuildArgs()).Status, 0);
    const TFolderSnapshot program = SnapshotFolder(f.Program), shared = SnapshotFolder(f.Shared);
    // Another program holds the program folder (an import stopped half-way, say).
    const int held = ::open(f.Program.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::vector<std::vector<std::string>> writers = {
        f.BuildArgs(),
        {"revisions", "--program-folder", f.Program},
        {"import", "--program-folder", f.Program,
         std::string(NORVANTA_FIXTURES) + "/weather/oslo-2009.epw"},
    };
    for (const auto& args : writers) {
        SCOPED_TRACE(args[0]);
        const TRun run = RunProgram(f.Home, NORVANTA_DB, args);
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find("Another program is still writing in \"" + f.Program +
                               "\". Nothing was changed; try again when it has finished.\n"),
                  std::string::npos)
            << run.Err;
        EXPECT_EQ(SnapshotFolder(f.Program), program);
        EXPECT_EQ(SnapshotFolder(f.Shared), shared);
    }
    ::close(held);
}

TEST(TwoWriters, ABuildDuringAnImportWaitsAndBuildsTheImportedPlace) {
    TFolders f;
    f.Source(Places(10, 1));
    TChild import = f.Start({"import", "--program-folder", f.Program,
                             std::string(NORVANTA_FIXTURES) + "/weather/oslo-2009.epw"},
                            "import-read");
    ASSERT_TRUE(import.WaitForStop());
    TChild build = f.Start(f.BuildArgs());
    ::usleep(200000);
    EXPECT_EQ(import.Finish(), 0) << TempHome::Read(import.Err);
    EXPECT_EQ(build.Finish(), 0) << TempHome::Read(build.Err);
    EXPECT_EQ(TempHome::Read(import.Out), "1 place added to Norvanta.csv\n");
    EXPECT_EQ(TempHome::Read(build.Out), "11 records, 2 regions processed...\n");
    EXPECT_EQ(SnapshotFolder(f.Shared),
              TFolders::BuildOf(TempHome::Read(f.Program + "Norvanta.csv")));
}

// A revision for merge in its own folder: one changed place and a region the master lacks.
std::string MergeRevision(const TFolders& f) {
    f.Home.Write("revision/MyRegions.idx", "[+All]\r\nNOR=3\r\nSweden=4\r\nDenmark=5\r\n\r\n"
                                           "[NOR]\r\nWest=1\r\nAkershus=7\r\n\r\n[Sweden]\r\n"
                                           "South=1\r\n\r\n[Denmark]\r\nZealand=1\r\n");
    return f.Home.Write("revision/MyLocations.csv", "5,1,Roskilde,55.6,12.1,1,40,25,18,-12,5,"
                                                    "29,-16,8\r\n3,1,P0,1.5,10.25,1,94,26.5,"
                                                    "18.2,-19.8,4.6,33,-24,9\r\n");
}

// Editors take no lock: a save while a command that reads, changes and writes Norvanta.csv is
// between its read and its write wins, and the command says so and writes nothing.
TEST(TwoWriters, AnEditorsSaveDuringAReadChangeWriteIsKept) {
    struct TCase {
        const char* Name;
        std::function<std::vector<std::string>(const TFolders&)> Args;
        const char* Stop;
        std::string Error;
    };
    const TCase cases[] = {
        {"import",
         [](const TFolders& f) -> std::vector<std::string> {
             return {"import", "--program-folder", f.Program,
                     std::string(NORVANTA_FIXTURES) + "/weather/oslo-2009.epw"};
         },
         "import-read", "Norvanta.csv was changed while importing; nothing was added.\n"},
        {"merge",
         [](const TFolders& f) -> std::vector<std::string> {
             return {"merge", "--program-folder", f.Program, MergeRevision(f)};
         },
         "merge-read", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFolders f;
        f.Source(Places(10, 1));
        TChild child = f.Start(c.Args(f), c.Stop);
        ASSERT_TRUE(child.WaitForStop());
        // The editor saves as editors do: a new file renamed over the old one.
        f.Home.Write("Quorvane/Norvanta/.Norvanta.csv.swp", Places(11, 3));
        fs::rename(f.Program + ".Norvanta.csv.swp", f.Program + "Norvanta.csv");
        const TFolderSnapshot afterSave = SnapshotFolder(f.Program);
        EXPECT_EQ(child.Finish(), 1);
        const std::string err = TempHome::Read(child.Err);
        if (!c.Error.empty())
            EXPECT_EQ(err, c.Error);
        else
            EXPECT_NE(err.find("changed while the merge ran; nothing was written"),
                      std::string::npos)
                << err;
        EXPECT_EQ(TempHome::Read(child.Out), "");
        EXPECT_EQ(SnapshotFolder(f.Program), afterSave);
    }
}

// A merge writes the index first; when Norvanta.csv then cannot be replaced, the index goes back
// to what it was, so the pair never names regions that the places do not match.
TEST(TwoWriters, AMergeWhoseSecondRenameFailsPutsTheIndexBack) {
    TFolders f;
    const std::string csv = Places(10, 1);
    f.Source(csv);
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
    EXPECT_EQ(TempHome::Read(f.Program + "Norvanta.csv.before-merge"), csv);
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
