#include "app/SourceActions.h"

#include "TempHome.h"
#include "data/Errors.h"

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

const std::string EditorTitleTail = std::string(" was not found on your system") + "\n\r" +
                                    "You must specify a plain text editor for editing";

// A program folder no shell could take literally: blanks, a command separator, a command
// substitution and both kinds of quotes.
const std::string HostileFolderName = "Program Folder; $(touch pwned) \"q\" 'a'";

// The open-file dialog as the window would show it: records each showing, then either chooses
// Choice or, when Choice is empty, is cancelled.
struct TBrowseRecorder {
    struct TShown {
        std::string Title, FileName, InitialDir;
    };
    std::vector<TShown> Shown;
    std::string Choice;

    TBrowseDlg::TShowFunction Function() {
        return [this](TBrowseDlg& dlg) {
            Shown.push_back({dlg.Title(), dlg.FileName(), dlg.InitialDir()});
            if (Choice.empty())
                return false;
            dlg.SetFileName(Choice);
            return true;
        };
    }
};

// The selection list as the window would show it: records the prompt and the items, then accepts
// the item at Accept or, when Accept is negative, is closed with its close button.
struct TListRecorder {
    std::vector<std::pair<std::string, TStrings>> Shown;
    int Accept = -1;

    bool operator()(const std::string& prompt, const TStrings& items, std::string& selected) {
        Shown.push_back({prompt, items});
        if (Accept < 0) {
            selected.clear();
            return false;
        }
        selected = items.at(static_cast<size_t>(Accept));
        return true;
    }
};

class SourceActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramFolder = Home.Path(HostileFolderName) + "/";
        fs::create_directories(ProgramFolder);
        SearchRoot = Home.Path("search root");
        fs::create_directories(SearchRoot);
    }

    TSourceActionContext Context() {
        TSourceActionContext context;
        context.ProgramFolder = ProgramFolder;
        context.Launcher = &Launcher;
        context.ShowBrowseDlg = Browse.Function();
        context.ReportError = [this](const std::string& message) { Reports.push_back(message); };
        context.SelectFromList = [this](const std::string& prompt, const TStrings& items,
                                        std::string& selected) {
            return List(prompt, items, selected);
        };
        context.EditorSearchRoot = SearchRoot;
        return context;
    }

    // An executable file below the home folder.
    std::string Program(const std::string& relative) {
        std::string path = Home.Write(relative, "#!/bin/sh\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }

    TempHome Home;
    TRecordingLauncher Launcher;
    TBrowseRecorder Browse;
    TListRecorder List;
    std::vector<std::string> Reports;
    std::string ProgramFolder;
    std::string SearchRoot;
};

// The one launch of an editor started as a program, with the source file as its one argument.
void ExpectEditorStarted(const TRecordingLauncher& launcher, const std::string& editor,
                         const std::string& programFolder) {
    ASSERT_EQ(launcher.Launches.size(), 1u);
    const auto& launch = launcher.Launches[0];
    EXPECT_EQ(launch.Kind, Kind::Program);
    EXPECT_EQ(launch.Path, editor);
    EXPECT_EQ(launch.Args, Args{programFolder + "Norvanta.csv"});
    EXPECT_EQ(launch.WorkingDir, editor.substr(0, editor.rfind('/') + 1));
}

} // namespace

TEST(QuoteParameterTest, SplitsBackIntoExactlyTheArgument) {
    const std::vector<std::string> arguments = {
        "/home/u/Program Folder/Norvanta.csv",
        "",
        "a\"b",
        "\"",
        "ends in a backslash\\",
        "two\\\\",
        "backslash before quote\\\"x",
        "\\\\\"\\",
        "tab\tand  blanks",
        "; $(touch x) `y` 'z' &|<>",
    };
    for (const std::string& argument : arguments) {
        SCOPED_TRACE(argument);
        EXPECT_EQ(SplitCommandLine(QuoteParameter(argument)), Args{argument});
    }
    // A plain path is quoted exactly as the original did it.
    EXPECT_EQ(QuoteParameter("/x y/Regions.idx"), "\"/x y/Regions.idx\"");
    EXPECT_EQ(QuoteParameter("/a\\b/c"), "\"/a\\b/c\"");
}

