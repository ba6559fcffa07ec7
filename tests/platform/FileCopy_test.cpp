/*
 * Checks single copies, batches and the cleanup of abandoned staged files on a real file system,
 * inside a temporary home. The tests write their files through the fixture, run the operation,
 * then compare contents and often the complete list of names in a folder, since that list is what
 * exposes a temporary file left behind. Two tests also fork: one needs a process without root's
 * rights, the other needs a second process to hold a lock.
 */
#include "platform/FileCopy.h"
#include "platform/StagedFile.h"

#include "TempHome.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using norvanta::CopyFileReplace;

namespace {

// Lists one level only, dot names included, so hidden temporary files show up. The set makes
// comparisons independent of the order in which the folder is read.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// GoogleTest builds a new fixture object for each test, so files written by one test are not seen
// by another.
class FileCopyTest : public ::testing::Test {
protected:
    TempHome Home;
};

} // namespace

TEST_F(FileCopyTest, ReplacesAnExistingTargetWithEveryByte) {
    // Large enough to need many rounds of the copy loop; every byte value included.
    std::string bytes;
    // The low byte after the shift repeats every 2048 steps and takes each value eight times in
    // that span: i = 1 gives 7919 >> 3 = 989, stored as 221.
    for (size_t i = 0; i < 5'000'000; ++i)
        bytes += static_cast<char>((i * 7919) >> 3);
    std::string source = Home.Write("bak/Norvanta.csv", bytes);
    std::string target = Home.Write("Norvanta.csv", "old contents that are longer than none");

    ASSERT_TRUE(CopyFileReplace(source, target));
    EXPECT_EQ(TempHome::Read(target), bytes);
    EXPECT_EQ(TempHome::Read(source), bytes);
    // The comparison is exact, so it also names the folders TempHome itself creates; a change to
    // that layout has to be repeated here.
    EXPECT_EQ(Names(Home.Root()), (std::set<std::string>{".config", "Desktop", "Documents", "bak",
                                                         "etc-xdg", "Norvanta.csv"}));
}

TEST_F(FileCopyTest, CopiesAnEmptyFileAndCreatesAMissingTarget) {
    std::string source = Home.Write("empty", "");
    ASSERT_TRUE(CopyFileReplace(source, Home.Path("new")));
    // Checked before the size because file_size throws when the file does not exist.
    EXPECT_TRUE(fs::exists(Home.Path("new")));
    EXPECT_EQ(fs::file_size(Home.Path("new")), 0u);
}

TEST_F(FileCopyTest, ACopyOfAReadOnlyFileStaysWritableForItsOwner) {
    std::string source = Home.Write("bak/Regions.idx", "[+All]\n");
    ASSERT_EQ(::chmod(source.c_str(), 0444), 0);
    std::string target = Home.Path("Regions.idx");
    ASSERT_TRUE(CopyFileReplace(source, target));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The source's 0444 must gain the owner's write bit, 0200, which makes 0644. The mask drops
    // the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FileCopyTest, FailuresLeaveTheTargetAsItWasAndNoTemporaryFile) {
    std::string source = Home.Write("work/source", "new");
    std::string target = Home.Write("work/target", "old");
    Home.Write("work/folder/inside", "x");
    struct Case {
        const char* name;
        std::string source, target;
    };
    // The first two cases fail on the source, the last two on the target.
    const Case cases[] = {
        {"missing source", Home.Path("work/missing"), target},
        {"source is a folder", Home.Path("work/folder"), target},
        {"target folder missing", source, Home.Path("work/nowhere/target")},
        {"target is a folder", source, Home.Path("work/folder")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CopyFileReplace(c.source, c.target));
        EXPECT_EQ(TempHome::Read(target), "old");
        // This also shows that the missing folder "nowhere" was not created on the way.
        EXPECT_EQ(Names(Home.Path("work")), (std::set<std::string>{"source", "target", "folder"}));
        EXPECT_EQ(Names(Home.Path("work/folder")), (std::set<std::string>{"inside"}));
    }
}

