#include "actions/SourceActions.h"
#include "platform/StagedFile.h"

#include "FolderSnapshot.h"
#include "TempHome.h"
#include "base/Errors.h"
#include "platform/SystemLauncher.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
        context.Environment = [this](const std::string& name) -> std::optional<std::string> {
            const auto it = Variables.find(name);
            return it == Variables.end() ? std::nullopt : std::optional(it->second);
        };
        context.ShowStatus = [this](const std::string& text) { Statuses.push_back(text); };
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
    // The environment the action sees (none of the test runner's), and its status lines.
    std::map<std::string, std::string> Variables;
    std::vector<std::string> Statuses;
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
    // A plain path only gains a quote on each side, so the command line an editor receives reads as
    // a user would type it.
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

    // A failure gives the system's reason, then what the user can do.
    Launcher.Result = TLaunchResult::Failure(ENOENT);
    ActionIndex(Context());
    EXPECT_EQ(Reports,
              Args{SysErrorMessage(ENOENT) + ".\nNo text editor could open " + ProgramFolder +
                   "Regions.idx. Choose a default application for plain text files in "
                   "the desktop's settings, or open the file yourself."});
}

TEST_F(SourceActionsTest, HelpOpensThePageAndSaysWhatToDoWhenNothingCanShowIt) {
    ActionHelp(Context());
    ASSERT_EQ(Launcher.Launches.size(), 1u);
    EXPECT_EQ(Launcher.Launches[0].Kind, Kind::Document);
    EXPECT_EQ(Launcher.Launches[0].Path, ProgramFolder + "index.htm");
    EXPECT_TRUE(Reports.empty());

    Launcher.Result = {ENOENT, ""};
    EXPECT_NO_THROW(ActionHelp(Context()));
    EXPECT_EQ(Launcher.Launches.size(), 2u);
    EXPECT_EQ(Reports, Args{SysErrorMessage(ENOENT) + ".\nNo program could show the help page " +
                            ProgramFolder +
                            "index.htm. Set a default web browser in the desktop's settings, or "
                            "open the page in a browser yourself."});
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
    // The report names the program that did not start, under the system's message.
    EXPECT_EQ(Reports, Args{SysErrorMessage(ENOENT) + ".\n" + old});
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

// The window runs the search itself and hands its hits in: they stand in for the action's own
// search, and an editor that is there needs none.
TEST_F(SourceActionsTest, EditWithTheWindowsSearchHits) {
    const std::string found = Program("search root/x/ed");
    Program("search root/y/ed"); // not searched: the hits given are taken
    const std::string old = Home.Path("gone/ed");
    EXPECT_TRUE(EditorMissing(old));
    EXPECT_FALSE(EditorMissing(found));

    EXPECT_EQ(ActionEdit(Context(), old, TStrings{found}), found);
    ExpectEditorStarted(Launcher, found, ProgramFolder);
    EXPECT_TRUE(List.Shown.empty());

    // An editor that exists is started, whatever hits are given.
    Launcher.Launches.clear();
    EXPECT_EQ(ActionEdit(Context(), found, TStrings{old}), found);
    ExpectEditorStarted(Launcher, found, ProgramFolder);
    EXPECT_TRUE(Browse.Shown.empty());
    EXPECT_TRUE(Reports.empty());
}

// Only programs are editors: a data file with an editor's name (a packaging override, say) is
// neither found by the search nor started when it was remembered.
TEST_F(SourceActionsTest, EditTakesOnlyProgramsForTheEditor) {
    const std::string program = Program("search root/bin/ed");
    const std::string data = Home.Write("search root/share/overrides/ed", "not a program\n");
    std::atomic<bool> cancel{false};
    EXPECT_EQ(FindEditorFiles(SearchRoot, "ed", cancel), std::optional<TStrings>({program}));

    EXPECT_TRUE(EditorMissing(data));
    EXPECT_EQ(ActionEdit(Context(), data), program);
    ExpectEditorStarted(Launcher, program, ProgramFolder);
    EXPECT_TRUE(List.Shown.empty());
}

// Only a file the system can start is an editor: an ELF program or a "#!" script, with the
// execute bit. A data file with the execute bit, as files on a USB stick often have, is none: it
// is neither found, nor kept, nor taken from the open-file dialog.
TEST_F(SourceActionsTest, EditTakesOnlyFilesTheSystemCanRun) {
    struct TCase {
        const char* Name;
        std::string Bytes;
        mode_t Mode;
        bool Program;
    };
    const TCase cases[] = {
        {"elf", std::string("\177ELF\2\1\1", 7), 0755, true},
        {"script", "#!/bin/sh\necho\n", 0755, true},
        {"data with the execute bit", "localhost\n", 0755, false},
        {"script without the execute bit", "#!/bin/sh\n", 0644, false},
        {"empty with the execute bit", "", 0755, false},
        {"half a script mark", "#", 0755, false},
        {"half an elf mark", "\177EL", 0755, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Home.Write(std::string("kinds/") + c.Name, c.Bytes);
        ::chmod(path.c_str(), c.Mode);
        EXPECT_EQ(IsProgramFile(path), c.Program);
        EXPECT_EQ(EditorMissing(path), !c.Program);
    }
    EXPECT_FALSE(IsProgramFile(Home.Path("kinds")));
    EXPECT_FALSE(IsProgramFile(Home.Path("kinds/none")));

    const std::string program = Program("search root/bin/ed");
    const std::string data = Home.Write("search root/etc/ed", "localhost\n");
    ::chmod(data.c_str(), 0755);
    std::atomic<bool> cancel{false};
    EXPECT_EQ(FindEditorFiles(SearchRoot, "ed", cancel), std::optional<TStrings>({program}));

    Browse.Choice = data;
    const std::string old = Home.Path("gone/editor");
    EXPECT_EQ(ActionEdit(Context(), old), old);
    EXPECT_TRUE(Launcher.Launches.empty());
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0].rfind(data + " is not a program.", 0), 0u) << Reports[0];
}