TEST_F(SourceActionsTest, IndexOpensTheRegionIndexInTheTextEditor) {
    ActionIndex(Context());
    ASSERT_EQ(Launcher.Launches.size(), 1u);
    EXPECT_EQ(Launcher.Launches[0].Kind, Kind::TextEditor);
    EXPECT_EQ(Launcher.Launches[0].Path, ProgramFolder + "Regions.idx");
    EXPECT_TRUE(Reports.empty());
    EXPECT_TRUE(Browse.Shown.empty());

    Launcher.Result = TLaunchResult::Failure(ENOENT);
    ActionIndex(Context());
    EXPECT_EQ(Reports, Args{SysErrorMessage(ENOENT)});
}

TEST_F(SourceActionsTest, HelpOpensThePageAndReportsNoFailure) {
    ActionHelp(Context());
    ASSERT_EQ(Launcher.Launches.size(), 1u);
    EXPECT_EQ(Launcher.Launches[0].Kind, Kind::Document);
    EXPECT_EQ(Launcher.Launches[0].Path, ProgramFolder + "index.htm");

    Launcher.Result = TLaunchResult::Failure(ENOENT);
    EXPECT_NO_THROW(ActionHelp(Context()));
    EXPECT_EQ(Launcher.Launches.size(), 2u);
    EXPECT_TRUE(Reports.empty());
}

TEST_F(SourceActionsTest, EditStartsAnExistingEditorWithoutSearching) {
    const std::string editor = Program("My Apps/ed");
    // The same name under the search root must not be found or offered.
    Program("search root/ed");
    Program("search root/x/ed");

    EXPECT_EQ(ActionEdit(Context(), editor), editor);
    ExpectEditorStarted(Launcher, editor, ProgramFolder);
    EXPECT_TRUE(Browse.Shown.empty());
    EXPECT_TRUE(List.Shown.empty());
    EXPECT_TRUE(Reports.empty());
}

TEST_F(SourceActionsTest, EditTakesTheOnlyFileOfThatNameUnderTheSearchRoot) {
    const std::string found = Program("search root/a/b/ed");
    Program("search root/a/ed.exe");
    Program("search root/.hidden/ed");
    fs::create_directories(SearchRoot + "/c/ed"); // a folder of that name is no hit

    EXPECT_EQ(ActionEdit(Context(), Home.Path("gone/ed")), found);
    ExpectEditorStarted(Launcher, found, ProgramFolder);
    EXPECT_TRUE(Browse.Shown.empty());
    EXPECT_TRUE(List.Shown.empty());
}

TEST_F(SourceActionsTest, EditOffersSeveralFilesOfThatNameInSearchOrder) {
    const std::string inSub = Program("search root/b/ed");
    const std::string inRoot = Program("search root/ed");
    const std::string inOther = Program("search root/a/ed");
    const TStrings hits = {inRoot, inOther, inSub};
    const std::string old = Home.Path("gone/ed");

    List.Accept = 2;
    EXPECT_EQ(ActionEdit(Context(), old), inSub);
    ASSERT_EQ(List.Shown.size(), 1u);
    EXPECT_EQ(List.Shown[0].first, "Please select the Editor program you want to use...");
    EXPECT_EQ(List.Shown[0].second, hits);
    ExpectEditorStarted(Launcher, inSub, ProgramFolder);
    EXPECT_TRUE(Browse.Shown.empty());

    // Closing the list keeps the old path, which names nothing: the start fails and is reported,
    // and no open-file dialog is shown.
    Launcher.Launches.clear();
    List.Accept = -1;
    Launcher.Result = TLaunchResult::Failure(ENOENT);
    EXPECT_EQ(ActionEdit(Context(), old), old);
    EXPECT_EQ(List.Shown.size(), 2u);
    EXPECT_TRUE(Browse.Shown.empty());
    ASSERT_EQ(Launcher.Launches.size(), 1u);
    EXPECT_EQ(Launcher.Launches[0].Path, old);
    EXPECT_EQ(Reports, Args{SysErrorMessage(ENOENT)});
}

