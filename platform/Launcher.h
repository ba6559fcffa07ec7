// Starting other programs and opening documents: the stand-in for the shell's "open" verb (the
// system's own launcher is in SystemLauncher.h). Every launch starts its program directly (never
// through a shell), detached from this process, so nothing waits for it and no zombie is left.
// Paths and arguments are the system's own bytes (UTF-8 here, see base/Path.h), handed to the
// system unchanged.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

// The outcome of one launch. Error is 0 when the program was started, otherwise the errno of the
// failure (also one detected in the child, such as a failed exec), and Message is the system's
// text for it (SysErrorMessage); a failure of the desktop's application choice carries GIO's
// message instead ("No application is registered as handling this file"), with the nearest errno.
struct TLaunchResult {
    int Error = 0;
    std::string Message;

    bool Ok() const { return Error == 0; }
    static TLaunchResult Success() { return {}; }
    static TLaunchResult Failure(int error);
};

// True when `path` names a regular file (through links) that this process may execute.
bool IsExecutableFile(const std::string& path);
// True when `path` is an executable file (IsExecutableFile) that the system can start: an ELF
// program or a script beginning with "#!". A data file with the execute bit (as files on a USB
// stick often have) is none.
bool IsProgramFile(const std::string& path);

class ILauncher {
public:
    virtual ~ILauncher() = default;

    // Starts the program `path` with `args` (not counting the program's own name) in the folder
    // `workingDir` (empty: this process's current folder). A path with a "/" names the file
    // (a relative one from this process's current folder); a bare name is looked up on PATH.
    virtual TLaunchResult StartProgram(const std::string& path,
                                       const std::vector<std::string>& args,
                                       const std::string& workingDir) = 0;

    // Opens a document or an address with the desktop's default application, as xdg-open
    // chooses it (GIO's default for the content type or the address scheme); one that runs in a
    // terminal opens in a terminal. A local path that does not exist fails with ENOENT; a
    // relative path is made absolute first.
    virtual TLaunchResult OpenDocument(const std::string& pathOrUrl) = 0;

    // Opens `path` in the desktop's default application for plain text (what
    // "xdg-mime query default text/plain" names, from the freedesktop MIME associations); an
    // editor that runs in a terminal (Terminal=true: vim, nano) opens in a terminal emulator.
    // Without such an application the file is opened as a document. An empty path starts the
    // editor without a file.
    virtual TLaunchResult OpenInTextEditor(const std::string& path) = 0;

    // The name of the desktop's default application for plain text, as the desktop shows it
    // (UTF-8); empty when none is registered.
    virtual std::string TextEditorName() = 0;

    // Starts `argv` (argv[0] the program's absolute path, then its arguments) in a new terminal
    // emulator, as the desktop starts an application whose entry says Terminal=true; detached,
    // never through a shell. Fails with ENOENT when argv[0] is no program, and with GIO's message
    // when no terminal emulator can be found.
    virtual TLaunchResult StartInTerminal(const std::vector<std::string>& argv) = 0;
};

// A launcher for tests: records every request instead of starting anything, and answers with
// Result (success unless a test sets a failure).
class TRecordingLauncher : public ILauncher {
public:
    enum class TKind { Program, Document, TextEditor, Terminal };
    struct TLaunch {
        TKind Kind;
        std::string Path; // the program, the document or address, or the text file
        std::vector<std::string> Args;
        std::string WorkingDir;
    };

    TLaunchResult StartProgram(const std::string& path, const std::vector<std::string>& args,
                               const std::string& workingDir) override;
    TLaunchResult OpenDocument(const std::string& pathOrUrl) override;
    TLaunchResult OpenInTextEditor(const std::string& path) override;
    std::string TextEditorName() override { return EditorName; }
    TLaunchResult StartInTerminal(const std::vector<std::string>& argv) override;

    std::vector<TLaunch> Launches;
    // The answer to every launch; Answer, when set, answers each one instead.
    TLaunchResult Result;
    std::function<TLaunchResult(const TLaunch&)> Answer;
    // What TextEditorName gives: none unless a test names one.
    std::string EditorName;

private:
    TLaunchResult Record(TLaunch launch);
};

// The full path of the first executable regular file called `name` in the folders of PATH
// (empty entries, which would mean the current folder, are skipped); empty when there is none.
std::string FindOnPath(const std::string& name);
// The same in the folders of `searchPath`, a text in PATH's form ("/usr/bin:/bin").
std::string FindOnPath(const std::string& name, const std::string& searchPath);

// The folders searched when PATH is not set.
inline constexpr const char* DefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

// True when `text` begins with an address scheme of two or more characters and a colon
// ("https:", "mailto:"), as opposed to a file path (a one-letter scheme would be a drive).
bool LooksLikeAddress(const std::string& text);

// Splits a Windows parameter text into arguments by the rules of the Microsoft C runtime from
// 2008 on (those of CommandLineToArgvW for every argument after the program name): blanks and
// tabs separate arguments outside double quotes; a double quote starts or ends a quoted part
// and is dropped; inside a quoted part two double quotes give one literal double quote and the
// part goes on; 2n backslashes before a double quote give n backslashes and the quote keeps its
// meaning, 2n+1 give n backslashes and a literal double quote; other backslashes are literal.
// An empty quoted part ("") is an empty argument.
std::vector<std::string> SplitCommandLine(const std::string& params);

// Splits a command text into words as a POSIX shell does, without running one: blanks, tabs and
// line feeds separate words; a backslash outside quotes takes the next character literally (a
// line feed after it is dropped); single quotes keep everything up to the next single quote;
// inside double quotes a backslash escapes only $ ` " \ and a line feed. Nothing is expanded, so
// a text that a shell would give more meaning to (an unquoted | & ; < > ( ) $ ` * ? [, a $ or `
// inside double quotes, a ~ or # that begins a word) or that ends inside quotes or after a
// backslash gives nothing; so does a text of blanks alone.
std::optional<std::vector<std::string>> SplitShellWords(std::string_view text);

} // namespace norvanta
