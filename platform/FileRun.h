// The run-a-file action: asks the user for a file first when told to, then starts a program or
// opens a document the way the shell's "open" verb would, and shows a failure in the standard
// error report without ending the action that used it. Needs no window: the open-file dialog and
// the error report are functions the window hands in.
#pragma once

#include "platform/Launcher.h"

#include <functional>
#include <string>

namespace norvanta {

// The open-file dialog's settings. Execute shows it through the function given to the run-a-file
// action; that function returns true when the user chose a file, after setting FileName to the
// file's full path, and false (leaving FileName alone) when the user cancelled. FileName and
// InitialDir are paths (the system's bytes); Title is UTF-8 text to show, which may hold a path.
class TBrowseDlg {
public:
    using TShowFunction = std::function<bool(TBrowseDlg&)>;

    explicit TBrowseDlg(TShowFunction show = {}) : FShow(std::move(show)) {}

    const std::string& Title() const { return FTitle; }
    void SetTitle(std::string title) { FTitle = std::move(title); }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string fileName) { FFileName = std::move(fileName); }
    const std::string& InitialDir() const { return FInitialDir; }
    void SetInitialDir(std::string initialDir) { FInitialDir = std::move(initialDir); }

    // Shows the dialog; true when a file was chosen. Without a show function this is a cancel.
    bool Execute();

private:
    TShowFunction FShow;
    std::string FTitle;
    std::string FFileName;
    std::string FInitialDir;
};

class TFileRun {
public:
    // Receives the system's message for a failed launch; the window shows it as its standard
    // error report.
    using TErrorReporter = std::function<void(const std::string& message)>;

    // `launcher` must outlive the action. `showBrowseDlg` shows the open-file dialog (see
    // TBrowseDlg); `reportError` may be empty, and then failures go unreported.
    explicit TFileRun(ILauncher& launcher, TBrowseDlg::TShowFunction showBrowseDlg = {},
                      TErrorReporter reportError = {});

    // The program or document: a path, a bare program name looked up on PATH when Directory is
    // empty, or an address. "notepad" stands for the desktop's plain-text editor.
    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string fileName) { FFileName = std::move(fileName); }
    // The parameters as one Windows command-line text (see SplitCommandLine).
    const std::string& Parameters() const { return FParameters; }
    void SetParameters(std::string parameters) { FParameters = std::move(parameters); }
    // The working folder of a started program, and the folder in which FileName is looked for.
    const std::string& Directory() const { return FDirectory; }
    void SetDirectory(std::string directory) { FDirectory = std::move(directory); }
    bool Browse() const { return FBrowse; }
    void SetBrowse(bool browse) { FBrowse = browse; }
    TBrowseDlg& BrowseDlg() { return FBrowseDlg; }
    const TBrowseDlg& BrowseDlg() const { return FBrowseDlg; }

    // Runs the action. With Browse on, the open-file dialog comes first: when the user cancels,
    // nothing is started or reported and false is returned; otherwise the chosen file is the one
    // started. A file that is an executable program (FileName as a path, Directory + FileName,
    // or a bare name on PATH when Directory is empty) starts with SplitCommandLine(Parameters)
    // as its arguments and Directory as its working folder; "notepad" opens the first parameter
    // in the plain-text editor; anything else is opened as a document or address (Parameters
    // are not passed on). A failure goes to the error reporter with the system's message, and
    // Execute returns false; it never raises for a failed launch. True when something started.
    bool Execute();

private:
    ILauncher& FLauncher;
    TErrorReporter FReportError;
    std::string FFileName;
    std::string FParameters;
    std::string FDirectory;
    bool FBrowse = false;
    TBrowseDlg FBrowseDlg;
};

} // namespace norvanta