// The search that the window runs off its thread finds what the action's own search finds, in
// the same order, and gives nothing back once it is told to stop.
TEST_F(SourceActionsTest, TheEditorSearchKeepsItsHitsAndOrderAndStops) {
    const TStrings hits = {Program("search root/ed"), Program("search root/a/ed"),
                           Program("search root/a/deeper/ed"), Program("search root/b/ed")};
    Program("search root/a/other");
    std::atomic<bool> cancel{false};
    EXPECT_EQ(FindEditorFiles(SearchRoot, "ed", cancel), std::optional<TStrings>(hits));
    EXPECT_EQ(FindEditorFiles(SearchRoot + "/nowhere", "ed", cancel),
              std::optional<TStrings>(TStrings{}));
    cancel = true;
    EXPECT_EQ(FindEditorFiles(SearchRoot, "ed", cancel), std::nullopt);
}

// The window's search hook stands in for the action's own search; a stopped search ends the
// action with nothing started and the old path kept.
TEST_F(SourceActionsTest, EditThroughTheWindowsSearchAndItsStop) {
    const std::string found = Program("search root/x/ed");
    const std::string old = Home.Path("gone/ed");
    std::vector<std::pair<std::string, std::string>> searches;
    std::optional<TStrings> answer = TStrings{found};
    TSourceActionContext context = Context();
    context.SearchEditor = [&](const std::string& root, const std::string& name) {
        searches.emplace_back(root, name);
        return answer;
    };

    EXPECT_EQ(ActionEdit(context, old), found);
    ExpectEditorStarted(Launcher, found, ProgramFolder);
    EXPECT_EQ(searches, (std::vector<std::pair<std::string, std::string>>{{SearchRoot, "ed"}}));

    Launcher.Launches.clear();
    answer = std::nullopt;
    EXPECT_EQ(ActionEdit(context, old), old);
    EXPECT_TRUE(Launcher.Launches.empty());
    EXPECT_TRUE(Browse.Shown.empty());
    EXPECT_TRUE(List.Shown.empty());
    EXPECT_TRUE(Reports.empty());

    // An editor that exists is started without any search.
    EXPECT_EQ(ActionEdit(context, found), found);
    EXPECT_EQ(searches.size(), 2u);
}

TEST_F(SourceActionsTest, EditAsksForTheEditorWhenNoneIsFound) {
    const std::string old = Home.Path("Old Editors/ed");
    fs::create_directories(Home.Path("Old Editors"));
    const std::string chosen = Program("Chosen/my editor");

    // Cancelled: nothing starts, nothing is reported, the path stays.
    EXPECT_EQ(ActionEdit(Context(), old), old);
    ASSERT_EQ(Browse.Shown.size(), 1u);
    EXPECT_EQ(Browse.Shown[0].Title, old + EditorTitleTail);
    EXPECT_EQ(Browse.Shown[0].FileName, old);
    EXPECT_EQ(Browse.Shown[0].InitialDir, Home.Path("Old Editors/"));
    EXPECT_TRUE(Launcher.Launches.empty());
    EXPECT_TRUE(Reports.empty());
    EXPECT_TRUE(List.Shown.empty());

    // Chosen: that file starts, in its own folder, and becomes the editor path.
    Browse.Choice = chosen;
    EXPECT_EQ(ActionEdit(Context(), old), chosen);
    ExpectEditorStarted(Launcher, chosen, ProgramFolder);

    // A failed start of the chosen file is reported, and the choice is kept all the same.
    Launcher.Result = TLaunchResult::Failure(EACCES);
    EXPECT_EQ(ActionEdit(Context(), old), chosen);
    EXPECT_EQ(Reports, Args{SysErrorMessage(EACCES)});
}