// A remembered editor that does not start makes way for the user's and the desktop's editors,
// and with none of them the user is asked again, told why; nothing fails for good.
TEST_F(SourceActionsTest, ARememberedEditorThatDoesNotStartMakesWayAndAsksAgain) {
    const std::string editor = Program("apps/ed");
    const std::string vim = Program("bin/vim");
    Launcher.Answer = [&](const TRecordingLauncher::TLaunch& launch) {
        return launch.Path == editor ? TLaunchResult::Failure(ENOEXEC) : TLaunchResult::Success();
    };
    Variables = {{"EDITOR", "vim"}, {"PATH", Home.Path("bin")}};
    const std::string reason = SysErrorMessage(ENOEXEC) + ".";

    EXPECT_EQ(ActionEdit(Context(), editor), editor);
    ASSERT_EQ(Launcher.Launches.size(), 2u);
    EXPECT_EQ(Launcher.Launches[0].Path, editor);
    EXPECT_EQ(Launcher.Launches[1].Kind, Kind::Terminal);
    EXPECT_EQ(Launcher.Launches[1].Path, vim);
    EXPECT_EQ(Statuses,
              (Args{editor + ": " + reason, "Opened Norvanta.csv in vim (from $EDITOR)..."}));
    EXPECT_TRUE(Reports.empty());
    EXPECT_TRUE(Browse.Shown.empty());

    // No other editor: the open-file dialog asks, and the file chosen is the new editor.
    Launcher.Launches.clear();
    Statuses.clear();
    Variables.clear();
    const std::string chosen = Program("Chosen/my editor");
    Browse.Choice = chosen;
    EXPECT_EQ(ActionEdit(Context(), editor), chosen);
    ASSERT_EQ(Browse.Shown.size(), 1u);
    EXPECT_EQ(Browse.Shown[0].Title, editor + " did not start: " + reason + "\n\r" +
                                         "You must specify a plain text editor for editing");
    ASSERT_EQ(Launcher.Launches.size(), 2u);
    EXPECT_EQ(Launcher.Launches[1].Path, chosen);
    EXPECT_EQ(Statuses.back(), editor + ": " + reason);
    EXPECT_TRUE(Reports.empty());
}