TEST_F(FileCopyTest, AReadOnlyTargetFolderRefusesTheCopy) {
    std::string source = Home.Write("source", "new");
    std::string target = Home.Write("locked/target", "old");
    // Without write permission on the folder no entry can be created or renamed in it, though its
    // files can still be listed and read. The mode is put back at the end so that the folder can
    // be emptied again.
    ASSERT_EQ(::chmod(Home.Path("locked").c_str(), 0555), 0);
    // Permissions do not bind root: the copy then runs as an ordinary user.
    const bool root = ::geteuid() == 0;
    // The ordinary user must own the tree, or the copy could fail for some reason other than the
    // locked folder. The iterator does not visit the root itself, hence the separate chown.
    if (root) {
        for (const auto& entry : fs::recursive_directory_iterator(Home.Root()))
            ::lchown(entry.path().c_str(), 65534, 65534);
        ::chown(Home.Root().c_str(), 65534, 65534);
    }
    // Only the child gives up root, as that cannot be undone. It leaves through _exit, so the
    // fixture's cleanup does not run twice.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first: after setuid the process may no longer change it.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        int error = 0;
        // Exit code 0 means refused with EACCES, 1 copied after all, 2 failed with another error;
        // 3 above means the user could not be changed.
        const bool copied = CopyFileReplace(source, target, &error);
        ::_exit(copied ? 1 : error == EACCES ? 0 : 2);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(TempHome::Read(target), "old");
    EXPECT_EQ(Names(Home.Path("locked")), std::set<std::string>{"target"});
    ::chmod(Home.Path("locked").c_str(), 0755);
}