TEST_F(SourceActionsTest, EditWithAnEmptyEditorPathAsksWithTheBareTitle) {
    Program("search root/x/anything");
    EXPECT_EQ(ActionEdit(Context(), ""), "");
    ASSERT_EQ(Browse.Shown.size(), 1u);
    EXPECT_EQ(Browse.Shown[0].Title, EditorTitleTail);
    EXPECT_EQ(Browse.Shown[0].FileName, "");
    EXPECT_EQ(Browse.Shown[0].InitialDir, "");
    EXPECT_TRUE(List.Shown.empty());
    EXPECT_TRUE(Launcher.Launches.empty());

    const std::string chosen = Program("Chosen/ed");
    Browse.Choice = chosen;
    EXPECT_EQ(ActionEdit(Context(), ""), chosen);
    ExpectEditorStarted(Launcher, chosen, ProgramFolder);
}

TEST_F(SourceActionsTest, EditTreatsAFolderAtTheEditorPathAsMissing) {
    fs::create_directories(Home.Path("Apps/ed"));
    const std::string found = Program("search root/ed");
    EXPECT_EQ(ActionEdit(Context(), Home.Path("Apps/ed")), found);
    ExpectEditorStarted(Launcher, found, ProgramFolder);
}

// Program text is Windows-1252; the file system and the open-file dialog see UTF-8.
TEST_F(SourceActionsTest, EditConvertsBetweenProgramTextAndFileNames) {
    const std::string home = Home.Root().string() + "/";
    Program("\xC3\x89"
            "diteurs/\xC3\xA9"
            "d"); // "Éditeurs/éd" on disk
    const std::string ansiEditor = home + "\xC9"
                                          "diteurs/\xE9"
                                          "d";
    fs::create_directories(home + "Donn\xC3\xA9"
                                  "es");
    TSourceActionContext context = Context();
    context.ProgramFolder = home + "Donn\xE9"
                                   "es/";

    EXPECT_EQ(ActionEdit(context, ansiEditor), ansiEditor);
    ExpectEditorStarted(Launcher,
                        home + "\xC3\x89"
                               "diteurs/\xC3\xA9"
                               "d",
                        home + "Donn\xC3\xA9"
                               "es/");

    // Found by the search: the hit comes back as program text.
    Launcher.Launches.clear();
    Program("search root/\xC3\xA9"
            "d");
    EXPECT_EQ(ActionEdit(context, home + "gone/\xE9"
                                         "d"),
              SearchRoot + "/\xE9"
                           "d");

    // Asked for: the dialog shows UTF-8 and its choice comes back as program text.
    Browse.Choice = home + "\xC3\xA9"
                           "x";
    EXPECT_EQ(ActionEdit(context, home + "gone/\xFC"), home + "\xE9"
                                                              "x");
    EXPECT_EQ(Browse.Shown.back().Title, home + "gone/\xC3\xBC" + EditorTitleTail);
    EXPECT_EQ(Browse.Shown.back().FileName, home + "gone/\xC3\xBC");
}

TEST_F(SourceActionsTest, UndoRestoresTheInstallationCopiesExactly) {
    const std::string source = std::string("Z\xFCrich,47.4,\xB0\r\n") + '\0' + "tail";
    const std::string index = "[+All]\r\nNumber=0\r\n";
    Home.Write(HostileFolderName + "/bak/Norvanta.csv", source);
    Home.Write(HostileFolderName + "/bak/Regions.idx", index);
    Home.Write(HostileFolderName + "/Norvanta.csv", "edited, and much longer than before\n");
    Home.Write(HostileFolderName + "/Regions.idx", "edited");

    EXPECT_EQ(ActionUndo(ProgramFolder), "Installation defaults restored...");
    EXPECT_EQ(TempHome::Read(ProgramFolder + "Norvanta.csv"), source);
    EXPECT_EQ(TempHome::Read(ProgramFolder + "Regions.idx"), index);
    EXPECT_EQ(TempHome::Read(ProgramFolder + "bak/Norvanta.csv"), source);

    // A working copy that was deleted is put back too.
    fs::remove(ProgramFolder + "Regions.idx");
    EXPECT_EQ(ActionUndo(ProgramFolder), "Installation defaults restored...");
    EXPECT_EQ(TempHome::Read(ProgramFolder + "Regions.idx"), index);
}

