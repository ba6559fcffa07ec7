// The work of the Index, Edit, Help and Undo actions, which hand the sources to other programs or
// put their installation copies back. Needs no window: the window hands in the launcher, its
// open-file dialog, its selection list and its error report.
//
// The program folder, the editor path, the search root and the selection list's items are paths
// (the system's bytes), handed to the file system and the launcher as they are. The open-file
// dialog's file name and initial folder are paths too; its title is display text in UTF-8 (the
// editor path followed by the fixed text).
#pragma once

#include "actions/EditorChoice.h"
#include "base/Path.h"
#include "base/Strings.h"
#include "platform/FileRun.h"
#include "platform/FolderLock.h"
#include "platform/Launcher.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace norvanta {

struct TSourceActionContext {
    TPath ProgramFolder;           // ends with "/"
    ILauncher* Launcher = nullptr; // must be set for Index, Edit and Help
    // The open-file dialog (see TBrowseDlg).
    TBrowseDlg::TShowFunction ShowBrowseDlg;
    // The standard error report, for a launch that fails; the action goes on afterwards. Receives
    // the finished report text (UTF-8): the system's message with the full-stop rule, and
    // for Edit the program that failed to start on a second line.
    TFileRun::TErrorReporter ReportError;
    // The window's selection list dialog: shows `items` with `prompt` and gives back in `selected`
    // the chosen item (empty when not accepted); true when the user accepted. ActionEdit passes
    // `selected` in empty: the window's dialog keeps its last choice for the preselection. The
    // prompt is program text; ActionEdit's items are paths.
    std::function<bool(const std::string& prompt, const TStrings& items, std::string& selected)>
        SelectFromList;
    // Where the editor is searched for, recursively, when its path no longer exists.
    TPath EditorSearchRoot = "/usr";
    // Where ActionEdit reads $VISUAL, $EDITOR and PATH; empty: the process's environment.
    TEnvironmentLookup Environment;
    // The status line, for ActionEdit's word on the editor it found (UTF-8); may be empty.
    std::function<void(const std::string& text)> ShowStatus;
};

// The full paths of the programs named `name` (a FindFiles mask) under `root` and all its
// subfolders, in FindFiles order: a folder's own matches before those of its subfolders. Only
// regular files the user may run count: a data file that shares a program's name (a packaging
// override, a completion script) is no editor. Returns
// nothing once `cancel` is true, which is looked at for every folder searched. Needs no
// window and touches no shared state, so it may run on any thread.
std::optional<TStrings> FindEditorFiles(const std::string& root, const std::string& name,
                                        const std::atomic<bool>& cancel);

// Opens the program folder's Regions.idx in the desktop's plain-text editor (the run-a-file
// action's "notepad"). A failed launch goes to context.ReportError, the system's reason followed
// by what the user can do; nothing is raised.
void ActionIndex(const TSourceActionContext& context);

// True when no program is at `editorPath` (no file, or one that may not be run): ActionEdit then
// looks for the editor by its file name.
bool EditorMissing(const TPath& editorPath);

// Opens the program folder's Norvanta.csv in the editor at `editorPath`. When no program is there
// (EditorMissing), the user's and the desktop's editors come first (EditInOtherEditor); only when
// none of them starts is the editor found by its file name under context.EditorSearchRoot,
// through the selection list when several files have that name, or through the open-file dialog
// when none does. The editor starts with the quoted source path as its one parameter and its own
// folder as working folder. Returns the editor path to keep: the one found or chosen, else the
// old one (also when another editor was used, which is not remembered, so that a changed
// $EDITOR or desktop choice counts next time). A failed launch goes to context.ReportError and
// the path is still returned. Raises nothing of its own; whatever the window's dialogs raise
// passes through.
TPath ActionEdit(const TSourceActionContext& context, const TPath& editorPath);
// The search's half of it, once EditInOtherEditor has started nothing and the search has been
// made (FindEditorFiles under context.EditorSearchRoot for the missing editor's file name, as the
// window runs it off its thread): `hits` are its results, not looked at when the editor exists.
TPath ActionEdit(const TSourceActionContext& context, const TPath& editorPath,
                 const TStrings& hits);

// Opens the program folder's Norvanta.csv in the editor of $VISUAL or $EDITOR or the desktop's
// text editor (StartOtherEditor, with context.Environment) and says through context.ShowStatus
// which one, or which failed and why; false when none of them started.
bool EditInOtherEditor(const TSourceActionContext& context);

// Opens the program folder's index.htm with the desktop's browser. A page that no program can
// show goes to context.ReportError: the system's reason, then what the user can do.
void ActionHelp(const TSourceActionContext& context);

// The reason of a failed launch as the first line of an error report (the full-stop rule).
std::string LaunchFailureText(const TLaunchResult& result);

// Copies bak/Norvanta.csv and bak/Regions.idx back over the working copies, both or neither, as
// one set under the program folder's lock (TFolderRewrite; `waiting` is told when another program
// holds it). A working copy that differs from its
// installation copy is kept in the same set under UndoneName, so that no Undo ever overwrites
// what an earlier one kept. Returns the status text "Installation defaults restored..." when
// nothing needed keeping, else "Installation defaults restored; your files are kept as
// Norvanta.csv.undone.2 and Regions.idx.undone..." naming the files kept. Otherwise raises
// EInOutError for the file that failed ("File not found" for a missing installation copy,
// "Invalid filename" when bak/ is missing), the file as its context, and EFileChanged "NAME was
// changed while undoing; nothing was changed" for a working copy saved while Undo ran; neither
// working copy is changed then.
std::string ActionUndo(const TPath& programFolder, const TFolderLock::TWaiting& waiting = {});

// The name a working copy `name` is kept under by Undo: NAME.undone for the first, then
// NAME.undone.2, NAME.undone.3 and so on, one more than the highest number in the folder.
std::string UndoneName(const TPath& programFolder, const std::string& name);

// What ActionUndo appends to the name of a working copy it keeps.
inline constexpr const char* UndoneSuffix = ".undone";

// The Windows parameter text that SplitCommandLine turns back into exactly `argument`: enclosed
// in double quotes, with the quotes and backslashes inside escaped. A path without double quotes
// or trailing backslashes simply gets a double quote on each side.
std::string QuoteParameter(const std::string& argument);

} // namespace norvanta
