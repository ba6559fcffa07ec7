// What a build leaves, from the states a user's disk is really in: over an earlier, longer build,
// over foreign files and planted links, after an interrupted build, with a source that cannot be
// opened, and with a shared folder that is missing, read-only or full. Each case compares the
// whole program and shared folders (names and bytes) before and after a run of norvanta-db.
#include "FolderSnapshot.h"
#include "RunProgram.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kNobody = 65534;
const char* const kIndex =
    "[+All]\r\nNorway=3\r\nSweden=4\r\n\r\n[Norway]\r\nWest=1\r\n\r\n[Sweden]\r\nSouth=1\r\n";
const char* const kInstalled[] = {"+All.wdb", "Norway.wdb", "Sweden.wdb", "Regions.idx"};

// `count` valid source lines, alternating between the two regions; `seed` varies the numbers.
std::string Places(int count, int seed = 0) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(3 + i % 2) + ",1,Place " + std::to_string(i) + "," +
                std::to_string(50 + (i + seed) % 30) + ".5,10.25,1,94,26.5,18.2,-19.8,4.6,33,-24," +
                std::to_string(seed % 10) + "\r\n";
    return text;
}

// A program folder and its shared data folder, laid out as the program has them.
struct TFolders {
    std::string Root, Program, Shared;

    TFolders(const TempHome& home, const std::string& name)
        : Root(home.Path(name)), Program(Root + "/Quorvane/Norvanta/"),
          Shared(Root + "/Quorvane/Common Files/") {
        fs::create_directories(Program);
        fs::create_directories(Shared);
    }
    void Write(const std::string& path, const std::string& bytes) const {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    void Sources(const std::string& csv, const char* index = kIndex) const {
        Write(Program + "Norvanta.csv", csv);
        Write(Program + "Regions.idx", index);
    }
    TRun Build(const TempHome& home, int uid = -1) const {
        return RunProgram(home, NORVANTA_DB,
                          {"build", "--program-folder", Program, "--shared-folder", Shared}, uid);
    }
    // Hands the whole tree to `uid`, so that it can run the build as that user.
    void GiveTo(int uid) const {
        for (const auto& entry : fs::recursive_directory_iterator(Root))
            ::lchown(entry.path().c_str(), uid, uid);
        ::chown(Root.c_str(), uid, uid);
    }
};

// The files a build of `csv` gives in a folder that held nothing before: the reference that every
// other state must end in.
std::map<std::string, std::string> Reference(const TempHome& home, const std::string& csv) {
    static int n = 0;
    TFolders clean(home, "reference-" + std::to_string(n++));
    clean.Sources(csv);
    EXPECT_EQ(clean.Build(home).Status, 0);
    std::map<std::string, std::string> files;
    for (const char* name : kInstalled)
        files[name] = TempHome::Read(clean.Program + name);
    return files;
}

// Every installed file is the program folder's file of this build, the program folder's files
// are the reference, and the shared folder holds nothing else (no temporary file).
void ExpectInstalledIsBuilt(const TFolders& f, const std::map<std::string, std::string>& built) {
    for (const auto& [name, bytes] : built) {
        EXPECT_EQ(TempHome::Read(f.Program + name), bytes) << "program folder: " << name;
        EXPECT_EQ(TempHome::Read(f.Shared + name), bytes) << "shared folder: " << name;
        struct stat st {};
        ASSERT_EQ(::lstat((f.Program + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << name << " is no file of its own";
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(f.Shared))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>(std::begin(kInstalled), std::end(kInstalled)));
}

// The number of a process that has ended, for temporary files left by a killed run.
pid_t EndedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A state of the folders before a rebuild of `three` (three places), and a file outside both
// folders that must keep its bytes.
struct TRebuildCase {
    const char* name;
    std::function<void(const TFolders&)> before;
    const char* untouched = nullptr;
};

// Lays down the case's state, rebuilds, and checks that what is installed is exactly the build.
void ExpectRebuildIsExact(const TempHome& home, const TRebuildCase& c,
                          const std::map<std::string, std::string>& built) {
    SCOPED_TRACE(c.name);
    TFolders f(home, c.name);
    c.before(f);
    const TRun run = f.Build(home);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "3 records, 2 regions processed...\n");
    ExpectInstalledIsBuilt(f, built);
    if (c.untouched) {
        EXPECT_EQ(TempHome::Read(f.Root + "/" + c.untouched), "the user's own file");
    }
}

// A source that cannot be opened, made so by `spoil` after a full build; run as `uid` when set.
struct TUnopenableCase {
    const char* name;
    std::function<void(const TFolders&)> spoil;
    const char* message;
    int uid = -1;
};

// The build fails with the case's message and the source's path, and changes no file.
void ExpectUnopenableTouchesNothing(const TempHome& home, const TUnopenableCase& c) {
    SCOPED_TRACE(c.name);
    TFolders f(home, std::string("open ") + c.name);
    f.Sources(Places(10));
    ASSERT_EQ(f.Build(home).Status, 0);
    c.spoil(f);
    if (c.uid != -1) {
        f.GiveTo(c.uid);
        ::chmod(home.Root().c_str(), 0755);
    }
    const TFolderSnapshot program = SnapshotFolder(f.Program);
    const TFolderSnapshot shared = SnapshotFolder(f.Shared);
    const TRun run = f.Build(home, c.uid);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, std::string(c.message) + "\n" + f.Program + "Norvanta.csv\n");
    EXPECT_EQ(SnapshotFolder(f.Program), program);
    EXPECT_EQ(SnapshotFolder(f.Shared), shared);
}

// A shared folder spoiled by `spoil` after a smaller build was installed (false: the case cannot
// be made on this machine), with the system's reason the install must then give.
struct TInstallCase {
    const char* name;
    std::function<bool(const TFolders&)> spoil;
    std::string reason;
    int uid = -1;
};

constexpr int kBigBuild = 3000;

// A build of kBigBuild places into the spoiled folder: reported as a failure with the folder and
// the reason, the shared folder left as it was, the program folder holding the new build `built`.
void ExpectInstallAllOrNothing(const TempHome& home, const TInstallCase& c,
                               const std::map<std::string, std::string>& built) {
    SCOPED_TRACE(c.name);
    TFolders f(home, c.name);
    // An earlier, smaller build is installed.
    f.Sources(Places(3));
    ASSERT_EQ(f.Build(home).Status, 0);
    if (!c.spoil(f)) {
        // Only the full disk needs a mount; say so rather than pass quietly.
        std::cout << "skipped: " << c.name << " cannot be made on this machine\n";
        return;
    }
    f.Sources(Places(kBigBuild, 3));
    if (c.uid != -1) {
        f.GiveTo(c.uid);
        ::chmod(home.Root().c_str(), 0755);
    }
    const TFolderSnapshot shared = SnapshotFolder(f.Shared);
    const TRun run = f.Build(home, c.uid);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "3000 records, 2 regions processed, not installed...\n");
    EXPECT_EQ(run.Err.rfind("Cannot install the database in \"" + f.Shared + "\". " + c.reason +
                                ".\n" + f.Shared,
                            0),
              0u)
        << run.Err;
    EXPECT_EQ(SnapshotFolder(f.Shared), shared);
    for (const auto& [name, bytes] : built)
        EXPECT_EQ(TempHome::Read(f.Program + name), bytes) << name;
    if (std::string(c.name) == "full disk")
        ::umount2(f.Shared.c_str(), MNT_DETACH);
}

