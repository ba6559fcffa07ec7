// Replacing several files together: all of them, or none.
#include "platform/SaveFile.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

using namespace norvanta;
namespace fs = std::filesystem;

namespace {

TEST(SaveFilesAtomic, ReplacesEveryFileAndKeepsItsPermissionBits) {
    TempHome home;
    const std::string a = home.Write("a.txt", "old a"), b = home.Write("sub/b.txt", "old b");
    ::chmod(a.c_str(), 0640);
    size_t replaced = 9;
    EXPECT_EQ(SaveFilesAtomic({{a, "new a"}, {b, "new b"}}, &replaced), 0);
    EXPECT_EQ(replaced, 2u);
    EXPECT_EQ(TempHome::Read(a), "new a");
    EXPECT_EQ(TempHome::Read(b), "new b");
    struct stat st {};
    ::stat(a.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The second file cannot be written (its folder is missing): the first stays as it was, and no
// temporary file is left beside it.
TEST(SaveFilesAtomic, AFileThatCannotBeWrittenLeavesEveryTargetAsItWas) {
    TempHome home;
    const std::string a = home.Write("a.txt", "old a");
    size_t replaced = 9;
    EXPECT_EQ(SaveFilesAtomic({{a, "new a"}, {home.Path("missing/b.txt"), "new b"}}, &replaced),
              ENOENT);
    EXPECT_EQ(replaced, 0u);
    EXPECT_EQ(TempHome::Read(a), "old a");
    size_t names = 0;
    for (const auto& entry : fs::directory_iterator(home.Root()))
        names += entry.path().filename().string().rfind(".a.txt", 0) == 0;
    EXPECT_EQ(names, 0u);
}

TEST(SaveFilesAtomic, ASymbolicLinkIsReplacedOrFollowedAsAsked) {
    TempHome home;
    const std::string target = home.Write("target.txt", "old");
    // In a folder others can write, a planted link never sends our bytes into its target.
    fs::create_symlink(target, home.Path("link.txt"));
    EXPECT_EQ(SaveFilesAtomic({{home.Path("link.txt"), "new"}}), 0);
    EXPECT_FALSE(fs::is_symlink(home.Path("link.txt")));
    EXPECT_EQ(TempHome::Read(home.Path("link.txt")), "new");
    EXPECT_EQ(TempHome::Read(target), "old");
    // The user's own configuration keeps its links: the target is replaced through it.
    fs::create_symlink(target, home.Path("kept.txt"));
    EXPECT_EQ(
        SaveFilesAtomic({{home.Path("kept.txt"), "through"}}, nullptr, TLinkRule::FollowLinks), 0);
    EXPECT_TRUE(fs::is_symlink(home.Path("kept.txt")));
    EXPECT_EQ(TempHome::Read(target), "through");
}

} // namespace
