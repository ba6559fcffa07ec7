#include "suite/StdFolders.h"

#include "StartupTestSupport.h"
#include "TempHome.h"
#include "base/Errors.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace norvanta;

namespace {

const char* const CurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";

TEST(PathHelpers, ExtractBaseName) {
    struct Case {
        const char* path;
        const char* base;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"/opt/Quorvane/Norvanta/Norvanta.exe", "Norvanta"},
             {"/opt/Quorvane/Norvanta/Norvanta", "Norvanta"},
             {"/x/Norvanta.backup.exe", "Norvanta.backup"},
             {"/x/dotted.folder/Norvanta", "Norvanta"},
             {"Norvanta.exe", "Norvanta"},
             {"/x/.profile", ""},
             {"/x/", ""},
             {"", ""},
         })
        EXPECT_EQ(ExtractBaseName(c.path), c.base) << c.path;
}

TEST(PathHelpers, ExtractFolder) {
    EXPECT_EQ(ExtractFolder("/opt/Quorvane/Norvanta/Norvanta"), "/opt/Quorvane/Norvanta/");
    EXPECT_EQ(ExtractFolder("/Norvanta"), "/");
    EXPECT_EQ(ExtractFolder("Norvanta"), "");
}

TEST(PathHelpers, AddBackslash) {
    EXPECT_EQ(AddBackslash(""), "");
    EXPECT_EQ(AddBackslash("/"), "/");
    EXPECT_EQ(AddBackslash("/home/user"), "/home/user/");
    EXPECT_EQ(AddBackslash("/home/user/"), "/home/user/");
}

TEST(PathHelpers, JoinPathPutsExactlyOneSeparator) {
    EXPECT_EQ(JoinPath("/usr/", "bin"), "/usr/bin");
    EXPECT_EQ(JoinPath("/usr", "bin"), "/usr/bin");
    EXPECT_EQ(JoinPath("/", "usr"), "/usr");
    EXPECT_EQ(JoinPath("/caf\xE9", "x"), "/caf\xE9/x");
}

TEST(MakerFolder, Rule) {
    struct Case {
        const char* programFolder;
        const char* programFiles;
        const char* maker;
    };
    for (const Case& c : std::initializer_list<Case>{
             // The maker's name in any case; the folder's own spelling is kept.
             {"/home/user/Quorvane/Norvanta/", "/opt/", "/home/user/Quorvane/"},
             {"/home/user/quorvane/Norvanta/", "/opt/", "/home/user/quorvane/"},
             {"/Tools/QuOrVaNe/Norvanta/", "/opt/", "/Tools/QuOrVaNe/"},
             {"/apps/7qs/Norvanta/", "/opt/", "/apps/7qs/"},
             {"/apps/7QS/Norvanta/", "/opt/", "/apps/7QS/"},
             // Both: the maker's name wins wherever it stands.
             {"/apps/7QS/Quorvane/Norvanta/", "/opt/", "/apps/7QS/Quorvane/"},
             {"/Quorvane/7qs/Norvanta/", "/opt/", "/Quorvane/"},
             // Part of a longer folder name still matches.
             {"/x/QuorvaneOld/Norvanta/", "/opt/", "/x/Quorvane/"},
             {"/x/OldQUORVANE/Norvanta/", "/opt/", "/x/OldQUORVANE/"},
             {"/x/b7qsc/Norvanta/", "/opt/", "/x/b7qs/"},
             // The first occurrence counts.
             {"/quorvane/Quorvane/Norvanta/", "/opt/", "/quorvane/"},
             // Neither: below the Program Files folder.
             {"/usr/local/bin/", "/opt/", "/opt/Quorvane/"},
             {"/usr/local/bin/", "/srv/apps/", "/srv/apps/Quorvane/"},
             {"/x/Quor vane/7-qs/", "/opt/", "/opt/Quorvane/"},
             {"", "/opt/", "/opt/Quorvane/"},
         })
        EXPECT_EQ(GetMakerFolder(c.programFolder, c.programFiles), c.maker) << c.programFolder;
}

class StdFoldersTest : public ::testing::Test {
protected:
    TempHome FHome;
};

TEST_F(StdFoldersTest, MachineFoldersDefaultWithoutHive) {
    EXPECT_EQ(GetProgramFilesFolder(), "/opt/");
    EXPECT_EQ(GetCommonFilesFolder(), "/opt/Common Files/");
    EXPECT_EQ(GetWindowsFolder(), "");
    EXPECT_EQ(GetSystemFolder(), "");
}

TEST_F(StdFoldersTest, MachineFoldersFromHive) {
    RegWriteString(RootKey::LocalMachine, CurrentVersion, "ProgramFilesDir", "/srv/programs");
    RegWriteString(RootKey::LocalMachine, CurrentVersion, "CommonFilesDir", "/srv/common");
    EXPECT_EQ(GetProgramFilesFolder(), "/srv/programs/");
    EXPECT_EQ(GetCommonFilesFolder(), "/srv/common/");
}