class BuildIntegrity : public ::testing::Test {
protected:
    TempHome FHome;
};

TEST_F(BuildIntegrity, ARebuildGivesExactlyThisBuildWhateverWasThere) {
    const std::string three = Places(3, 1);
    const auto built = Reference(FHome, three);
    const std::string foreign(1000, '\x5A');
    const TRebuildCase cases[] = {
        {"over files of another program",
         [&](const TFolders& f) {
             for (const char* name : kInstalled) {
                 f.Write(f.Program + name, foreign);
                 f.Write(f.Shared + name, foreign);
             }
             f.Sources(three);
         }},
        {"after an interrupted build",
         [&](const TFolders& f) {
             f.Sources(Places(10));
             ASSERT_EQ(f.Build(FHome).Status, 0);
             // A torn program-folder file and the staged copies of a killed run.
             f.Write(f.Program + "+All.wdb", TempHome::Read(f.Program + "+All.wdb") + "tail");
             const std::string dead = std::to_string(EndedProcess());
             f.Write(f.Shared + ".norvanta-copy-" + dead + ".Ab12Cd", std::string(100000, 'x'));
             f.Write(f.Shared + ".norvanta-copy.Zz98Yy", "a copy without a process number");
             // Left by a killed run whose process number now belongs to a running process.
             f.Write(f.Shared + ".norvanta-copy-" + std::to_string(::getpid()) + ".Ef34Gh",
                     std::string(100000, 'y'));
             f.Sources(three);
         }},
        {"with links planted in place of the program's files",
         [&](const TFolders& f) {
             f.Write(f.Root + "/victim", "the user's own file");
             fs::create_symlink(f.Root + "/victim", f.Program + "+All.wdb");
             fs::create_symlink(f.Root + "/nowhere", f.Program + "Sweden.wdb");
             fs::create_symlink(f.Root + "/victim", f.Shared + "Norway.wdb");
             f.Sources(three);
         },
         "victim"},
        {"with a hard link in place of a region file",
         [&](const TFolders& f) {
             f.Write(f.Root + "/victim", "the user's own file");
             fs::create_hard_link(f.Root + "/victim", f.Program + "Norway.wdb");
             f.Sources(three);
         },
         "victim"},
    };
    for (const auto& c : cases)
        ExpectRebuildIsExact(FHome, c, built);

    // An empty source over a full build installs empty databases.
    TFolders empty(FHome, "empty source");
    empty.Sources(Places(10));
    ASSERT_EQ(empty.Build(FHome).Status, 0);
    empty.Sources("");
    EXPECT_EQ(empty.Build(FHome).Out, "0 records, 2 regions processed...\n");
    ExpectInstalledIsBuilt(empty, Reference(FHome, ""));
}

