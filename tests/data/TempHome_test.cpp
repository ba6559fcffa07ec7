// The isolation every other test relies on: inside a TempHome the home, XDG and current folders
// are the temporary ones; afterwards all of them are as they were and the folder is gone.
#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

TEST(TempHome, IsolatesAndPutsEverythingBack) {
    const fs::path folderBefore = fs::current_path();
    TEnvironment outer;
    outer.Set("HOME", std::string("/nonexistent/real-home"));
    outer.Set("XDG_DESKTOP_DIR", std::nullopt);
    fs::path root;
    {
        TempHome home;
        root = home.Root();
        EXPECT_TRUE(fs::is_directory(root));
        EXPECT_EQ(fs::current_path(), fs::canonical(root));
        EXPECT_EQ(Variable("HOME"), root.string());
        EXPECT_EQ(Variable("XDG_CONFIG_HOME"), (root / ".config").string());
        EXPECT_EQ(Variable("XDG_DESKTOP_DIR"), (root / "Desktop").string());
        home.Write("sub/file.txt", "bytes");
        EXPECT_EQ(TempHome::Read("sub/file.txt"), "bytes"); // relative to the current folder
    }
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(fs::current_path(), folderBefore);
    EXPECT_EQ(Variable("HOME"), "/nonexistent/real-home");
    EXPECT_EQ(Variable("XDG_DESKTOP_DIR"), std::nullopt);
}

TEST(TempHome, NestedHomesUnwindInOrder) {
    const auto homeBefore = Variable("HOME");
    {
        TempHome outer;
        {
            TempHome inner;
            EXPECT_EQ(Variable("HOME"), inner.Root().string());
        }
        EXPECT_EQ(Variable("HOME"), outer.Root().string());
        EXPECT_EQ(fs::current_path(), fs::canonical(outer.Root()));
    }
    EXPECT_EQ(Variable("HOME"), homeBefore);
}
