#include "app/SourceActions.h"

#include "data/Errors.h"
#include "data/Path.h"
#include "platform/FileCopy.h"
#include "platform/FolderLock.h"
#include "suite/StdFolders.h"
#include "suite/SysInfo.h"

#include <sys/stat.h>

namespace norvanta {

namespace {

const char* const EditorPrompt = "Please select the Editor program you want to use...";

// An editor that is there and is not a folder counts as found; whether it can be run is the
// launcher's to report, with the system's own reason, so no search starts for a file the user
// named.
bool FileExists(const TPath& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The launcher's failure as the finished error report: the system's message, and the program
// that failed to start on a second line when it is known.
TFileRun::TErrorReporter LaunchReporter(const TSourceActionContext& context,
                                        std::function<std::string()> program) {
    return [&context, program = std::move(program)](const std::string& message) {
        if (!context.ReportError)
            return;
        std::string text = ErrorReportText(message);
        if (program)
            text += "\n" + program();
        context.ReportError(text);
    };
}

// Thrown through FindFiles to leave the folder walk when the search is stopped.
struct TSearchStopped {};

} // namespace

std::optional<TStrings> FindEditorFiles(const std::string& root, const std::string& name,
                                        const std::atomic<bool>& cancel) {
    TStrings hits;
    try {
        FindFiles(
            root, name, hits,
            [&cancel](const std::string&) {
                if (cancel)
                    throw TSearchStopped{};
            },
            true);
    } catch (const TSearchStopped&) {
        return std::nullopt;
    }
    if (cancel)
        return std::nullopt;
    return hits;
}

std::string QuoteParameter(const std::string& argument) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a double quote: there they must be doubled, and the quote
        // itself escaped, so that neither ends the quoted part.
        if (c == '"')
            quoted.append(2 * backslashes + 1, '\\');
        else
            quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    quoted += '"';
    return quoted;
}

void ActionIndex(const TSourceActionContext& context) {
    TFileRun run(*context.Launcher, context.ShowBrowseDlg, LaunchReporter(context, {}));
    run.SetFileName("notepad");
    run.SetParameters(QuoteParameter(context.ProgramFolder + "Regions.idx"));
    run.Execute();
}

TPath ActionEdit(const TSourceActionContext& context, const TPath& editorPath) {
    TPath editor = editorPath;
    bool browse = false;
    if (!FileExists(editor)) {
        const std::string name = FileNameOf(editor);
        std::optional<TStrings> found;
        if (context.SearchEditor) {
            found = context.SearchEditor(context.EditorSearchRoot, name);
        } else {
            const std::atomic<bool> never{false};
            found = FindEditorFiles(context.EditorSearchRoot, name, never);
        }
        if (!found)
            return editorPath;
        const TStrings& hits = *found;
        if (hits.empty()) {
            browse = true;
        } else if (hits.size() == 1) {
            editor = hits.front();
        } else {
            TPath selected;
            if (context.SelectFromList && context.SelectFromList(EditorPrompt, hits, selected))
                editor = selected;
        }
    }

    const TPath folder = ExtractFolder(editor);
    // A chosen editor works in its own folder: the folder of the old path may be gone, and
    // starting there would fail although the user picked a program that exists.
    TFileRun* chooser = nullptr;
    auto showBrowseDlg = [&context, &chooser](TBrowseDlg& dlg) {
        if (!context.ShowBrowseDlg || !context.ShowBrowseDlg(dlg))
            return false;
        chooser->SetDirectory(ExtractFolder(dlg.FileName()));
        return true;
    };
    // The program started is the one in the dialog's file name: the chosen file, or the editor.
    TFileRun run(*context.Launcher, showBrowseDlg,
                 LaunchReporter(context, [&chooser] { return chooser->BrowseDlg().FileName(); }));
    chooser = &run;
    run.SetFileName(FileNameOf(editor));
    run.SetDirectory(folder);
    run.SetParameters(QuoteParameter(context.ProgramFolder + "Norvanta.csv"));
    run.BrowseDlg().SetFileName(editor);
    run.BrowseDlg().SetInitialDir(folder);
    // The fixed text is plain ASCII, the same in UTF-8; the path stays as it is until shown.
    run.BrowseDlg().SetTitle(editor + " was not found on your system" + "\n\r" +
                             "You must specify a plain text editor for editing");
    run.SetBrowse(browse);
    run.Execute();

    // The dialog's file name is the chosen file, or the editor path as it was set above.
    return run.BrowseDlg().FileName();
}

void ActionHelp(const TSourceActionContext& context) {
    context.Launcher->OpenDocument(context.ProgramFolder + "index.htm");
}

std::string ActionUndo(const TPath& programFolder) {
    const TPath& folder = programFolder;
    // Both or neither: a source file from the installation with the user's own region index (or
    // the other way round) would be a state nobody asked for.
    const std::vector<std::pair<TPath, TPath>> copies = {
        {folder + "bak/Norvanta.csv", folder + "Norvanta.csv"},
        {folder + "bak/Regions.idx", folder + "Regions.idx"},
    };
    const TFolderLock lock(folder);
    const TCopyOutcome outcome = CopyFilesReplace(copies);
    if (!outcome.Ok()) {
        const auto& [from, to] = copies[outcome.Failed];
        throw EInOutError::FromErrno(outcome.Error, FailedCopyFile(from, to));
    }
    return "Installation defaults restored...";
}

} // namespace norvanta
