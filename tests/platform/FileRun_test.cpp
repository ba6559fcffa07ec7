#include "platform/FileRun.h"

#include "TempHome.h"
#include "base/Errors.h"
#include "platform/SystemLauncher.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using namespace norvanta;
using Kind = TRecordingLauncher::TKind;
using Args = std::vector<std::string>;

namespace {

class FileRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        Editor = Home.Write("My Apps/editor", "#!/bin/sh\n");
        ::chmod(Editor.c_str(), 0755);
        Document = Home.Write("My Apps/index.htm", "<html></html>");
    }

    TFileRun MakeRun(TBrowseDlg::TShowFunction show = {}) {
        return TFileRun(Launcher, std::move(show),
                        [this](const std::string& message) { Reports.push_back(message); });
    }

    TempHome Home;
    TRecordingLauncher Launcher;
    std::vector<std::string> Reports;
    std::string Editor, Document;
};

} // namespace

TEST_F(FileRunTest, StartsAProgramInItsFolderWithTheParametersSplit) {
    TFileRun run = MakeRun();
    EXPECT_FALSE(run.Browse());
    run.SetFileName("editor");
    run.SetDirectory(Home.Path("My Apps/"));
    run.SetParameters("\"" + Home.Path("Program Folder/Norvanta.csv") + "\"");
    EXPECT_TRUE(run.Execute());

    ASSERT_EQ(Launcher.Launches.size(), 1u);
    const auto& launch = Launcher.Launches[0];
    EXPECT_EQ(launch.Kind, Kind::Program);
    EXPECT_EQ(launch.Path, Home.Path("My Apps/editor"));
    EXPECT_EQ(launch.Args, Args{Home.Path("Program Folder/Norvanta.csv")});
    EXPECT_EQ(launch.WorkingDir, Home.Path("My Apps/"));
    EXPECT_TRUE(Reports.empty());
}

TEST_F(FileRunTest, ChoosesProgramDocumentOrTextEditor) {
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", Home.Path("My Apps").c_str(), 1);
    struct Case {
        const char* name;
        std::string fileName, directory, parameters;
        Kind kind;
        std::string path;
        Args args;
    };
    const Case cases[] = {
        {"program by full path", Editor, "", "a b", Kind::Program, Editor, {"a", "b"}},
        {"bare name on PATH", "editor", "", "", Kind::Program, Editor, {}},
        {"document by full path", Document, "", "ignored", Kind::Document, Document, {}},
        {"document in Directory",
         "index.htm",
         Home.Path("My Apps"),
         "",
         Kind::Document,
         Document,
         {}},
        {"address",
         "https://example.com/norvanta",
         "",
         "",
         Kind::Document,
         "https://example.com/norvanta",
         {}},
        {"missing program in Directory",
         "gedit",
         Home.Path("My Apps/"),
         "",
         Kind::Document,
         Home.Path("My Apps/gedit"),
         {}},
        {"notepad",
         "notepad",
         "",
         "\"" + Home.Path("Program Folder/Regions.idx") + "\"",
         Kind::TextEditor,
         Home.Path("Program Folder/Regions.idx"),
         {}},
        {"Notepad.exe", "Notepad.exe", "", "plain.txt", Kind::TextEditor, "plain.txt", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Launcher.Launches.clear();
        TFileRun run = MakeRun();
        run.SetFileName(c.fileName);
        run.SetDirectory(c.directory);
        run.SetParameters(c.parameters);
        EXPECT_TRUE(run.Execute());
        ASSERT_EQ(Launcher.Launches.size(), 1u);
        EXPECT_EQ(Launcher.Launches[0].Kind, c.kind);
        EXPECT_EQ(Launcher.Launches[0].Path, c.path);
        EXPECT_EQ(Launcher.Launches[0].Args, c.args);
    }
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(Reports.empty());
}

TEST_F(FileRunTest, ACancelledBrowseStartsAndReportsNothing) {
    int shown = 0;
    TFileRun run = MakeRun([&](TBrowseDlg&) {
        ++shown;
        return false;
    });
    run.SetFileName("editor");
    run.SetDirectory(Home.Path("My Apps/"));
    run.SetBrowse(true);
    run.BrowseDlg().SetFileName("/usr/bin/gedit");
    EXPECT_FALSE(run.Execute());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Launcher.Launches.empty());
    EXPECT_TRUE(Reports.empty());
    EXPECT_EQ(run.BrowseDlg().FileName(), "/usr/bin/gedit");
}

