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

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace norvanta {

struct TSourceActionContext {
    std::string ProgramFolder;     // ends with "/"
    ILauncher* Launcher = nullptr; // must be set for Index, Edit and Help
    // The open-file dialog (see TBrowseDlg); its texts are UTF-8.
    TBrowseDlg::TShowFunction ShowBrowseDlg;
    // The standard error report, for a launch that fails; the action goes on afterwards.
    TFileRun::TErrorReporter ReportError;
    // The window's selection list dialog: shows `items` with `prompt` and gives back in `selected`
    // the chosen item (empty when not accepted); true when the user accepted. ActionEdit passes
    // `selected` in empty: the window's dialog keeps its last choice for the preselection.
    std::function<bool(const std::string& prompt, const TStrings& items, std::string& selected)>
        SelectFromList;
    // Where the editor is searched for, recursively, when its path no longer exists.
    std::string EditorSearchRoot = "/usr";
    // Runs the search for the editor (FindEditorFiles) and gives back its hits, or nothing when
    // the user stopped it. The window runs it off its own thread, since a cold /usr takes
    // seconds; empty: the search runs right here and cannot be stopped.
    std::function<std::optional<TStrings>(const std::string& root, const std::string& name)>
        SearchEditor;
};

// The full paths of the files named `name` (a FindFiles mask) under `root` and all its
// subfolders, in FindFiles order: a folder's own matches before those of its subfolders. Returns
// nothing once `cancel` is true, which is looked at for every folder searched. Needs no
// window and touches no shared state, so it may run on any thread.
std::optional<TStrings> FindEditorFiles(const std::string& root, const std::string& name,
                                        const std::atomic<bool>& cancel);

// Opens the program folder's Regions.idx in the desktop's plain-text editor (the run-a-file
// action's "notepad"). A failed launch goes to context.ReportError; nothing is raised.
void ActionIndex(const TSourceActionContext& context);

// Opens the program folder's Norvanta.csv in the editor at `editorPath`, finding the editor first
// when no file exists there: by its file name under context.EditorSearchRoot, through the
// selection list when several files have that name, or through the open-file dialog when none
// does. The editor starts with the quoted source path as its one parameter and its own folder as
// working folder. Returns the editor path to keep (the one found or chosen, or the old one); a
// failed launch goes to context.ReportError and the path is still returned. A search that the
// user stops ends the action: nothing starts and the old path is returned. Raises nothing of
// its own; whatever the window's dialogs raise passes through.
std::string ActionEdit(const TSourceActionContext& context, const std::string& editorPath);

// Opens the program folder's index.htm with the desktop's browser; failures are not reported.
void ActionHelp(const TSourceActionContext& context);

// Copies bak/Norvanta.csv and bak/Regions.idx back over the working copies, each replaced whole
// or not at all; failed copies are not reported. Returns the status text
// "Installation defaults restored...".
std::string ActionUndo(const std::string& programFolder);

// The Windows parameter text that SplitCommandLine turns back into exactly `argument`: enclosed
// in double quotes, with the quotes and backslashes inside escaped. A path without double quotes
// or trailing backslashes simply gets a double quote on each side.
std::string QuoteParameter(const std::string& argument);

} // namespace norvanta
