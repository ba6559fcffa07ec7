// Sets of renames that a program ended in the middle of: finished from the staged files that
// nobody holds, left alone while their program still writes, and never a way to move files
// outside the folder.
#include "platform/FileCopy.h"
#include "platform/StagedFile.h"

#include "FolderSnapshot.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using namespace norvanta;

namespace {

// A journal as a killed install leaves it: staged name and target name, each ended by a NUL.
std::string Journal(const std::vector<std::pair<std::string, std::string>>& renames) {
    std::string text;
    for (const auto& [staged, target] : renames)
        text += staged + '\0' + target + '\0';
    return text;
}

// The journal's record of a step that adds the staged file's bytes to a file of `length` bytes.
std::string AppendStep(const std::string& staged, const std::string& target, int length) {
    return staged + '\0' + '\0' + target + '\0' + std::to_string(length) + '\0';
}

TEST(StagedFile, AnInterruptedSetIsFinishedOnlyFromFilesNobodyHolds) {
    struct TCase {
        const char* Name;
        // Lays down the folder's state; returns what the folder must hold after tidying.
        std::function<TFolderSnapshot(const TempHome&)> State;
    };
    const TCase cases[] = {
        {"one file renamed, one left: the other goes in too",
         [](const TempHome& home) {
             home.Write("f/a.wdb", "new a");
             home.Write("f/b.wdb", "old b");
             home.Write("f/.norvanta-copy-1.Bbbbbb", "new b");
             home.Write("f/.norvanta-install", Journal({{".norvanta-copy-1.Aaaaaa", "a.wdb"},
                                                        {".norvanta-copy-1.Bbbbbb", "b.wdb"}}));
             return TFolderSnapshot{{"a.wdb", "420 file:new a"}, {"b.wdb", "420 file:new b"}};
         }},
        {"killed before the first rename: every file goes in",
         [](const TempHome& home) {
             home.Write("f/a.wdb", "old a");
             home.Write("f/.norvanta-copy-1.Aaaaaa", "new a");
             home.Write("f/.norvanta-copy-1.Bbbbbb", "new b");
             home.Write("f/.norvanta-install", Journal({{".norvanta-copy-1.Aaaaaa", "a.wdb"},
                                                        {".norvanta-copy-1.Bbbbbb", "b.wdb"}}));
             return TFolderSnapshot{{"a.wdb", "420 file:new a"}, {"b.wdb", "420 file:new b"}};
         }},
        {"names that leave the folder are not followed",
         [](const TempHome& home) {
             home.Write("outside", "kept");
             home.Write("f/.norvanta-copy-1.Aaaaaa", "new a");
             home.Write("f/x", "x");
             home.Write("f/.norvanta-install", Journal({{".norvanta-copy-1.Aaaaaa", "../outside"},
                                                        {"x", "y"},
                                                        {".norvanta-copy-1.Aaaaaa", ".."}}));
             // The staged file is abandoned all the same and goes; "x" is no name of ours.
             return TFolderSnapshot{{"x", "420 file:x"}};
         }},
        {"killed while adding to a file: cut back to its length, added to, then the renames",
         [](const TempHome& home) {
             home.Write("f/a.wdb", "old a");
             home.Write("f/o", "old\nhalf a li");
             home.Write("f/.norvanta-copy-1.Aaaaaa", "new a");
             home.Write("f/.norvanta-copy-1.Cccccc", "added\n");
             home.Write("f/.norvanta-install", AppendStep(".norvanta-copy-1.Cccccc", "o", 4) +
                                                   Journal({{".norvanta-copy-1.Aaaaaa", "a.wdb"}}));
             return TFolderSnapshot{{"a.wdb", "420 file:new a"}, {"o", "420 file:old\nadded\n"}};
         }},
        {"killed after adding, during the renames: the bytes are added once",
         [](const TempHome& home) {
             home.Write("f/a.wdb", "new a");
             home.Write("f/b.wdb", "old b");
             home.Write("f/o", "old\nadded\n");
             home.Write("f/.norvanta-copy-1.Bbbbbb", "new b");
             home.Write("f/.norvanta-copy-1.Cccccc", "added\n");
             home.Write("f/.norvanta-install", AppendStep(".norvanta-copy-1.Cccccc", "o", 4) +
                                                   Journal({{".norvanta-copy-1.Aaaaaa", "a.wdb"},
                                                            {".norvanta-copy-1.Bbbbbb", "b.wdb"}}));
             return TFolderSnapshot{{"a.wdb", "420 file:new a"},
                                    {"b.wdb", "420 file:new b"},
                                    {"o", "420 file:old\nadded\n"}};
         }},
        {"a file to add to that is no file moves nothing",
         [](const TempHome& home) {
             fs::create_directories(home.Path("f/o"));
             home.Write("f/.norvanta-copy-1.Aaaaaa", "new a");
             home.Write("f/.norvanta-copy-1.Cccccc", "added\n");
             home.Write("f/.norvanta-install", AppendStep(".norvanta-copy-1.Cccccc", "o", 0) +
                                                   Journal({{".norvanta-copy-1.Aaaaaa", "a.wdb"}}));
             return TFolderSnapshot{{"o", "493 folder"}};
         }},
        {"an added step whose length is no number moves nothing",
         [](const TempHome& home) {
             home.Write("f/o", "old\n");
             home.Write("f/.norvanta-copy-1.Aaaaaa", "new a");
             home.Write("f/.norvanta-copy-1.Cccccc", "added\n");
             home.Write("f/.norvanta-install",
                        AppendStep(".norvanta-copy-1.Cccccc", "o", 4).replace(27, 1, "x") +
                            Journal({{".norvanta-copy-1.Aaaaaa", "a.wdb"}}));
             return TFolderSnapshot{{"o", "420 file:old\n"}};
         }},
        {"a journal cut short names only whole pairs",
         [](const TempHome& home) {
             home.Write("f/.norvanta-copy-1.Aaaaaa", "new a");
             home.Write("f/.norvanta-install",
                        Journal({{".norvanta-copy-1.Aaaaaa", "a.wdb"}}) + ".norvanta-copy-1.B");
             return TFolderSnapshot{{"a.wdb", "420 file:new a"}};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempHome home;
        ::umask(022);
        const TFolderSnapshot expected = c.State(home);
        for (const auto& entry : fs::directory_iterator(home.Path("f")))
            if (entry.is_regular_file())
                fs::permissions(entry.path(), fs::perms(0644));
        RemoveStaleCopies(home.Path("f"));
        EXPECT_EQ(SnapshotFolder(home.Path("f")), expected);
        EXPECT_EQ(TempHome::Read(home.Path("outside")),
                  fs::exists(home.Path("outside")) ? "kept" : "");
    }
}

TEST(StagedFile, ASetWhoseProgramStillWritesIsLeftAlone) {
    TempHome home;
    home.Write("f/a.wdb", "old a");
    TStagedFile held(home.Path("f/a.wdb"));
    ASSERT_EQ(held.Error(), 0);
    const std::string name = fs::path(held.Path()).filename().string();
    home.Write("f/.norvanta-install", Journal({{name, "a.wdb"}, {name, "b.wdb"}}));
    const TFolderSnapshot before = SnapshotFolder(home.Path("f"));
    EXPECT_FALSE(FinishInterruptedSet(home.Path("f")));
    RemoveStaleCopies(home.Path("f"));
    EXPECT_EQ(SnapshotFolder(home.Path("f")), before);
}

TEST(StagedFile, ARenameSetLeavesNoRecordAndADroppedStagedFileGoes) {
    TempHome home;
    home.Write("f/a.wdb", "old a");
    std::string kept;
    {
        TStagedFile a(home.Path("f/a.wdb")), b(home.Path("f/b.wdb")), dropped(home.Path("f/c"));
        ASSERT_EQ(a.Error() + b.Error() + dropped.Error(), 0);
        ::write(a.Fd(), "new a", 5);
        ::write(b.Fd(), "new b", 5);
        size_t failed = 99;
        EXPECT_EQ(RenameSet(home.Path("f"),
                            {{a.Path(), home.Path("f/a.wdb")}, {b.Path(), home.Path("f/b.wdb")}},
                            failed),
                  0);
        a.Placed();
        b.Placed();
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(home.Path("f")))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"a.wdb", "b.wdb"}));
    EXPECT_EQ(TempHome::Read(home.Path("f/a.wdb")), "new a");
    EXPECT_EQ(TempHome::Read(home.Path("f/b.wdb")), "new b");
}

} // namespace
