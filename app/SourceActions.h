// The work of the Index, Edit, Help and Undo actions, which hand the sources to other programs or
// put their installation copies back. Needs no window: the window hands in the launcher, its
// open-file dialog, its selection list and its error report.
//
// Texts: the program folder, the editor path, the search root and the selection list's items are
// program text (Windows-1252), as the standard folders and Norvanta.ini give them; they become
// UTF-8 only where they meet the file system or the launcher. The open-file dialog's texts (title,
// file name, initial folder) are UTF-8, since the run-a-file action starts its file name as it
// stands.
#pragma once

#include "data/Strings.h"
#include "platform/FileRun.h"
#include "platform/Launcher.h"

#include <functional>
#include <string>

namespace norvanta {

struct TSourceActionContext {
    std::string ProgramFolder;     // ends with "/"
    ILauncher* Launcher = nullptr; // must be set for Index, Edit and Help
    // The open-file dialog (see TBrowseDlg); its texts are UTF-8.
    TBrowseDlg::TShowFunction ShowBrowseDlg;
    // The standard error report, for a launch that fails; the action goes on afterwards. Receives
    // the finished report text (Windows-1252): the system's message with the full-stop rule, and
    // for Edit the program that failed to start on a second line.
    TFileRun::TErrorReporter ReportError;
    // The window's selection list dialog: shows `items` with `prompt` and gives back in `selected`
    // the chosen item (empty when not accepted); true when the user accepted. ActionEdit passes
    // `selected` in empty: the window's dialog keeps its last choice for the preselection.
    std::function<bool(const std::string& prompt, const TStrings& items, std::string& selected)>
        SelectFromList;
    // Where the editor is searched for, recursively, when its path no longer exists.
    std::string EditorSearchRoot = "/usr";
};

// Opens the program folder's Regions.idx in the desktop's plain-text editor (the run-a-file
// action's "notepad"). A failed launch goes to context.ReportError; nothing is raised.
void ActionIndex(const TSourceActionContext& context);

// Opens the program folder's Norvanta.csv in the editor at `editorPath`, finding the editor first
// when no file exists there: by its file name under context.EditorSearchRoot, through the
// selection list when several files have that name, or through the open-file dialog when none
// does. The editor starts with the quoted source path as its one parameter and its own folder as
// working folder. Returns the editor path to keep (the one found or chosen, or the old one); a
// failed launch goes to context.ReportError and the path is still returned. Raises nothing of
// its own; whatever the window's dialogs raise passes through.
std::string ActionEdit(const TSourceActionContext& context, const std::string& editorPath);

// Opens the program folder's index.htm with the desktop's browser; failures are not reported.
void ActionHelp(const TSourceActionContext& context);

// Copies bak/Norvanta.csv and bak/Regions.idx back over the working copies, both or neither, each
// replaced whole. Returns the status text "Installation defaults restored..." when both copies
// were made; otherwise raises EInOutError for the file that failed ("File not found" for a missing
// installation copy, "Invalid filename" when bak/ is missing), the file as its context, with
// neither working copy changed.
std::string ActionUndo(const std::string& programFolder);

// The Windows parameter text that SplitCommandLine turns back into exactly `argument`: enclosed
// in double quotes, with the quotes and backslashes inside escaped. A path without double quotes
// or trailing backslashes simply gets a double quote on each side.
std::string QuoteParameter(const std::string& argument);

} // namespace norvanta
