// The work of the Index, Edit, Help and Undo actions, which hand the sources to other programs or
// put their installation copies back. Needs no window: the window hands in the launcher, its
// open-file dialog, its selection list and its error report.
#pragma once

#include "data/Strings.h"
#include "platform/FileRun.h"
#include "platform/Launcher.h"

#include <functional>
#include <string>

namespace norvanta {

struct TSourceActionContext {
    std::string ProgramFolder; // ends with "/"
    ILauncher* Launcher = nullptr;
    // The open-file dialog (see TBrowseDlg).
    TBrowseDlg::TShowFunction ShowBrowseDlg;
    // The standard error report, for a launch that fails; the action goes on afterwards.
    TFileRun::TErrorReporter ReportError;
    // The window's selection list dialog: shows `items` with `prompt`, preselecting and giving
    // back `selected`; true when the user accepted.
    std::function<bool(const std::string& prompt, const TStrings& items, std::string& selected)>
        SelectFromList;
    // Where the editor is searched for when its path no longer exists.
    std::string EditorSearchRoot = "/usr";
};

// Opens the program folder's Regions.idx in the desktop's plain-text editor.
void ActionIndex(const TSourceActionContext& context);

// Opens the program folder's Norvanta.csv in the editor at `editorPath`, finding the editor first
// when no file exists there; returns the editor path to keep (the one found or chosen, or the old
// one).
std::string ActionEdit(const TSourceActionContext& context, const std::string& editorPath);

// Opens the program folder's index.htm with the desktop's browser; failures are not reported.
void ActionHelp(const TSourceActionContext& context);

// Copies bak/Norvanta.csv and bak/Regions.idx back over the working copies; failed copies are not
// reported. Returns the status text "Installation defaults restored...".
std::string ActionUndo(const std::string& programFolder);

} // namespace norvanta
