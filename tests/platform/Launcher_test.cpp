#include "platform/Launcher.h"
#include "platform/SystemLauncher.h"

#include "TempHome.h"
#include "base/Errors.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;
using namespace norvanta;

namespace {

using Args = std::vector<std::string>;

// Waits for the dump of a started argdump and splits it: working folder first, then arguments.
Args WaitForDump(const std::string& path) {
    for (int i = 0; i < 500 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string bytes = TempHome::Read(path);
    Args parts;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(bytes.substr(start, end - start));
    return parts;
}

// Runs `launch` with this process as the subreaper of what it starts, so that every process it
// forks, even one a double fork detached, becomes a child of this one, and waits until each has
// ended: a program started then has done all it would do. False when one still runs after 20 s.
bool RunsToTheEnd(const std::function<void()>& launch) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    launch();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pid_t pid;
    while ((pid = ::waitpid(-1, nullptr, WNOHANG)) >= 0 || errno == EINTR) {
        if (pid == 0 && std::chrono::steady_clock::now() > deadline)
            break;
        if (pid == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    return pid < 0;
}

struct SplitCase {
    const char* params;
    Args args;
};

} // namespace

TEST(SplitCommandLine, FollowsTheWindowsQuotingRules) {
    const SplitCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead and trail  ", {"lead", "and", "trail"}},
        {R"("C:\Program Files\Norvanta\Regions.idx")",
         {R"(C:\Program Files\Norvanta\Regions.idx)"}},
        {R"("/opt/Quorvane/My Norvanta/Norvanta.csv")", {"/opt/Quorvane/My Norvanta/Norvanta.csv"}},
        {R"(a"b c"d e)", {"ab cd", "e"}},
        {R"("")", {""}},
        {R"(a "" b)", {"a", "", "b"}},
        {R"("unterminated quote)", {"unterminated quote"}},
        // Backslashes are literal unless they precede a double quote.
        {R"(a\b c\\d)", {R"(a\b)", R"(c\\d)"}},
        {R"(trailing\)", {R"(trailing\)"}},
        {R"("folder\\")", {R"(folder\)"}},
        {R"(a\"b)", {R"(a"b)"}},
        {R"(a\\\"b)", {R"(a\"b)"}},
        {R"(a\\\\"b c")", {R"(a\\b c)"}},
        {R"("a\\\"b c")", {R"(a\"b c)"}},
        // Two double quotes inside a quoted part: one literal quote, and the part goes on.
        {R"("say ""hi"" now")", {R"(say "hi" now)"}},
        {R"("a""b c")", {R"(a"b c)"}},
        {R"("""")", {R"(")"}},
        // Outside a quoted part two double quotes open and close an empty one.
        {R"(a""b)", {"ab"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(SplitCommandLine(c.params), c.args);
    }
}

TEST(SplitShellWords, SplitsAsAShellWouldWithoutExpandingAnything) {
    const SplitCase cases[] = {
        {"vim", {"vim"}},
        {"  code   -w  ", {"code", "-w"}},
        {"a\tb\nc", {"a", "b", "c"}},
        {"'my editor' --flag", {"my editor", "--flag"}},
        {R"("my editor" "a b")", {"my editor", "a b"}},
        {"a'b c'd", {"ab cd"}},
        {"'' x", {"", "x"}},
        {R"(a\ b)", {"a b"}},
        {"a\\\nb", {"ab"}},
        {"vim \\\n -f", {"vim", "-f"}},
        // Inside double quotes a backslash escapes only $ ` " \ and a line feed.
        {R"("\"q\\" "\$\`")", {R"("q\)", "$`"}},
        {R"("a\b")", {R"(a\b)"}},
        {"\"a\\\nb\"", {"ab"}},
        // Quoted, what a shell would expand or take as an operator is plain text.
        {R"x('$(x)' '`y`' '*?[' "a;b|c&d<e>f(g)")x", {"$(x)", "`y`", "*?[", "a;b|c&d<e>f(g)"}},
        {"a#b x~", {"a#b", "x~"}},
        {R"(\~ \#)", {"~", "#"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        const auto words = SplitShellWords(c.params);
        ASSERT_TRUE(words.has_value());
        EXPECT_EQ(*words, c.args);
    }
    // Nothing to run, or what only a shell could run.
    for (const char* text :
         {"",    "   ", "\t\n", "'a",       "\"a", "a\\",     "\"a\\",       "a;b",
          "a|b", "a &", "a>b",  "a<b",      "(a)", "$VISUAL", "vim $HOME/x", "`x`",
          "a*",  "a?",  "[a]",  "~/bin/ed", "#c",  "\"$x\"",  "\"`x`\"",     "vim; rm -rf ~"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SplitShellWords(text).has_value());
    }
}

// GIO reads the applications and the MIME associations once per process, so each of these tests
// needs a process of its own, as ctest runs them.
class SystemLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ARGDUMP_OUT", Dump.c_str(), 1);
        // Only the applications a test installs: none of the machine's.
        ::setenv("XDG_DATA_DIRS", Home.Path("system-data").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ARGDUMP_OUT");
        ::unsetenv("XDG_DATA_DIRS");
    }

    // Makes the desktop entry `id` with `entry` the default application for plain text.
    void SetTextEditor(const std::string& id, const std::string& entry) {
        Home.Write(".config/mimeapps.list", "[Default Applications]\ntext/plain=" + id + "\n");
        Home.Write(".local/share/applications/" + id, entry);
    }

    TempHome Home;
    std::string Dump = Home.Path("dump");
    TSystemLauncher Launcher;
};

TEST_F(SystemLauncherTest, PassesEveryArgumentLiterallyWithoutAShell) {
    std::string folder = Home.Path("My Folder; with $HOME");
    fs::create_directories(folder);
    const Args args = {"plain",       "two words",        "a;b", "$(touch x)",
                       "`touch x`",   "\"quoted\" 'too'", "",    "*.csv",
                       "back\\slash", "-o > out"};

    TLaunchResult result = Launcher.StartProgram(ARGDUMP_PATH, args, folder);
    ASSERT_TRUE(result.Ok()) << result.Message;

    Args dump = WaitForDump(Dump);
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(dump.front(), folder);
    EXPECT_EQ(Args(dump.begin() + 1, dump.end()), args);
    EXPECT_FALSE(fs::exists(folder + "/x"));
    EXPECT_FALSE(fs::exists("x"));
    EXPECT_FALSE(fs::exists(folder + "/out"));
}

TEST_F(SystemLauncherTest, LeavesNoChildToWaitFor) {
    ASSERT_TRUE(Launcher.StartProgram(ARGDUMP_PATH, {}, {}).Ok());
    WaitForDump(Dump);
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(SystemLauncherTest, ReportsFailuresWithTheSystemsMessage) {
    std::string plain = Home.Write("bin/not-a-program", "text");
    // Run through a shell, as execvp would, it would start argdump.
    std::string script = Home.Write("bin/no-interpreter", "\"" ARGDUMP_PATH "\" ran\n");
    ::chmod(script.c_str(), 0755);
    struct Case {
        const char* name;
        std::string program, folder;
        int error;
    };
    const Case cases[] = {
        {"missing path", Home.Path("bin/missing"), "", ENOENT},
        {"missing bare name", "norvanta-no-such-program", "", ENOENT},
        {"not executable", plain, "", EACCES},
        {"not a program the system can run", script, "", ENOEXEC},
        {"missing working folder", ARGDUMP_PATH, Home.Path("no such folder"), ENOENT},
    };
    EXPECT_TRUE(RunsToTheEnd([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            TLaunchResult result = Launcher.StartProgram(c.program, {"arg"}, c.folder);
            EXPECT_EQ(result.Error, c.error);
            EXPECT_EQ(result.Message, SysErrorMessage(c.error));
        }
    }));
    EXPECT_FALSE(fs::exists(Dump));
}

TEST_F(SystemLauncherTest, FindsABareNameOnThePath) {
    fs::create_directories(Home.Path("bin"));
    fs::copy_file(ARGDUMP_PATH, Home.Path("bin/my-editor"));
    EXPECT_EQ(FindOnPath("my-editor"), "");
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ("::" + Home.Path("nothing") + ":" + Home.Path("bin")).c_str(), 1);
    EXPECT_EQ(FindOnPath("my-editor"), Home.Path("bin/my-editor"));
    TLaunchResult result = Launcher.StartProgram("my-editor", {"file"}, Home.Root());
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(result.Ok()) << result.Message;
    EXPECT_EQ(WaitForDump(Dump), (Args{Home.Root().string(), "file"}));
}

TEST_F(SystemLauncherTest, AMissingDocumentIsAFailureAndStartsNothing) {
    TLaunchResult result = Launcher.OpenDocument(Home.Path("index.htm"));
    EXPECT_EQ(result.Error, ENOENT);
    EXPECT_EQ(result.Message, SysErrorMessage(ENOENT));
}

TEST_F(SystemLauncherTest, OpensTextInTheDesktopsPlainTextApplication) {
    SetTextEditor("norvanta-test.desktop",
                  std::string("[Desktop Entry]\nType=Application\nName=Test editor\nExec=") +
                      ARGDUMP_PATH + " --new-window %U\n\n[Desktop Action New]\nExec=wrong\n");
    std::string file = Home.Write("My Folder/Regions.idx", "[+All]\n");
    TLaunchResult result = Launcher.OpenInTextEditor(file);
    ASSERT_TRUE(result.Ok()) << result.Message;
    Args dump = WaitForDump(Dump);
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(Args(dump.begin() + 1, dump.end()), (Args{"--new-window", file}));
    // The editor is no child of ours to wait for.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    // Without a file the editor starts empty, once.
    fs::remove(Dump);
    result = Launcher.OpenInTextEditor("");
    ASSERT_TRUE(result.Ok()) << result.Message;
    dump = WaitForDump(Dump);
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(Args(dump.begin() + 1, dump.end()), (Args{"--new-window"}));
}

TEST_F(SystemLauncherTest, ATerminalEditorOpensInATerminal) {
    // The only terminal emulator on the path is a stand-in that records how it was asked to run
    // the editor.
    fs::create_directories(Home.Path("bin"));
    fs::copy_file(ARGDUMP_PATH, Home.Path("bin/xterm"));
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", Home.Path("bin").c_str(), 1);
    SetTextEditor("norvanta-vim.desktop",
                  std::string("[Desktop Entry]\nType=Application\nName=Vim\nTerminal=true\nExec=") +
                      ARGDUMP_PATH + " %F\n");
    std::string file = Home.Write("Documents/Norvanta.csv", "1,0,Oslo\r\n");
    TLaunchResult result = Launcher.OpenInTextEditor(file);
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(result.Ok()) << result.Error << " " << result.Message;
    Args dump = WaitForDump(Dump);
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(Args(dump.begin() + 1, dump.end()), (Args{"-e", ARGDUMP_PATH, file}));
}

TEST_F(SystemLauncherTest, ATerminalEditorWithoutATerminalIsReported) {
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", Home.Path("no-bin").c_str(), 1);
    SetTextEditor("norvanta-vim.desktop",
                  std::string("[Desktop Entry]\nType=Application\nName=Vim\nTerminal=true\nExec=") +
                      ARGDUMP_PATH + " %F\n");
    TLaunchResult result = Launcher.OpenInTextEditor(Home.Write("Regions.idx", "[+All]\n"));
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(result.Ok());
    EXPECT_NE(result.Message.find("terminal"), std::string::npos) << result.Message;
}

TEST_F(SystemLauncherTest, NamesTheDesktopsTextEditor) {
    SetTextEditor("norvanta-test.desktop",
                  std::string("[Desktop Entry]\nType=Application\nName=Test editor\nExec=") +
                      ARGDUMP_PATH + " %F\n");
    EXPECT_EQ(Launcher.TextEditorName(), "Test editor");
}

TEST_F(SystemLauncherTest, NamesNoTextEditorWhenTheDesktopHasNone) {
    EXPECT_EQ(Launcher.TextEditorName(), "");
}

// A command of the user's own runs in a terminal: the terminal emulator (a stand-in that runs
// what follows its "-e") starts the program with every word as it was, none read by a shell or
// as one of GIO's field codes.
TEST_F(SystemLauncherTest, StartsACommandInATerminalWithItsWordsUnchanged) {
    const std::string terminal = Home.Write("bin/xterm", "#!/bin/sh\n[ \"$1\" = -e ] && shift\n"
                                                         "exec \"$@\"\n");
    ::chmod(terminal.c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", Home.Path("bin").c_str(), 1);
    const Args words = {ARGDUMP_PATH,
                        "-c",
                        "set ft=csv",
                        "50% %f %U %%",
                        "$(touch pwned); `x` 'q' \"d\" \\",
                        "",
                        Home.Path("My Folder/Norvanta.csv")};
    TLaunchResult result = Launcher.StartInTerminal(words);
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(result.Ok()) << result.Error << " " << result.Message;
    Args dump = WaitForDump(Dump);
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(Args(dump.begin() + 1, dump.end()), Args(words.begin() + 1, words.end()));
    EXPECT_FALSE(fs::exists(Home.Path("pwned")));
}

TEST_F(SystemLauncherTest, ACommandThatCannotRunInATerminalIsReported) {
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", Home.Path("no-bin").c_str(), 1);
    TLaunchResult noTerminal = Launcher.StartInTerminal({ARGDUMP_PATH, "file"});
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(noTerminal.Ok());
    EXPECT_NE(noTerminal.Message.find("terminal"), std::string::npos) << noTerminal.Message;
    // Only a program named by its full path is started.
    EXPECT_TRUE(RunsToTheEnd([&] {
        for (const Args& argv : {Args{}, Args{""}, Args{"argdump"}, Args{Home.Path("gone")}}) {
            TLaunchResult result = Launcher.StartInTerminal(argv);
            EXPECT_EQ(result.Error, ENOENT);
        }
    }));
    EXPECT_FALSE(fs::exists(Dump));
}

TEST_F(SystemLauncherTest, OpensADocumentInTheApplicationForItsType) {
    // The type of a file comes from the machine's MIME database; the user's choice for it wins.
    ::setenv("XDG_DATA_DIRS", (Home.Path("system-data") + ":/usr/share").c_str(), 1);
    SetTextEditor("norvanta-test.desktop",
                  std::string("[Desktop Entry]\nType=Application\nName=Viewer\nExec=") +
                      ARGDUMP_PATH + " %u\n");
    std::string file = Home.Write("My Folder/notes.txt", "plain text\n");
    TLaunchResult result = Launcher.OpenDocument(file);
    ASSERT_TRUE(result.Ok()) << result.Error << " " << result.Message;
    Args dump = WaitForDump(Dump);
    ASSERT_EQ(dump.size(), 2u);
    EXPECT_EQ(dump[1], file);
}

TEST_F(SystemLauncherTest, ADocumentNoApplicationHandlesIsReported) {
    TLaunchResult result;
    EXPECT_TRUE(RunsToTheEnd(
        [&] { result = Launcher.OpenDocument(Home.Write("data.norvanta-unknown", "\x01\x02")); }));
    EXPECT_FALSE(result.Ok());
    EXPECT_FALSE(result.Message.empty());
    EXPECT_FALSE(fs::exists(Dump));
}