TEST_F(BuildIntegrity, ASourceThatCannotBeOpenedTouchesNothing) {
    const TUnopenableCase cases[] = {
        {"missing", [](const TFolders& f) { fs::remove(f.Program + "Norvanta.csv"); },
         "File not found."},
        {"unreadable", [](const TFolders& f) { ::chmod((f.Program + "Norvanta.csv").c_str(), 0); },
         "File access denied.", ::geteuid() == 0 ? kNobody : -1},
    };
    for (const auto& c : cases)
        ExpectUnopenableTouchesNothing(FHome, c);
}

TEST_F(BuildIntegrity, ABadLineOrABadRegionLeavesTheRestAsItWas) {
    TFolders f(FHome, "bad line");
    f.Sources(Places(10));
    ASSERT_EQ(f.Build(FHome).Status, 0);
    TFolderSnapshot program = SnapshotFolder(f.Program);
    const TFolderSnapshot shared = SnapshotFolder(f.Shared);

    // The fifth line fails: +All.wdb holds the four before it, nothing else changes.
    const std::string four = Places(4, 2);
    f.Write(f.Program + "Norvanta.csv", four + "3,1,Bad,abc,1,2,3,4,5,6,7,8,9,10\r\n" + Places(6));
    program["Norvanta.csv"] = SnapshotFolder(f.Program)["Norvanta.csv"];
    TRun run = f.Build(FHome);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "'abc' is not a valid floating point value.\n" + f.Program +
                           "Norvanta.csv, line 5\n");
    TFolderSnapshot after = SnapshotFolder(f.Program);
    EXPECT_EQ(TempHome::Read(f.Program + "+All.wdb"), Reference(FHome, four)["+All.wdb"]);
    after.erase("+All.wdb");
    program.erase("+All.wdb");
    EXPECT_EQ(after, program);
    EXPECT_EQ(SnapshotFolder(f.Shared), shared);

    // A region whose name is no file name: +All.wdb complete, nothing installed.
    f.Sources(Places(3), "[+All]\r\nNorway=3\r\n[No/rway]\r\n[Norway]\r\n");
    run = f.Build(FHome);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "Invalid filename.\n");
    EXPECT_EQ(SnapshotFolder(f.Shared), shared);
}

TEST_F(BuildIntegrity, AnInstallIsAllOrNothingAndAFailureIsNeverSuccess) {
    const auto built = Reference(FHome, Places(kBigBuild, 3));
    const bool root = ::geteuid() == 0;
    const TInstallCase cases[] = {
        {"missing shared folder", [](const TFolders& f) { return fs::remove_all(f.Shared) > 0; },
         "No such file or directory"},
        {"read-only shared folder",
         [](const TFolders& f) { return ::chmod(f.Shared.c_str(), 0555) == 0; },
         "Permission denied", root ? kNobody : -1},
        {"full disk",
         [&](const TFolders& f) {
             // A small file system of its own where this machine lets us mount one; the old
             // build fits, the new one does not.
             if (!root || ::mount("tmpfs", f.Shared.c_str(), "tmpfs", 0, "size=200k") != 0)
                 return false;
             return f.Build(FHome).Status == 0;
         },
         "No space left on device"},
    };
    for (const auto& c : cases)
        ExpectInstallAllOrNothing(FHome, c, built);
}