TEST_F(FileRunTest, WithoutADialogBrowsingIsACancel) {
    TFileRun run = MakeRun();
    run.SetFileName(Editor);
    run.SetBrowse(true);
    EXPECT_FALSE(run.Execute());
    EXPECT_TRUE(Launcher.Launches.empty());
    EXPECT_TRUE(Reports.empty());
}

TEST_F(FileRunTest, BrowseStartsTheChosenFile) {
    std::string seenTitle, seenFolder, seenFile;
    TFileRun run = MakeRun([&](TBrowseDlg& dlg) {
        seenTitle = dlg.Title();
        seenFolder = dlg.InitialDir();
        seenFile = dlg.FileName();
        dlg.SetFileName(Editor);
        return true;
    });
    run.SetFileName("gedit");
    run.SetDirectory("/usr/bin/");
    run.SetParameters("\"/data/Norvanta.csv\"");
    run.SetBrowse(true);
    run.BrowseDlg().SetTitle("/usr/bin/gedit was not found on your system\n\r"
                             "You must specify a plain text editor for editing");
    run.BrowseDlg().SetInitialDir("/usr/bin/");
    run.BrowseDlg().SetFileName("/usr/bin/gedit");
    EXPECT_TRUE(run.Execute());

    EXPECT_EQ(seenTitle, "/usr/bin/gedit was not found on your system\n\r"
                         "You must specify a plain text editor for editing");
    EXPECT_EQ(seenFolder, "/usr/bin/");
    EXPECT_EQ(seenFile, "/usr/bin/gedit");
    EXPECT_EQ(run.BrowseDlg().FileName(), Editor);
    ASSERT_EQ(Launcher.Launches.size(), 1u);
    EXPECT_EQ(Launcher.Launches[0].Kind, Kind::Program);
    EXPECT_EQ(Launcher.Launches[0].Path, Editor);
    EXPECT_EQ(Launcher.Launches[0].Args, Args{"/data/Norvanta.csv"});
}

TEST_F(FileRunTest, AFailedLaunchIsReportedAndExecuteReturns) {
    Launcher.Result = TLaunchResult::Failure(EACCES);
    TFileRun run = MakeRun();
    run.SetFileName(Editor);
    EXPECT_FALSE(run.Execute());
    EXPECT_EQ(Reports, std::vector<std::string>{SysErrorMessage(EACCES)});
}

TEST_F(FileRunTest, WithoutAReporterAFailureIsSilent) {
    Launcher.Result = TLaunchResult::Failure(ENOENT);
    TFileRun run(Launcher);
    run.SetFileName(Editor);
    EXPECT_FALSE(run.Execute());
}

// With the real launcher: an editor path that names nothing is reported, not started.
TEST_F(FileRunTest, AMissingEditorIsReportedByTheSystemLauncher) {
    TSystemLauncher launcher;
    std::vector<std::string> reports;
    TFileRun run(launcher, {}, [&](const std::string& message) { reports.push_back(message); });
    run.SetFileName("no-such-editor");
    run.SetDirectory(Home.Path("My Apps/"));
    run.SetParameters("\"" + Document + "\"");
    EXPECT_FALSE(run.Execute());
    EXPECT_EQ(reports, std::vector<std::string>{SysErrorMessage(ENOENT)});
}

// With the real launcher: the quoted path with blanks arrives as one argument, in the folder.
TEST_F(FileRunTest, TheSystemLauncherStartsTheEditorWithTheQuotedPath) {
    std::string dump = Home.Path("dump");
    ::setenv("ARGDUMP_OUT", dump.c_str(), 1);
    fs::path argdump = ARGDUMP_PATH;
    TSystemLauncher launcher;
    TFileRun run(launcher);
    run.SetFileName(argdump.filename().string());
    run.SetDirectory(argdump.parent_path().string() + "/");
    run.SetParameters("\"" + Home.Path("Program Folder/Norvanta.csv") + "\"");
    EXPECT_TRUE(run.Execute());
    for (int i = 0; i < 500 && !fs::exists(dump); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::unsetenv("ARGDUMP_OUT");
    std::string expected = argdump.parent_path().string() + "/" + '\0' +
                           Home.Path("Program Folder/Norvanta.csv") + '\0';
    // getcwd gives the folder without its trailing separator.
    expected.erase(argdump.parent_path().string().size(), 1);
    EXPECT_EQ(TempHome::Read(dump), expected);
}
