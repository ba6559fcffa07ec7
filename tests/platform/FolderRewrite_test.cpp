// A set that adds to a file as well as replacing files (StageAppend): both go in together, and
// whatever stops the set before its end leaves the file added to as it was.
#include "platform/FolderRewrite.h"

#include "FolderSnapshot.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace norvanta;

namespace {

struct TFolder {
    TempHome Home;
    std::string Path = Home.Path("f");
    TFolder() {
        Home.Write("f/a", "old a");
        Home.Write("f/log", "line 1\n");
    }
    TFolderSnapshot Files() const { return SnapshotFolder(Path); }
    // Stages the set: "a" replaced by "new a", "line 2" added to "log".
    static bool Stage(TFolderRewrite& rewrite) {
        rewrite.Read("a");
        rewrite.Watch("log");
        rewrite.Stage("a", "new a");
        return rewrite.StageAppend("log", "line 2\n");
    }
};

TEST(FolderRewrite, AFileAddedToGoesInWithTheFilesReplaced) {
    TFolder f;
    {
        TFolderRewrite rewrite(f.Path);
        ASSERT_TRUE(TFolder::Stage(rewrite));
        rewrite.Commit();
    }
    EXPECT_EQ(TempHome::Read(f.Path + "/a"), "new a");
    EXPECT_EQ(TempHome::Read(f.Path + "/log"), "line 1\nline 2\n");
    // No staged file and no journal stay behind.
    EXPECT_EQ(f.Files().size(), 2u);

    // Alone, too.
    {
        TFolderRewrite rewrite(f.Path);
        rewrite.Watch("log");
        ASSERT_TRUE(rewrite.StageAppend("log", "line 3\n"));
        rewrite.Commit();
    }
    EXPECT_EQ(TempHome::Read(f.Path + "/log"), "line 1\nline 2\nline 3\n");
}

TEST(FolderRewrite, WhatStopsTheSetLeavesTheFileAddedToAsItWas) {
    struct TCase {
        const char* What;
        void (*Before)(const TFolder&); // between the staging and the commit
    };
    const TCase cases[] = {{"the file added to was changed by another program",
                            [](const TFolder& f) { f.Home.Write("f/log", "line 1\nhand\n"); }},
                           {"the file replaced was changed by another program",
                            [](const TFolder& f) { f.Home.Write("f/a", "edited a"); }},
                           {"the file added to was made read-only",
                            [](const TFolder& f) { ::chmod((f.Path + "/log").c_str(), 0444); }}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TFolder f;
        TFolderRewrite rewrite(f.Path);
        ASSERT_TRUE(TFolder::Stage(rewrite));
        c.Before(f);
        // As it is now, but for the staged files, which go.
        TFolderSnapshot before = f.Files();
        std::erase_if(before, [](const auto& file) { return file.first.starts_with(".norvanta"); });
        EXPECT_ANY_THROW(rewrite.Commit());
        EXPECT_EQ(f.Files(), before);
    }
}

// The file was added to, then a rename fails: the file is cut back to what it was.
TEST(FolderRewrite, ARenameThatFailsAfterTheFileWasAddedToCutsItBack) {
    TFolder f;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("NORVANTA_TEST_STOP", "after-append", 1);
        try {
            TFolderRewrite rewrite(f.Path);
            TFolder::Stage(rewrite);
            rewrite.Commit();
            ::_exit(0);
        } catch (const EInOutError&) {
            ::_exit(3);
        } catch (...) {
            ::_exit(4);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_EQ(TempHome::Read(f.Path + "/log"), "line 1\nline 2\n");
    // A folder in the place of the file to be replaced: its rename fails.
    fs::remove(f.Path + "/a");
    fs::create_directories(f.Path + "/a/x");
    ::kill(pid, SIGCONT);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    EXPECT_EQ(TempHome::Read(f.Path + "/log"), "line 1\n");
}

TEST(FolderRewrite, OnlyAPlainFileOfOursIsAddedTo) {
    TFolder f;
    fs::create_symlink("log", f.Path + "/link");
    f.Home.Write("f/linked", "kept\n");
    fs::create_hard_link(f.Path + "/linked", f.Path + "/linked-copy");
    TFolderRewrite rewrite(f.Path);
    for (const char* name : {"missing", "link", "linked"}) {
        rewrite.Watch(name);
        EXPECT_FALSE(rewrite.StageAppend(name, "x\n")) << name;
    }
    EXPECT_FALSE(rewrite.StageAppend("log", "x\n")) << "neither read nor watched";
    ::chmod((f.Path + "/log").c_str(), 0444);
    rewrite.Watch("log");
    try {
        rewrite.StageAppend("log", "x\n");
        ADD_FAILURE() << "a read-only file was staged to";
    } catch (const EInOutError& e) {
        EXPECT_EQ(ErrorReportText(e), "File access denied.\n" + f.Path + "/log");
    }
}

} // namespace
