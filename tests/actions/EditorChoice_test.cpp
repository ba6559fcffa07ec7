// The editors Edit turns to when the remembered one is gone: the commands of $VISUAL and $EDITOR
// as a shell would split them, found through PATH, then the desktop's text editor.
#include "actions/EditorChoice.h"

#include "TempHome.h"

#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using namespace norvanta;
using Kind = TRecordingLauncher::TKind;
using Words = std::vector<std::string>;

namespace {

// An environment of the given variables only.
TEnvironmentLookup Variables(std::map<std::string, std::string> values) {
    // The lambda owns the map, so the lookup still works after this function has returned. A name
    // that is not in the map gives nullopt, while a variable set to "" gives an empty string, so
    // the cases can tell an unset variable from an empty one.
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

// Gives each test its own folder tree: programs in bin, one whose name holds a blank, and nano in
// a folder that SearchPath leaves out.
class EditorChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"bin/vim", "bin/code", "bin/my editor", "other/nano"}) {
            const std::string path = Home.Write(name, "#!/bin/sh\n");
            ::chmod(path.c_str(), 0755);
        }
        // Written without the chmod the others get, so a lookup that went by the file's name alone
        // would wrongly take it for a program.
        Home.Write("bin/not-a-program", "#!/bin/sh\n");
        Bin = Home.Path("bin") + "/";
        // Two empty entries, which a shell reads as the current folder, and a folder that does not
        // exist stand before bin. The search has to get past all three to find vim.
        SearchPath = "::" + Home.Path("no such folder") + ":" + Home.Path("bin");
    }

    TempHome Home;
    std::string Bin;
    std::string SearchPath;
};

} // namespace