// A program-folder database that cannot be replaced (a folder in its place, or a file the user
// made read-only): the build fails with "File access denied" naming it, and installs nothing of
// the new set. A region's file failing leaves +All.wdb complete and every region file as the
// last build left it; +All.wdb failing leaves the program folder as it was.
TEST_F(BuildIntegrity, AProgramFolderDatabaseThatCannotBeReplacedInstallsNothing) {
    struct TCase {
        const char* Name;
        const char* File;
        bool Folder; // a folder in its place, else the file read-only
    };
    const TCase cases[] = {
        {"a folder named Sweden.wdb", "Sweden.wdb", true},
        {"a folder named +All.wdb", "+All.wdb", true},
        {"a read-only Sweden.wdb", "Sweden.wdb", false},
        {"a read-only +All.wdb", "+All.wdb", false},
    };
    const auto built = Reference(FHome, Places(20, 5));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFolders f(FHome, c.Name);
        f.Sources(Places(10));
        ASSERT_EQ(f.Build(FHome).Status, 0);
        const std::string path = f.Program + c.File;
        if (c.Folder) {
            fs::remove(path);
            fs::create_directories(path + "/inside");
        } else {
            ::chmod(path.c_str(), 0444);
        }
        f.Sources(Places(20, 5));
        TFolderSnapshot program = SnapshotFolder(f.Program);
        const TFolderSnapshot shared = SnapshotFolder(f.Shared);
        const TRun run = f.Build(FHome);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "File access denied.\n" + path + "\n");
        if (std::string(c.File) != "+All.wdb")
            program["+All.wdb"] = "420 file:" + built.at("+All.wdb");
        EXPECT_EQ(SnapshotFolder(f.Program), program);
        EXPECT_EQ(SnapshotFolder(f.Shared), shared);
    }
}

// A region index that names a section twice: the section list holds both, in file order, so
// both are counted and built (the same file twice).
TEST_F(BuildIntegrity, ASectionListedTwiceIsCountedTwice) {
    TFolders f(FHome, "twice");
    f.Sources(Places(4), "[+All]\r\nNorway=3\r\nSweden=4\r\n[Norway]\r\nWest=1\r\n[Sweden]\r\n"
                         "[Norway]\r\nEast=2\r\n");
    const TRun run = f.Build(FHome);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "4 records, 3 regions processed...\n");
    const auto built = Reference(FHome, Places(4));
    for (const char* name : {"+All.wdb", "Norway.wdb", "Sweden.wdb"}) {
        EXPECT_EQ(TempHome::Read(f.Program + name), built.at(name)) << name;
        EXPECT_EQ(TempHome::Read(f.Shared + name), built.at(name)) << name;
    }
}

// Failures found in real use. Each case is the state of a user's disk that once showed the fault;
// it stays here, by itself and named after what happened, so that it is never folded away.
class BuildFoundInUse : public BuildIntegrity {};

// A rebuild from a shorter source left the records of the longer one in the installed files.
TEST_F(BuildFoundInUse, RebuildOverALongerFileLeftStaleInstalledRecords) {
    const std::string three = Places(3, 1);
    ExpectRebuildIsExact(FHome,
                         {"over a longer earlier build",
                          [&](const TFolders& f) {
                              f.Sources(Places(10));
                              ASSERT_EQ(f.Build(FHome).Status, 0);
                              f.Sources(three);
                          }},
                         Reference(FHome, three));
}

// A folder named Norvanta.csv was "read" as an empty source and cut +All.wdb to nothing.
TEST_F(BuildFoundInUse, AFolderNamedNorvantaCsvCutPlusAllWdb) {
    ExpectUnopenableTouchesNothing(FHome,
                                   {"a folder",
                                    [](const TFolders& f) {
                                        fs::remove(f.Program + "Norvanta.csv");
                                        fs::create_directories(f.Program + "Norvanta.csv/inside");
                                    },
                                    "File access denied."});
}

// An install that stopped at a read-only region file left the files before it replaced and was
// reported as success.
TEST_F(BuildFoundInUse, APartialInstallWasReportedAsSuccess) {
    ExpectInstallAllOrNothing(
        FHome,
        {"read-only installed file",
         [](const TFolders& f) { return ::chmod((f.Shared + "Sweden.wdb").c_str(), 0444) == 0; },
         "Permission denied"},
        Reference(FHome, Places(kBigBuild, 3)));
}

} // namespace
