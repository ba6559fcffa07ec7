#include "suite/ProgramFolder.h"

#include "TempHome.h"
#include "base/Errors.h"
#include "suite/StdFolders.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace norvanta;

namespace {

const char* const InstalledFiles[] = {"Norvanta.csv", "Regions.idx", "index.htm",
                                      "bak/Norvanta.csv", "bak/Regions.idx"};

// An installed tree under the temporary root: usr/bin/norvanta and usr/share/norvanta/.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : InstalledFiles)
            home.Write(std::string("usr/share/norvanta/") + name, std::string("installed ") + name);
        exe = home.Write("usr/bin/norvanta", "");
        perUser = home.Path(".local/share/Quorvane/Norvanta/");
    }
    void TearDown() override { ResetProgramFolder(); }

    TempHome home;
    std::string exe;
    std::string perUser;
};

TEST_F(ProgramFolderTest, ChoosesTheLayoutFromWhereTheExecutableIs) {
    home.Write("portable/Norvanta.csv", "");
    home.Write("portable/bin/Norvanta.csv", "");
    home.Write("lonely/norvanta", "");
    home.Write("robin/norvanta", "");
    struct Case {
        const char* name;
        std::string exePath;
        std::string folder;
        std::string installedCopies;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"installed", exe, perUser, home.Path("usr/share/norvanta/")},
             {"portable folder", home.Path("portable/Norvanta"), home.Path("portable/"), ""},
             {"portable folder named bin", home.Path("portable/bin/norvanta"),
              home.Path("portable/bin/"), ""},
             {"neither: the executable's folder", home.Path("lonely/norvanta"),
              home.Path("lonely/"), ""},
             {"a folder whose name merely ends in bin", home.Path("robin/norvanta"),
              home.Path("robin/"), ""},
             {"installed in the root's bin", "/bin/norvanta", perUser, "/share/norvanta/"},
         }) {
        const TProgramFolderChoice choice = ChooseProgramFolder(c.exePath, {});
        EXPECT_EQ(choice.Folder, c.folder) << c.name;
        EXPECT_EQ(choice.InstalledCopies, c.installedCopies) << c.name;
    }
}

TEST_F(ProgramFolderTest, PerUserFolderFollowsXdgDataHome) {
    ::setenv("XDG_DATA_HOME", home.Path("data").c_str(), 1);
    EXPECT_EQ(ChooseProgramFolder(exe, {}).Folder, home.Path("data/Quorvane/Norvanta/"));
    // The base directory rules ignore a relative value.
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(ChooseProgramFolder(exe, {}).Folder, perUser);
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(ChooseProgramFolder(exe, {}).Folder, perUser);
}

TEST_F(ProgramFolderTest, RequestedFolderWins) {
    const auto absolute = ChooseProgramFolder(exe, home.Path("team/Quorvane/Norvanta"));
    EXPECT_EQ(absolute.Folder, home.Path("team/Quorvane/Norvanta/"));
    EXPECT_EQ(absolute.InstalledCopies, "");
    ASSERT_EQ(::chdir(home.Root().c_str()), 0);
    EXPECT_EQ(ChooseProgramFolder(exe, "team/").Folder, home.Path("team/"));
}

TEST_F(ProgramFolderTest, FirstStartCopiesTheInstalledFilesAndTheSharedFolder) {
    EXPECT_EQ(UseProgramFolder(exe, {}), perUser);
    for (const char* name : InstalledFiles)
        EXPECT_EQ(TempHome::Read(perUser + name), std::string("installed ") + name) << name;
    EXPECT_TRUE(std::filesystem::is_directory(home.Path(".local/share/Quorvane/Common Files")));
    // Nothing is written beside the executable or into the installed copies.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.Path("usr/bin")), {}), 1);
}

TEST_F(ProgramFolderTest, LaterStartKeepsTheUsersFilesAndRestoresMissingOnes) {
    home.Write(".local/share/Quorvane/Norvanta/Norvanta.csv", "edited");
    home.Write(".local/share/Quorvane/Norvanta/bak/Norvanta.csv", "older delivery");
    UseProgramFolder(exe, {});
    EXPECT_EQ(TempHome::Read(perUser + "Norvanta.csv"), "edited");
    EXPECT_EQ(TempHome::Read(perUser + "bak/Norvanta.csv"), "older delivery");
    EXPECT_EQ(TempHome::Read(perUser + "bak/Regions.idx"), "installed bak/Regions.idx");
}

TEST_F(ProgramFolderTest, OtherLayoutsCreateNothing) {
    const std::string requested = home.Path("missing/Norvanta");
    EXPECT_EQ(UseProgramFolder(exe, requested), requested + "/");
    EXPECT_FALSE(std::filesystem::exists(home.Path("missing")));
    EXPECT_FALSE(std::filesystem::exists(home.Path(".local")));
}

TEST_F(ProgramFolderTest, FolderThatCannotBeMadeIsAClearError) {
    home.Write(".local/share/Quorvane", "a file where the folder belongs");
    try {
        UseProgramFolder(exe, {});
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message().rfind("Could not create the program folder " + perUser + "bak: ", 0),
                  0u)
            << e.Message();
    }
}

// A first start whose copies fail (here: a file size limit that root is held to as well) says
// which copy failed and why, leaves no half file, and the next start makes the copies.
TEST_F(ProgramFolderTest, FirstStartWhoseCopiesFailIsAClearErrorAndTheNextStartCopies) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{4, 4};
        ::setrlimit(RLIMIT_FSIZE, &small);
        int code = 1;
        try {
            UseProgramFolder(exe, {});
        } catch (const Exception& e) {
            code = e.Message() == "Could not copy " + home.Path("usr/share/norvanta/") +
                                      "Norvanta.csv to " + perUser +
                                      "Norvanta.csv: " + SysErrorMessage(EFBIG)
                       ? 0
                       : 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error raised, 2: another message";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(perUser),
                            std::filesystem::directory_iterator()),
              1) // only bak/: no copy and no temporary file is left
        << "after the failed start";

    EXPECT_EQ(UseProgramFolder(exe, {}), perUser);
    for (const char* name : InstalledFiles)
        EXPECT_EQ(TempHome::Read(perUser + name), std::string("installed ") + name) << name;
}

TEST_F(ProgramFolderTest, StandardFoldersUseTheChosenFolder) {
    UseProgramFolder(exe, {});
    const TStdFolders folders = ComputeStdFolders(exe);
    EXPECT_EQ(folders.ProgramFolder, perUser);
    EXPECT_EQ(folders.SharedDataFolder, home.Path(".local/share/Quorvane/Common Files/"));
    ResetProgramFolder();
    EXPECT_EQ(ComputeStdFolders(exe).ProgramFolder, home.Path("usr/bin/"));
}

} // namespace