// The result is a list in the order of trying. A variable that yields no usable command drops out
// without hiding the other: with VISUAL=nano, not on this PATH, and EDITOR=vim, only vim from
// EDITOR is left.
TEST_F(EditorChoiceTest, TakesTheCommandsOfVisualThenEditor) {
    const struct {
        const char* name;
        std::map<std::string, std::string> variables; // PATH is added
        std::vector<std::pair<std::string, Words>> commands;
    } cases[] = {
        {"neither set", {}, {}},
        {"editor only", {{"EDITOR", "vim"}}, {{"EDITOR", {Bin + "vim"}}}},
        {"visual only", {{"VISUAL", "vim"}}, {{"VISUAL", {Bin + "vim"}}}},
        {"both, visual first",
         {{"EDITOR", "vim"}, {"VISUAL", "code -w"}},
         {{"VISUAL", {Bin + "code", "-w"}}, {"EDITOR", {Bin + "vim"}}}},
        {"arguments of its own",
         {{"EDITOR", "  vim -c 'set ft=csv'  -f "}},
         {{"EDITOR", {Bin + "vim", "-c", "set ft=csv", "-f"}}}},
        {"a program name with a blank, quoted",
         {{"EDITOR", "'my editor' \"a b\" c\\ d"}},
         {{"EDITOR", {Bin + "my editor", "a b", "c d"}}}},
        {"a full path", {{"EDITOR", Bin + "vim -f"}}, {{"EDITOR", {Bin + "vim", "-f"}}}},
        {"empty values", {{"VISUAL", ""}, {"EDITOR", " \t "}}, {}},
        {"an empty program word", {{"EDITOR", "'' vim"}}, {}},
        {"not on PATH", {{"VISUAL", "nano"}, {"EDITOR", "vim"}}, {{"EDITOR", {Bin + "vim"}}}},
        {"not a program", {{"EDITOR", "not-a-program"}}, {}},
        {"a folder", {{"EDITOR", Home.Path("bin")}}, {}},
        {"a missing full path", {{"EDITOR", Bin + "gone"}}, {}},
        {"a relative path", {{"EDITOR", "bin/vim"}}, {}},
        {"only a shell could run it", {{"VISUAL", "vim; rm -rf ~"}, {"EDITOR", "vim $HOME/x"}}, {}},
        {"an open quote", {{"EDITOR", "'vim"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const, so PATH is added to a copy.
        auto variables = c.variables;
        variables["PATH"] = SearchPath;
        const std::vector<TEditorCommand> commands = EnvironmentEditors(Variables(variables));
        // Reduced to plain pairs, which can be compared with the table in one step, order
        // included.
        std::vector<std::pair<std::string, Words>> got;
        for (const auto& command : commands)
            got.emplace_back(command.Variable, command.Words);
        EXPECT_EQ(got, c.commands);
    }
}

// The PATH that counts is the one the lookup answers with. nano lies only in other, so the same
// EDITOR value is found with one PATH and dropped with the next.
TEST_F(EditorChoiceTest, LooksForTheProgramInTheEnvironmentsPath) {
    const std::map<std::string, std::string> editor = {{"EDITOR", "nano"}};
    auto withPath = editor;
    withPath["PATH"] = Home.Path("other");
    // Stops the test if there is no command, since the next line takes element 0.
    ASSERT_EQ(EnvironmentEditors(Variables(withPath)).size(), 1u);
    EXPECT_EQ(EnvironmentEditors(Variables(withPath))[0].Words, Words{Home.Path("other/nano")});
    withPath["PATH"] = SearchPath;
    EXPECT_TRUE(EnvironmentEditors(Variables(withPath)).empty());
    // Without PATH the usual system folders are searched, never the current folder.
    Home.Write("nano", "#!/bin/sh\n");
    ::chmod(Home.Path("nano").c_str(), 0755);
    // Whether the machine has a nano of its own is left open: the loop may run over no command at
    // all or over one from a system folder. Only the copy in the home folder must not turn up.
    for (const auto& command : EnvironmentEditors(Variables(editor)))
        EXPECT_NE(command.Words.front(), Home.Path("nano"));
}

// StartOtherEditor goes through the commands of the variables, then the desktop's editor, and
// stops at the first that starts. Each case checks both what it reports and every launch it tried
// on the way.
TEST_F(EditorChoiceTest, OpensTheFileInTheFirstEditorThatStarts) {
    // The folder's name holds a blank, so the path must reach the editor as one word. The status
    // shows just the last part, Norvanta.csv.
    const std::string file = Home.Path("My Folder/Norvanta.csv");
    // The message ends in a full stop and the status in three dots. The expected texts have three
    // dots in all, so the message's own stop must not be added to them.
    const TLaunchResult failed{ENOENT, "Unable to find terminal required for application."};
    const struct {
        const char* name;
        std::map<std::string, std::string> variables;
        // An empty name stands for a desktop without a text editor: with no variable set either,
        // nothing is launched and the status stays empty.
        std::string desktopEditor;
        // Names kinds of launch, not single commands. With Terminal in the list both VISUAL and
        // EDITOR fail, which is why that case expects three launches before one succeeds.
        std::vector<Kind> failing;                    // what fails to start
        std::vector<std::pair<Kind, Words>> launches; // program (or file) first, then the rest
        bool started;
        // When nothing starts, this tells of the first failure: vim from EDITOR is named although
        // the desktop's editor failed after it.
        std::string status;
    } cases[] = {
        {"editor",
         {{"EDITOR", "vim -f"}},
         "Text Editor",
         {},
         {{Kind::Terminal, {Bin + "vim", "-f", file}}},
         true,
         "Opened Norvanta.csv in vim (from $EDITOR)..."},
        {"visual before editor",
         {{"VISUAL", "code -w"}, {"EDITOR", "vim"}},
         "",
         {},
         {{Kind::Terminal, {Bin + "code", "-w", file}}},
         true,
         "Opened Norvanta.csv in code (from $VISUAL)..."},
        {"the desktop's editor when no variable is set",
         {},
         "Text Editor",
         {},
         {{Kind::TextEditor, {file}}},
         true,
         "Opened Norvanta.csv in Text Editor (the desktop's text editor)..."},
        {"the desktop's editor when no terminal can be found",
         {{"VISUAL", "code -w"}, {"EDITOR", "vim"}},
         "Text Editor",
         {Kind::Terminal},
         {{Kind::Terminal, {Bin + "code", "-w", file}},
          {Kind::Terminal, {Bin + "vim", file}},
          {Kind::TextEditor, {file}}},
         true,
         "Opened Norvanta.csv in Text Editor (the desktop's text editor)..."},
        {"nothing to try", {}, "", {}, {}, false, ""},
        {"nothing starts",
         {{"EDITOR", "vim"}},
         "Text Editor",
         {Kind::Terminal, Kind::TextEditor},
         {{Kind::Terminal, {Bin + "vim", file}}, {Kind::TextEditor, {file}}},
         false,
         "vim (from $EDITOR): Unable to find terminal required for application..."},
        {"only the desktop's editor, which does not start",
         {},
         "Vim",
         {Kind::TextEditor},
         {{Kind::TextEditor, {file}}},
         false,
         "Vim (the desktop's text editor): Unable to find terminal required for "
         "application..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingLauncher launcher;
        launcher.EditorName = c.desktopEditor;
        // Called for a launch to decide its outcome. It holds c and failed by reference, and both
        // outlive the launcher, which ends with this turn of the loop.
        launcher.Answer = [&](const TRecordingLauncher::TLaunch& launch) {
            return std::find(c.failing.begin(), c.failing.end(), launch.Kind) == c.failing.end()
                       ? TLaunchResult::Success()
                       : failed;
        };
        auto variables = c.variables;
        variables["PATH"] = SearchPath;
        const TOtherEditor outcome = StartOtherEditor(launcher, Variables(variables), file);
        EXPECT_EQ(outcome.Started, c.started);
        EXPECT_EQ(outcome.Status, c.status);
        std::vector<std::pair<Kind, Words>> got;
        for (const auto& launch : launcher.Launches) {
            // For a terminal launch Path is the program and the file comes last in Args. For the
            // desktop's editor Path is the file itself and Args is empty.
            Words words{launch.Path};
            words.insert(words.end(), launch.Args.begin(), launch.Args.end());
            got.emplace_back(launch.Kind, words);
        }
        EXPECT_EQ(got, c.launches);
    }
}
