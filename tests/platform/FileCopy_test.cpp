#include "platform/FileCopy.h"

#include "TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using norvanta::CopyFileReplace;

namespace {

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class FileCopyTest : public ::testing::Test {
protected:
    TempHome Home;
};

} // namespace

TEST_F(FileCopyTest, ReplacesAnExistingTargetWithEveryByte) {
    // Large enough to need many rounds of the copy loop; every byte value included.
    std::string bytes;
    for (size_t i = 0; i < 5'000'000; ++i)
        bytes += static_cast<char>((i * 7919) >> 3);
    std::string source = Home.Write("bak/Norvanta.csv", bytes);
    std::string target = Home.Write("Norvanta.csv", "old contents that are longer than none");

    ASSERT_TRUE(CopyFileReplace(source, target));
    EXPECT_EQ(TempHome::Read(target), bytes);
    EXPECT_EQ(TempHome::Read(source), bytes);
    EXPECT_EQ(Names(Home.Root()), (std::set<std::string>{".config", "Desktop", "Documents", "bak",
                                                         "etc-xdg", "Norvanta.csv"}));
}

TEST_F(FileCopyTest, CopiesAnEmptyFileAndCreatesAMissingTarget) {
    std::string source = Home.Write("empty", "");
    ASSERT_TRUE(CopyFileReplace(source, Home.Path("new")));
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
        EXPECT_EQ(Names(Home.Path("work")), (std::set<std::string>{"source", "target", "folder"}));
        EXPECT_EQ(Names(Home.Path("work/folder")), (std::set<std::string>{"inside"}));
    }
}

TEST_F(FileCopyTest, AReadOnlyTargetFolderRefusesTheCopy) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    std::string source = Home.Write("source", "new");
    std::string target = Home.Write("locked/target", "old");
    ASSERT_EQ(::chmod(Home.Path("locked").c_str(), 0555), 0);
    EXPECT_FALSE(CopyFileReplace(source, target));
    EXPECT_EQ(TempHome::Read(target), "old");
    ::chmod(Home.Path("locked").c_str(), 0755);
}