// A folder in the hive is a path: its bytes as stored, whatever the script; one that an earlier
// version's tools wrote in Windows-1252 reads as the folder it named.
TEST_F(StdFoldersTest, MachineFoldersAreStoredPaths) {
    const std::string common = FHome.Path("Gemeinsame Dateien f\xC3\xBCr alle");
    std::filesystem::create_directories(common);
    RegWriteString(RootKey::LocalMachine, CurrentVersion, "ProgramFilesDir", "/srv/Программы");
    RegWriteString(RootKey::LocalMachine, CurrentVersion, "CommonFilesDir",
                   FHome.Path("Gemeinsame Dateien f\xFCr alle"));
    EXPECT_EQ(GetProgramFilesFolder(), "/srv/Программы/");
    EXPECT_EQ(GetCommonFilesFolder(), common + "/");
}

TEST_F(StdFoldersTest, MachineFoldersDefaultOnMissingEmptyOrUnreadableValue) {
    RegCreateKey(RootKey::LocalMachine, CurrentVersion);
    EXPECT_EQ(GetProgramFilesFolder(), "/opt/");
    EXPECT_EQ(GetCommonFilesFolder(), "/opt/Common Files/");

    RegWriteString(RootKey::LocalMachine, CurrentVersion, "ProgramFilesDir", "");
    RegWriteInteger(RootKey::LocalMachine, CurrentVersion, "CommonFilesDir", 7);
    EXPECT_EQ(GetProgramFilesFolder(), "/opt/");
    EXPECT_EQ(GetCommonFilesFolder(), "/opt/Common Files/");
}

