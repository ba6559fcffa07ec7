#include "actions/SourceActions.h"

#include "base/Errors.h"
#include "base/Path.h"
#include "platform/FileCopy.h"
#include "platform/FolderRewrite.h"
#include "platform/SaveFile.h"
#include "platform/TestStop.h"
#include "suite/StdFolders.h"
#include "suite/SysInfo.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace norvanta {

namespace {

const char* const EditorPrompt = "Please select the Editor program you want to use...";

// The launcher's failure as the finished error report: the system's message, and the program
// that failed to start on a second line when it is known.
TFileRun::TErrorReporter LaunchReporter(const TSourceActionContext& context,
                                        std::function<std::string()> program,
                                        std::string advice = {}) {
    return [&context, program = std::move(program),
            advice = std::move(advice)](const std::string& message) {
        if (!context.ReportError)
            return;
        std::string text = ErrorReportText(message);
        if (program)
            text += "\n" + program();
        if (!advice.empty())
            text += "\n" + advice;
        context.ReportError(text);
    };
}

// A regular file that can be opened for reading; errno says why not otherwise.
bool IsReadableFile(const TPath& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return ::access(path.c_str(), R_OK) == 0;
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
    std::erase_if(hits, [](const TPath& hit) { return !IsProgramFile(hit); });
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
    const TPath index = context.ProgramFolder + "Regions.idx";
    TFileRun run(*context.Launcher, context.ShowBrowseDlg,
                 LaunchReporter(context, {},
                                "No text editor could open " + PathDisplayText(index) +
                                    ". Choose a default application for plain text files in "
                                    "the desktop's settings, or open the file yourself."));
    run.SetFileName("notepad");
    run.SetParameters(QuoteParameter(index));
    run.Execute();
}

bool EditorMissing(const TPath& editorPath) {
    // A file that is no program (a remembered wrong choice, a data file with the execute bit)
    // would be opened as a document or fail to start: it is looked for again like a missing one.
    return !IsProgramFile(editorPath);
}

bool EditInOtherEditor(const TSourceActionContext& context) {
    const TOtherEditor outcome = StartOtherEditor(*context.Launcher, context.Environment,
                                                  context.ProgramFolder + "Norvanta.csv");
    if (!outcome.Status.empty() && context.ShowStatus)
        context.ShowStatus(outcome.Status);
    return outcome.Started;
}

TPath ActionEdit(const TSourceActionContext& context, const TPath& editorPath) {
    if (!EditorMissing(editorPath))
        return ActionEdit(context, editorPath, {});
    if (EditInOtherEditor(context))
        return editorPath;
    const std::atomic<bool> never{false};
    return ActionEdit(context, editorPath,
                      *FindEditorFiles(context.EditorSearchRoot, FileNameOf(editorPath), never));
}

TPath ActionEdit(const TSourceActionContext& context, const TPath& editorPath,
                 const TStrings& hits) {
    TPath editor = editorPath;
    bool browse = false;
    std::string notStarted; // why the remembered editor did not start
    if (!EditorMissing(editor)) {
        // The remembered editor first; one that does not start (a program for another machine,
        // a script whose interpreter is gone) makes way for the user's and the desktop's editors,
        // and then the user is asked again.
        std::string failure;
        TFileRun first(*context.Launcher, {},
                       [&failure](const std::string& message) { failure = message; });
        first.SetFileName(FileNameOf(editor));
        first.SetDirectory(ExtractFolder(editor));
        first.SetParameters(QuoteParameter(context.ProgramFolder + "Norvanta.csv"));
        if (first.Execute())
            return editor;
        notStarted = ErrorReportText(failure);
        const std::string reason = PathDisplayText(editor) + ": " + notStarted;
        if (context.ShowStatus)
            context.ShowStatus(reason);
        if (EditInOtherEditor(context))
            return editor;
        if (context.ShowStatus)
            context.ShowStatus(reason);
        browse = true;
    } else {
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
    auto showBrowseDlg = [&context, &chooser, &editor](TBrowseDlg& dlg) {
        if (!context.ShowBrowseDlg || !context.ShowBrowseDlg(dlg))
            return false;
        // A chosen file that is no program would be opened as a document, not started with the
        // source: it is refused, and the old editor path stays.
        if (!IsProgramFile(dlg.FileName())) {
            if (context.ReportError)
                context.ReportError(PathDisplayText(dlg.FileName()) +
                                    " is not a program.\nChoose the text editor's program file, "
                                    "as in /usr/bin, to edit " +
                                    PathDisplayText(context.ProgramFolder) + "Norvanta.csv.");
            dlg.SetFileName(editor);
            return false;
        }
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
    run.BrowseDlg().SetTitle(
        editor +
        (notStarted.empty() ? " was not found on your system" : " did not start: " + notStarted) +
        "\n\r" + "You must specify a plain text editor for editing");
    run.SetBrowse(browse);
    run.Execute();

    // The dialog's file name is the chosen file, or the editor path as it was set above.
    return run.BrowseDlg().FileName();
}

std::string LaunchFailureText(const TLaunchResult& result) {
    return ErrorReportText(result.Message.empty() ? SysErrorMessage(result.Error) : result.Message);
}

void ActionHelp(const TSourceActionContext& context) {
    const TPath page = context.ProgramFolder + "index.htm";
    const TLaunchResult result = context.Launcher->OpenDocument(page);
    if (!result.Ok() && context.ReportError)
        context.ReportError(LaunchFailureText(result) + "\nNo program could show the help page " +
                            PathDisplayText(page) +
                            ". Set a default web browser in the desktop's settings, or open the "
                            "page in a browser yourself.");
}

std::string UndoneName(const TPath& programFolder, const std::string& name) {
    // One more than the highest number kept so far ("NAME.undone" is the first), so that the
    // newest copy always has the highest number, whatever was removed in between.
    const std::string stem = name + UndoneSuffix;
    unsigned long highest = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(programFolder, error)) {
        const std::string file = entry.path().filename().string();
        if (file == stem) {
            highest = std::max(highest, 1UL);
        } else if (file.size() > stem.size() + 1 && file.rfind(stem + ".", 0) == 0 &&
                   file.find_first_not_of("0123456789", stem.size() + 1) == std::string::npos &&
                   file[stem.size() + 1] != '0' && file.size() - stem.size() - 1 < 10) {
            highest = std::max(highest, std::stoul(file.substr(stem.size() + 1)));
        }
    }
    return highest == 0 ? stem : stem + "." + std::to_string(highest + 1);
}

std::string ActionUndo(const TPath& programFolder, const TFolderLock::TWaiting& waiting) {
    const TPath& folder = programFolder;
    // Both or neither: a source file from the installation with the user's own region index (or
    // the other way round) would be a state nobody asked for.
    const char* const names[] = {"Norvanta.csv", "Regions.idx"};
    TFolderRewrite rewrite(folder, waiting);
    std::vector<std::string> installed;
    for (const char* name : names) {
        const TPath from = folder + "bak/" + name;
        std::string bytes;
        if (!IsReadableFile(from))
            throw EInOutError::FromErrno(errno, FailedCopyFile(from, folder + name));
        if (const int err = ReadWholeFile(from, bytes))
            throw EInOutError::FromErrno(err, from);
        installed.push_back(std::move(bytes));
    }

    // What Undo replaces is the user's work: each working copy that differs from its
    // installation copy is kept beside it first, under a name of its own (UndoneName), in the
    // same set as the restored copies. One that equals it has nothing to keep.
    std::vector<std::string> working;
    for (const char* name : names)
        working.push_back(rewrite.Read(name));
    TestStop("undo-read");
    std::string kept;
    for (size_t i = 0; i < std::size(names); ++i) {
        rewrite.Stage(names[i], installed[i]);
        if (!rewrite.Existed(names[i]) || working[i] == installed[i])
            continue;
        const std::string keptName = UndoneName(folder, names[i]);
        rewrite.Keep(names[i], keptName, working[i], true);
        kept += (kept.empty() ? "" : " and ") + keptName;
    }
    try {
        rewrite.Commit();
    } catch (const EFileChanged& e) {
        throw EFileChanged(e.File(), FileNameOf(e.File()) +
                                         " was changed while undoing; nothing was changed");
    }
    if (kept.empty())
        return "Installation defaults restored...";
    return "Installation defaults restored; your files are kept as " + kept + "...";
}

} // namespace norvanta
