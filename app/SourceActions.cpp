#include "app/SourceActions.h"

#include "data/Ansi.h"
#include "platform/FileCopy.h"
#include "suite/StdFolders.h"
#include "suite/SysInfo.h"

#include <sys/stat.h>

namespace norvanta {

namespace {

const char* const EditorPrompt = "Please select the Editor program you want to use...";

// A file in the sense of the original's existence check: something that is there and is not a
// folder.
bool FileExists(const std::string& ansiPath) {
    struct stat st {};
    return !ansiPath.empty() && ::stat(AnsiToUtf8(ansiPath).c_str(), &st) == 0 &&
           !S_ISDIR(st.st_mode);
}

// The part of `path` after its last "/".
std::string ExtractFileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    TFileRun run(*context.Launcher, context.ShowBrowseDlg, context.ReportError);
    run.SetFileName("notepad");
    run.SetParameters(QuoteParameter(AnsiToUtf8(context.ProgramFolder + "Regions.idx")));
    run.Execute();
}

std::string ActionEdit(const TSourceActionContext& context, const std::string& editorPath) {
    std::string editor = editorPath;
    bool browse = false;
    if (!FileExists(editor)) {
        const std::string name = ExtractFileName(editor);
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
            std::string selected;
            if (context.SelectFromList && context.SelectFromList(EditorPrompt, hits, selected))
                editor = selected;
        }
    }

    const std::string folder = ExtractFolder(editor);
    // A chosen editor works in its own folder: the folder of the old path may be gone, and
    // starting there would fail although the user picked a program that exists.
    TFileRun* chooser = nullptr;
    auto showBrowseDlg = [&context, &chooser](TBrowseDlg& dlg) {
        if (!context.ShowBrowseDlg || !context.ShowBrowseDlg(dlg))
            return false;
        chooser->SetDirectory(ExtractFolder(dlg.FileName())); // "/" is the same byte in UTF-8
        return true;
    };
    TFileRun run(*context.Launcher, showBrowseDlg, context.ReportError);
    chooser = &run;
    run.SetFileName(AnsiToUtf8(ExtractFileName(editor)));
    run.SetDirectory(AnsiToUtf8(folder));
    run.SetParameters(QuoteParameter(AnsiToUtf8(context.ProgramFolder + "Norvanta.csv")));
    run.BrowseDlg().SetFileName(AnsiToUtf8(editor));
    run.BrowseDlg().SetInitialDir(AnsiToUtf8(folder));
    run.BrowseDlg().SetTitle(AnsiToUtf8(editor + " was not found on your system" + "\n\r" +
                                        "You must specify a plain text editor for editing"));
    run.SetBrowse(browse);
    run.Execute();

    // The dialog's file name is the chosen file, or the editor path as it was set above; the
    // conversion back is exact for the latter.
    return Utf8ToAnsi(run.BrowseDlg().FileName());
}

void ActionHelp(const TSourceActionContext& context) {
    context.Launcher->OpenDocument(AnsiToUtf8(context.ProgramFolder + "index.htm"));
}

std::string ActionUndo(const std::string& programFolder) {
    const std::string folder = AnsiToUtf8(programFolder);
    CopyFileReplace(folder + "bak/Norvanta.csv", folder + "Norvanta.csv");
    CopyFileReplace(folder + "bak/Regions.idx", folder + "Regions.idx");
    return "Installation defaults restored...";
}

} // namespace norvanta