TEST_F(StdFoldersTest, MachineFoldersDefaultWhenFullAccessIsRefused) {
    RegWriteString(RootKey::LocalMachine, CurrentVersion, "ProgramFilesDir", "/srv/programs");
    RegWriteString(RootKey::LocalMachine, CurrentVersion, "CommonFilesDir", "/srv/common");
    std::filesystem::permissions(HiveFile(RootKey::LocalMachine),
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    EXPECT_EQ(GetProgramFilesFolder(), "/opt/");
    EXPECT_EQ(GetCommonFilesFolder(), "/opt/Common Files/");
}

TEST_F(StdFoldersTest, UserFoldersFromEnvironment) {
    ScopedEnv docs("XDG_DOCUMENTS_DIR", FHome.Path("Papers/"));
    ScopedEnv desk("XDG_DESKTOP_DIR", FHome.Path("Desk"));
    EXPECT_EQ(GetMyDocumentsFolder(), FHome.Path("Papers"));
    EXPECT_EQ(GetDesktopFolder(), FHome.Path("Desk/"));
}

TEST_F(StdFoldersTest, UserFoldersFromUserDirsFile) {
    ScopedEnv docs("XDG_DOCUMENTS_DIR", std::nullopt);
    ScopedEnv desk("XDG_DESKTOP_DIR", std::nullopt);
    FHome.Write(".config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                          "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                          "XDG_DOCUMENTS_DIR=\"/srv/docs/My \\\"Files\\\"\"\n"
                                          "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    EXPECT_EQ(GetDesktopFolder(), FHome.Path("Schreibtisch/"));
    EXPECT_EQ(GetMyDocumentsFolder(), "/srv/docs/My \"Files\"");
}

TEST_F(StdFoldersTest, UserFoldersFallBackBelowHome) {
    ScopedEnv docs("XDG_DOCUMENTS_DIR", std::nullopt);
    ScopedEnv desk("XDG_DESKTOP_DIR", std::nullopt);
    // An entry in a form the file does not allow is passed over.
    FHome.Write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=relative/path\n");
    EXPECT_EQ(GetDesktopFolder(), FHome.Path("Desktop/"));
    EXPECT_EQ(GetMyDocumentsFolder(), FHome.Path("Documents"));
}

// Each call reads the file and the environment as they are then: a folder the file no longer
// names, or another HOME, counts at once.
TEST_F(StdFoldersTest, UserFoldersFollowTheFileAsItIsNow) {
    ScopedEnv docs("XDG_DOCUMENTS_DIR", std::nullopt);
    ScopedEnv desk("XDG_DESKTOP_DIR", std::nullopt);
    FHome.Write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n");
    EXPECT_EQ(GetMyDocumentsFolder(), FHome.Path("Papiere"));
    FHome.Write(".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    EXPECT_EQ(GetMyDocumentsFolder(), FHome.Path("Documents"));
    TempHome other;
    ScopedEnv otherDocs("XDG_DOCUMENTS_DIR", std::nullopt);
    ScopedEnv otherDesk("XDG_DESKTOP_DIR", std::nullopt);
    other.Write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(GetMyDocumentsFolder(), other.Path("Dokumente"));
    EXPECT_EQ(GetDesktopFolder(), other.Path("Desktop/"));
}

TEST_F(StdFoldersTest, NoHomeGivesEmptyDesktopAndNoDocuments) {
    ScopedEnv docs("XDG_DOCUMENTS_DIR", std::nullopt);
    ScopedEnv desk("XDG_DESKTOP_DIR", std::nullopt);
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", "");
    EXPECT_EQ(GetDesktopFolder(), "");
    try {
        GetMyDocumentsFolder();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not find My Documents folder location.");
    }
    EXPECT_THROW(ComputeStdFolders("/x/Quorvane/Norvanta/Norvanta"), Exception);
}

TEST_F(StdFoldersTest, EveryValueOfTheStartUp) {
    RegWriteString(RootKey::LocalMachine, CurrentVersion, "CommonFilesDir", "/srv/common");
    const std::string exe = FHome.Path("Apps/quorvane/Norvanta/Norvanta");
    TStdFolders f = ComputeStdFolders(exe);
    EXPECT_EQ(f.ExecutablePath, exe);
    EXPECT_EQ(f.DesktopFolder, FHome.Path("Desktop/"));
    EXPECT_EQ(f.WindowsFolder, "");
    EXPECT_EQ(f.SystemFolder, "");
    EXPECT_EQ(f.ProgramFilesFolder, "/opt/");
    EXPECT_EQ(f.CommonFilesFolder, "/srv/common/");
    EXPECT_EQ(f.ProgramBaseName, "Norvanta");
    EXPECT_EQ(f.ProgramFolder, FHome.Path("Apps/quorvane/Norvanta/"));
    EXPECT_EQ(f.MyDocumentsFolder, FHome.Path("Documents/"));
    EXPECT_EQ(f.UserDataFolder, FHome.Path("Documents/Quorvane/Norvanta/"));
    EXPECT_TRUE(std::filesystem::is_directory(f.UserDataFolder));
    EXPECT_EQ(f.MakerFolder, FHome.Path("Apps/quorvane/"));
    EXPECT_EQ(f.SharedDataFolder, FHome.Path("Apps/quorvane/Common Files/"));
    // The shared data folder is only named, never made.
    EXPECT_FALSE(std::filesystem::exists(f.SharedDataFolder));
}

TEST_F(StdFoldersTest, UserDataFolderThatCannotBeMadeIsTheProgramFolder) {
    // A file where the documents folder should be: nothing can be created below it.
    ScopedEnv docs("XDG_DOCUMENTS_DIR", FHome.Write("NotAFolder", "x"));
    TStdFolders f = ComputeStdFolders("/usr/lib/norvanta/Norvanta");
    EXPECT_EQ(f.UserDataFolder, "/usr/lib/norvanta/");
    EXPECT_EQ(f.MakerFolder, "/opt/Quorvane/");
    EXPECT_EQ(f.SharedDataFolder, "/opt/Quorvane/Common Files/");
}

TEST_F(StdFoldersTest, ExistingUserDataFolderIsKept) {
    std::filesystem::create_directories(FHome.Path("Documents/Quorvane/Norvanta/old"));
    TStdFolders f = ComputeStdFolders("/x/Norvanta");
    EXPECT_EQ(f.UserDataFolder, FHome.Path("Documents/Quorvane/Norvanta/"));
    EXPECT_TRUE(std::filesystem::is_directory(FHome.Path("Documents/Quorvane/Norvanta/old")));
}

TEST_F(StdFoldersTest, SharedDataFolderForAProgramFolder) {
    EXPECT_EQ(SharedDataFolderFor("/build/Quorvane/Norvanta"), "/build/Quorvane/Common Files/");
    EXPECT_EQ(SharedDataFolderFor("/build/Quorvane/Norvanta/"), "/build/Quorvane/Common Files/");
    EXPECT_EQ(SharedDataFolderFor("/usr/lib/norvanta"), "/opt/Quorvane/Common Files/");
    RegWriteString(RootKey::LocalMachine, CurrentVersion, "ProgramFilesDir", "/srv/programs");
    EXPECT_EQ(SharedDataFolderFor("/usr/lib/norvanta"), "/srv/programs/Quorvane/Common Files/");
}

TEST_F(StdFoldersTest, GlobalsAreSetOnceAndKeptOnFailure) {
    InitStdFolders("/x/Quorvane/Norvanta/Norvanta");
    EXPECT_EQ(StdFolders().SharedDataFolder, "/x/Quorvane/Common Files/");
    ScopedEnv docs("XDG_DOCUMENTS_DIR", std::nullopt);
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_THROW(InitStdFolders("/y/Quorvane/Other/Other"), Exception);
    EXPECT_EQ(StdFolders().ProgramBaseName, "Norvanta");
}

} // namespace