TEST_F(SourceActionsTest, UndoWithoutInstallationCopiesLeavesTheSourcesAlone) {
    Home.Write(HostileFolderName + "/Norvanta.csv", "mine");
    Home.Write(HostileFolderName + "/Regions.idx", "my index");

    EXPECT_EQ(ActionUndo(ProgramFolder), "Installation defaults restored...");
    EXPECT_EQ(TempHome::Read(ProgramFolder + "Norvanta.csv"), "mine");
    EXPECT_EQ(TempHome::Read(ProgramFolder + "Regions.idx"), "my index");

    // Only one copy there: that one is restored, the other file stays.
    Home.Write(HostileFolderName + "/bak/Regions.idx", "installed index");
    EXPECT_EQ(ActionUndo(ProgramFolder), "Installation defaults restored...");
    EXPECT_EQ(TempHome::Read(ProgramFolder + "Norvanta.csv"), "mine");
    EXPECT_EQ(TempHome::Read(ProgramFolder + "Regions.idx"), "installed index");

    // A program folder that is not there at all.
    EXPECT_EQ(ActionUndo(Home.Path("nowhere") + "/"), "Installation defaults restored...");
    EXPECT_FALSE(fs::exists(Home.Path("nowhere")));
}

// The real launcher with a real program standing in for the editor: it writes its working folder
// and arguments to $ARGDUMP_OUT.
class SourceActionsLaunchTest : public SourceActionsTest {
protected:
    void SetUp() override {
        SourceActionsTest::SetUp();
        ::setenv("ARGDUMP_OUT", Dump.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("ARGDUMP_OUT"); }

    Args WaitForDump() {
        for (int i = 0; i < 500 && !fs::exists(Dump); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string bytes = TempHome::Read(Dump);
        Args parts;
        size_t start = 0;
        for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            parts.push_back(bytes.substr(start, end - start));
        return parts;
    }

    std::string Dump = Home.Path("dump");
    TSystemLauncher System;
};

TEST_F(SourceActionsLaunchTest, TheEditorGetsTheSourcePathAsOneLiteralArgument) {
    const std::string editorFolder = Home.Path("Editor Folder $(touch pwned2); x");
    const std::string editor = editorFolder + "/arg dump;$(touch pwned3)\"'";
    fs::create_directories(editorFolder);
    fs::copy_file(ARGDUMP_PATH, editor);
    TSourceActionContext context = Context();
    context.Launcher = &System;

    EXPECT_EQ(ActionEdit(context, editor), editor);
    EXPECT_TRUE(Reports.empty());
    EXPECT_EQ(WaitForDump(), (Args{editorFolder, ProgramFolder + "Norvanta.csv"}));
    for (const std::string& folder : {editorFolder, ProgramFolder, Home.Root().string()})
        for (const char* name : {"pwned", "pwned2", "pwned3"})
            EXPECT_FALSE(fs::exists(folder + "/" + name)) << folder << "/" << name;
}

// The old editor's folder is gone with it; the chosen editor must still start.
TEST_F(SourceActionsLaunchTest, AChosenEditorStartsInItsOwnFolder) {
    const std::string chosenFolder = Home.Path("Chosen Editors");
    fs::create_directories(chosenFolder);
    fs::copy_file(ARGDUMP_PATH, chosenFolder + "/argdump");
    TSourceActionContext context = Context();
    context.Launcher = &System;
    Browse.Choice = chosenFolder + "/argdump";

    EXPECT_EQ(ActionEdit(context, Home.Path("Uninstalled/ed")), Browse.Choice);
    EXPECT_TRUE(Reports.empty());
    EXPECT_EQ(WaitForDump(), (Args{chosenFolder, ProgramFolder + "Norvanta.csv"}));
}