// With the editor gone, the user's own command and then the desktop's text editor come before
// the search: a file of the editor's name is neither looked for nor offered, and the editor path
// stays, since neither was chosen here.
TEST_F(SourceActionsTest, EditTriesTheUsersAndTheDesktopsEditorsBeforeSearching) {
    Program("search root/ed");
    Program("search root/x/ed");
    const std::string vim = Program("bin/vim");
    Variables = {{"EDITOR", "vim -f"}, {"PATH", Home.Path("bin")}};
    Launcher.EditorName = "Text Editor";
    const std::string old = Home.Path("gone/ed");
    const std::string source = ProgramFolder + "Norvanta.csv";

    EXPECT_EQ(ActionEdit(Context(), old), old);
    ASSERT_EQ(Launcher.Launches.size(), 1u);
    EXPECT_EQ(Launcher.Launches[0].Kind, Kind::Terminal);
    EXPECT_EQ(Launcher.Launches[0].Path, vim);
    EXPECT_EQ(Launcher.Launches[0].Args, (Args{"-f", source}));
    EXPECT_EQ(Statuses, Args{"Opened Norvanta.csv in vim (from $EDITOR)..."});

    Launcher.Launches.clear();
    Variables.clear();
    EXPECT_EQ(ActionEdit(Context(), old), old);
    ASSERT_EQ(Launcher.Launches.size(), 1u);
    EXPECT_EQ(Launcher.Launches[0].Kind, Kind::TextEditor);
    EXPECT_EQ(Launcher.Launches[0].Path, source);
    EXPECT_TRUE(List.Shown.empty());
    EXPECT_TRUE(Browse.Shown.empty());
    EXPECT_TRUE(Reports.empty());

    // An editor that is there is started as it is, whatever the environment says.
    Launcher.Launches.clear();
    Variables = {{"EDITOR", "vim"}, {"PATH", Home.Path("bin")}};
    const std::string editor = Program("My Apps/ed");
    EXPECT_EQ(ActionEdit(Context(), editor), editor);
    ExpectEditorStarted(Launcher, editor, ProgramFolder);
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

    // A chosen file that is no program is refused: nothing is opened, the old path stays.
    Launcher.Launches.clear();
    const std::string document = Home.Write("Chosen/notes.txt", "not a program\n");
    Browse.Choice = document;
    EXPECT_EQ(ActionEdit(Context(), old), old);
    EXPECT_TRUE(Launcher.Launches.empty());
    EXPECT_EQ(Reports, Args{document +
                            " is not a program.\nChoose the text editor's program file, as in "
                            "/usr/bin, to edit " +
                            ProgramFolder + "Norvanta.csv."});
    Reports.clear();
    Browse.Choice = chosen;

    // A failed start of the chosen file is reported, and the choice is kept all the same.
    Launcher.Result = TLaunchResult::Failure(EACCES);
    EXPECT_EQ(ActionEdit(Context(), old), chosen);
    EXPECT_EQ(Reports, Args{SysErrorMessage(EACCES) + ".\n" + chosen});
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

// Paths are the system's bytes all the way: a folder named in Russian or holding a byte that is no
// UTF-8 reaches the launcher and the open-file dialog, and comes back, exactly as it is.
TEST_F(SourceActionsTest, EditKeepsPathsAsTheSystemsBytes) {
    const std::string home = Home.Root().string() + "/";
    const std::string editor = Program("Редакторы/\xFF\xFE"
                                       "ed");
    fs::create_directories(home + "Данные");
    TSourceActionContext context = Context();
    context.ProgramFolder = home + "Данные/";

    EXPECT_EQ(ActionEdit(context, editor), editor);
    ExpectEditorStarted(Launcher, editor, home + "Данные/");

    // Found by the search: the hit is the path as the folder listing gave it.
    Launcher.Launches.clear();
    const std::string found = Program("search root/日本/ed\xE9");
    EXPECT_EQ(ActionEdit(context, home + "gone/ed\xE9"), found);
    ExpectEditorStarted(Launcher, found, home + "Данные/");

    // Asked for: the dialog gets the path as it is and its choice comes back unchanged.
    Browse.Choice = Program("Ελληνικά/ed");
    EXPECT_EQ(ActionEdit(context, home + "gone/Ωmega"), home + "Ελληνικά/ed");
    EXPECT_EQ(Browse.Shown.back().Title, home + "gone/Ωmega" + EditorTitleTail);
    EXPECT_EQ(Browse.Shown.back().FileName, home + "gone/Ωmega");
    EXPECT_EQ(Browse.Shown.back().InitialDir, home + "gone/");
}

TEST_F(SourceActionsTest, UndoRestoresTheInstallationCopiesExactly) {
    const std::string source = std::string("Z\xFCrich,47.4,\xB0\r\n") + '\0' + "tail";
    const std::string index = "[+All]\r\nNumber=0\r\n";
    Home.Write(HostileFolderName + "/bak/Norvanta.csv", source);
    Home.Write(HostileFolderName + "/bak/Regions.idx", index);
    Home.Write(HostileFolderName + "/Norvanta.csv", "edited, and much longer than before\n");
    Home.Write(HostileFolderName + "/Regions.idx", "edited");

    EXPECT_EQ(ActionUndo(ProgramFolder), "Installation defaults restored; your files are kept as "
                                         "Norvanta.csv.undone and Regions.idx.undone...");
    EXPECT_EQ(TempHome::Read(ProgramFolder + "Norvanta.csv"), source);
    EXPECT_EQ(TempHome::Read(ProgramFolder + "Regions.idx"), index);
    EXPECT_EQ(TempHome::Read(ProgramFolder + "bak/Norvanta.csv"), source);

    // A working copy that was deleted is put back too.
    fs::remove(ProgramFolder + "Regions.idx");
    EXPECT_EQ(ActionUndo(ProgramFolder), "Installation defaults restored...");
    EXPECT_EQ(TempHome::Read(ProgramFolder + "Regions.idx"), index);
}

// Undo keeps what it replaces: each edited working copy, byte for byte, as NAME.undone; a copy
// equal to the installation's is not kept, so a second Undo keeps the first one's edits.
TEST_F(SourceActionsTest, UndoKeepsTheReplacedFiles) {
    struct TCase {
        const char* Name;
        std::optional<std::string> Source, Index; // the working copies; nothing: missing
        std::string Status;
        std::optional<std::string> KeptSource, KeptIndex;
    };
    const std::string installedSource = "installed\r\n";
    const std::string installedIndex = "[+All]\r\n";
    const std::string editedSource = std::string("Z\xFCrich\r\n") + '\0' + "edited";
    const std::string editedIndex = "[+All]\r\nMine=1\r\n";
    const std::string restored = "Installation defaults restored";
    const std::vector<TCase> cases = {
        {"both edited", editedSource, editedIndex,
         restored + "; your files are kept as Norvanta.csv.undone and Regions.idx.undone...",
         editedSource, editedIndex},
        {"source edited",
         editedSource,
         installedIndex,
         restored + "; your files are kept as Norvanta.csv.undone...",
         editedSource,
         {}},
        {"index edited",
         installedSource,
         editedIndex,
         restored + "; your files are kept as Regions.idx.undone...",
         {},
         editedIndex},
        {"nothing edited", installedSource, installedIndex, restored + "...", {}, {}},
        {"source missing",
         {},
         editedIndex,
         restored + "; your files are kept as Regions.idx.undone...",
         {},
         editedIndex},
        {"source longer",
         installedSource + "x",
         installedIndex,
         restored + "; your files are kept as Norvanta.csv.undone...",
         installedSource + "x",
         {}},
        {"source shorter",
         "installed",
         installedIndex,
         restored + "; your files are kept as Norvanta.csv.undone...",
         "installed",
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(ProgramFolder);
        Home.Write(HostileFolderName + "/bak/Norvanta.csv", installedSource);
        Home.Write(HostileFolderName + "/bak/Regions.idx", installedIndex);
        if (c.Source)
            Home.Write(HostileFolderName + "/Norvanta.csv", *c.Source);
        if (c.Index)
            Home.Write(HostileFolderName + "/Regions.idx", *c.Index);

        EXPECT_EQ(ActionUndo(ProgramFolder), c.Status);
        EXPECT_EQ(TempHome::Read(ProgramFolder + "Norvanta.csv"), installedSource);
        EXPECT_EQ(TempHome::Read(ProgramFolder + "Regions.idx"), installedIndex);
        const auto kept = [&](const char* name) -> std::optional<std::string> {
            const std::string path = ProgramFolder + name;
            if (!fs::exists(path))
                return std::nullopt;
            return TempHome::Read(path);
        };
        EXPECT_EQ(kept("Norvanta.csv.undone"), c.KeptSource);
        EXPECT_EQ(kept("Regions.idx.undone"), c.KeptIndex);

        // A second Undo finds nothing to keep and leaves the kept files alone.
        EXPECT_EQ(ActionUndo(ProgramFolder), restored + "...");
        EXPECT_EQ(kept("Norvanta.csv.undone"), c.KeptSource);
        EXPECT_EQ(kept("Regions.idx.undone"), c.KeptIndex);
    }
}

// Every Undo keeps its own copy: a second Undo of edited files overwrites none that an earlier
// one kept, and the status names the copy just made.
TEST_F(SourceActionsTest, EveryUndoKeepsItsOwnCopy) {
    const std::string restored = "Installation defaults restored; your files are kept as ";
    Home.Write(HostileFolderName + "/bak/Norvanta.csv", "installed\r\n");
    Home.Write(HostileFolderName + "/bak/Regions.idx", "[+All]\r\n");
    const std::string first = std::string(72 * 1024, 'a') + '\0' + "first edit";
    const std::string second = "second edit\r\n";
    Home.Write(HostileFolderName + "/Norvanta.csv", first);
    Home.Write(HostileFolderName + "/Regions.idx", "[+All]\r\nMine=1\r\n");
    EXPECT_EQ(ActionUndo(ProgramFolder),
              restored + "Norvanta.csv.undone and Regions.idx.undone...");
    Home.Write(HostileFolderName + "/Norvanta.csv", second);
    EXPECT_EQ(ActionUndo(ProgramFolder), restored + "Norvanta.csv.undone.2...");
    EXPECT_EQ(TempHome::Read(ProgramFolder + "Norvanta.csv.undone"), first);
    EXPECT_EQ(TempHome::Read(ProgramFolder + "Norvanta.csv.undone.2"), second);
    EXPECT_EQ(TempHome::Read(ProgramFolder + "Regions.idx.undone"), "[+All]\r\nMine=1\r\n");
    EXPECT_EQ(TempHome::Read(ProgramFolder + "Norvanta.csv"), "installed\r\n");

    // Another user's working copy (a team's folder) is kept as a copy of this user's own, never
    // as a second name of their file, which a journal of this user's would not trust.
    if (::geteuid() == 0) {
        Home.Write(HostileFolderName + "/Norvanta.csv", second);
        ASSERT_EQ(::chown((ProgramFolder + "Norvanta.csv").c_str(), 65534, 65534), 0);
        EXPECT_EQ(ActionUndo(ProgramFolder), restored + "Norvanta.csv.undone.3...");
        struct stat kept {};
        ASSERT_EQ(::stat((ProgramFolder + "Norvanta.csv.undone.3").c_str(), &kept), 0);
        EXPECT_EQ(kept.st_uid, ::geteuid());
        EXPECT_EQ(kept.st_nlink, 1u);
        EXPECT_EQ(TempHome::Read(ProgramFolder + "Norvanta.csv.undone.3"), second);
    }

    // The next number is one more than the highest kept, whatever was removed in between; names
    // that only look alike do not count.
    struct TCase {
        std::vector<std::string> Kept;
        std::string Next;
    };
    const TCase cases[] = {
        {{}, "Norvanta.csv.undone"},
        {{"Norvanta.csv.undone"}, "Norvanta.csv.undone.2"},
        {{"Norvanta.csv.undone.7"}, "Norvanta.csv.undone.8"},
        {{"Norvanta.csv.undone", "Norvanta.csv.undone.3", "Norvanta.csv.undone.12"},
         "Norvanta.csv.undone.13"},
        {{"Norvanta.csv.undone.x", "Norvanta.csv.undone.02", "Norvanta.csv.undone.",
          "Regions.idx.undone.9", "Norvanta.csv.undone.99999999999"},
         "Norvanta.csv.undone"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Next);
        const std::string folder = Home.Path("numbers") + "/";
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const std::string& name : c.Kept)
            Home.Write("numbers/" + name, "kept");
        EXPECT_EQ(UndoneName(folder, "Norvanta.csv"), c.Next);
    }
}

TEST_F(SourceActionsTest, UndoWithoutBothInstallationCopiesChangesNothingAndSaysWhy) {
    Home.Write(HostileFolderName + "/Norvanta.csv", "mine");
    Home.Write(HostileFolderName + "/Regions.idx", "my index");
    auto failure = [&](const std::string& folder) {
        try {
            ActionUndo(folder);
        } catch (const EInOutError& e) {
            return ErrorReportText(e);
        }
        return std::string("restored");
    };

    // No bak/ at all: the folder on the way is missing.
    TFolderSnapshot before = SnapshotFolder(ProgramFolder);
    EXPECT_EQ(failure(ProgramFolder), "Invalid filename.\n" + ProgramFolder + "bak/Norvanta.csv");
    EXPECT_EQ(SnapshotFolder(ProgramFolder), before);

    // Only one copy there: neither file is restored, and the missing one is named.
    Home.Write(HostileFolderName + "/bak/Regions.idx", "installed index");
    before = SnapshotFolder(ProgramFolder);
    EXPECT_EQ(failure(ProgramFolder), "File not found.\n" + ProgramFolder + "bak/Norvanta.csv");
    EXPECT_EQ(SnapshotFolder(ProgramFolder), before);

    fs::remove(ProgramFolder + "bak/Regions.idx");
    Home.Write(HostileFolderName + "/bak/Norvanta.csv", "installed");
    before = SnapshotFolder(ProgramFolder);
    EXPECT_EQ(failure(ProgramFolder), "File not found.\n" + ProgramFolder + "bak/Regions.idx");
    EXPECT_EQ(SnapshotFolder(ProgramFolder), before);

    // A program folder that is not there at all.
    EXPECT_NE(failure(Home.Path("nowhere") + "/"), "restored");
    EXPECT_FALSE(fs::exists(Home.Path("nowhere")));
}

TEST_F(SourceActionsTest, AKilledUndoLeavesNoCopyBehindForGood) {
    Home.Write(HostileFolderName + "/bak/Norvanta.csv", "installed");
    Home.Write(HostileFolderName + "/bak/Regions.idx", "installed index");
    // What a killed Undo leaves: staged copies of a process that is gone.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    int status = 0;
    ::waitpid(gone, &status, 0);
    const std::string left = ".norvanta-copy-" + std::to_string(gone) + ".AbC123";
    Home.Write(HostileFolderName + "/" + left, "half a cop");
    // One left under a process number that runs again (this process's) is abandoned as well;
    // one still being written, and so locked, stays.
    const std::string reused = ".norvanta-copy-" + std::to_string(::getpid()) + ".XyZ789";
    Home.Write(HostileFolderName + "/" + reused, "half a cop");
    const norvanta::TStagedFile running(ProgramFolder + "Norvanta.csv");
    ASSERT_EQ(running.Error(), 0);

    EXPECT_EQ(ActionUndo(ProgramFolder), "Installation defaults restored...");
    EXPECT_FALSE(fs::exists(ProgramFolder + left));
    EXPECT_FALSE(fs::exists(ProgramFolder + reused));
    EXPECT_TRUE(fs::exists(running.Path()));
    EXPECT_EQ(TempHome::Read(ProgramFolder + "Norvanta.csv"), "installed");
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