namespace {

using norvanta::CopyFilesReplace;
using norvanta::RemoveStaleCopies;

// A batch is all or nothing: when any copy cannot be staged, no target changes and no temporary
// file stays; the outcome names the copy and the reason.
TEST_F(FileCopyTest, ABatchReplacesEveryTargetOrNone) {
    const std::string a = Home.Write("from/a", "new a"), b = Home.Write("from/b", "new b");
    const std::string ta = Home.Write("to/a", "old a"), tb = Home.Write("to/b", "old b");
    struct Case {
        const char* name;
        std::function<void()> spoil;
        int error;
        size_t failed;
    };
    // Failed is the zero-based place in the batch. In the first two cases copy 0 is sound, so its
    // target staying old shows that one good copy is not put in place alone.
    const Case cases[] = {
        {"second source missing", [&] { fs::remove(b); }, ENOENT, 1},
        {"second target read-only", [&] { ::chmod(tb.c_str(), 0444); }, EACCES, 1},
        {"first target a folder",
         [&] {
             fs::remove(ta);
             fs::create_directories(ta + "/inside");
         },
         EISDIR, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        // Taken after the spoiling, so that only changes made by the batch count.
        const auto before = Names(Home.Path("to"));
        const auto outcome = CopyFilesReplace({{a, ta}, {b, tb}});
        EXPECT_EQ(outcome.Error, c.error);
        EXPECT_EQ(outcome.Failed, c.failed);
        EXPECT_EQ(Names(Home.Path("to")), before);
        if (fs::is_regular_file(ta)) {
            EXPECT_EQ(TempHome::Read(ta), "old a");
        }
        EXPECT_EQ(TempHome::Read(tb), "old b");
        // Put the case right again for the next one.
        Home.Write("from/b", "new b");
        ::chmod(tb.c_str(), 0644);
        // The target may be a folder by now, and it must go before a file can be written under its
        // name.
        fs::remove_all(ta);
        Home.Write("to/a", "old a");
    }
    // The same batch succeeds once nothing is spoiled, so the refusals came from the spoiled
    // parts.
    EXPECT_TRUE(CopyFilesReplace({{a, ta}, {b, tb}}).Ok());
    EXPECT_EQ(TempHome::Read(ta), "new a");
    EXPECT_EQ(TempHome::Read(tb), "new b");
}

// The copies of a large batch are made side by side: the failure reported is still the first in
// the batch's order, and nothing is changed or left behind, whichever copy failed first in time.
TEST_F(FileCopyTest, ALargeBatchReportsItsFirstFailedCopyAndChangesNothing) {
    std::vector<std::pair<std::string, std::string>> copies;
    for (int i = 0; i < 40; ++i) {
        const std::string name = std::to_string(i);
        copies.emplace_back(Home.Write("from/" + name, std::string(100000, 'n')),
                            Home.Write("to/" + name, "old " + name));
    }
    // Two copies are broken in different ways: 7 lacks its source, 30 has a folder as target.
    // ENOENT with 7 is therefore the only right answer.
    fs::remove(copies[7].first);
    fs::remove(copies[30].second);
    fs::create_directories(copies[30].second);
    const auto before = Names(Home.Path("to"));
    EXPECT_TRUE(CopyFilesReplace({}).Ok());
    // Timing may differ between rounds. Repeating needs no repair because a failed batch leaves
    // the files as they were.
    for (int round = 0; round < 5; ++round) {
        const auto outcome = CopyFilesReplace(copies);
        EXPECT_EQ(outcome.Error, ENOENT);
        EXPECT_EQ(outcome.Failed, 7u);
        EXPECT_EQ(Names(Home.Path("to")), before);
        for (int i : {0, 8, 39})
            EXPECT_EQ(TempHome::Read(copies[i].second), "old " + std::to_string(i));
    }
}

// A staged file is abandoned when its lock can be taken, whatever process number its name
// carries (numbers are used again): our unlocked names go, a file still held stays, and names
// that merely look alike, folders and links are never touched.
TEST_F(FileCopyTest, StaleCopiesAreThoseNobodyHoldsAndNothingElse) {
    // Once the child has been waited for, its number no longer belongs to a running process.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), alive = std::to_string(::getpid());
    const std::vector<std::string> removed = {
        ".norvanta-copy-" + dead + ".AbC123",
        // A live process number: a number in use again after a killed run.
        ".norvanta-copy-" + alive + ".AbC123",
        ".norvanta-copy-1.AbC123",
        ".norvanta-copy.XyZ789",
        ".Norvanta.ini.tmp-" + dead + "-3",
        ".Norvanta.ini.tmp-" + alive + "-0",
    };
    // Each of the first five breaks the pattern in one place: no suffix, a letter for the number,
    // eight characters instead of six, no final counter, no leading dot.
    const std::vector<std::string> kept = {
        ".norvanta-copy-" + dead,
        ".norvanta-copy-x.AbC123",
        ".norvanta-copy.toolong1",
        ".x.tmp-" + dead + "-",
        "norvanta-copy-" + dead + ".AbC123",
        "+All.wdb",
        ".hidden",
    };
    for (const auto& name : removed)
        Home.Write("shared/" + name, "x");
    for (const auto& name : kept)
        Home.Write("shared/" + name, "x");
    // One still being written, by this process, and one held by another process.
    norvanta::TStagedFile held(Home.Path("shared/+All.wdb"));
    ASSERT_EQ(held.Error(), 0);
    // The name has the removable form, so only the lock can save this file.
    const std::string heldByOther = Home.Write("shared/.norvanta-copy-" + dead + ".Other1", "x");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // The byte is sent after the lock is taken, and the parent blocks reading it, so the
        // cleanup cannot run too early. The child then pauses, keeping the lock until it is
        // killed.
        const int fd = ::open(heldByOther.c_str(), O_RDONLY);
        ::flock(fd, LOCK_EX);
        ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // The folder and the link also carry matching names with six-character suffixes; only their
    // type protects them.
    fs::create_directories(Home.Path("shared/.norvanta-copy-" + dead + ".Folder"));
    fs::create_symlink(Home.Path("shared/+All.wdb"),
                       Home.Path("shared/.norvanta-copy-" + dead + ".LinkXX"));
    RemoveStaleCopies(Home.Path("shared"));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert(".norvanta-copy-" + dead + ".Folder");
    expected.insert(".norvanta-copy-" + dead + ".LinkXX");
    expected.insert(fs::path(held.Path()).filename().string());
    expected.insert(fs::path(heldByOther).filename().string());
    // One comparison proves both halves: a removable name still there or a kept one gone makes the
    // sets differ.
    EXPECT_EQ(Names(Home.Path("shared")), expected);
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
