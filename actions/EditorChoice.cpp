/*
 * Finds an editor to open a file with when started from the user's environment or the desktop.
 * EnvironmentEditors turns the variables into commands with a resolved program, and
 * StartOtherEditor tries these in turn before the desktop's editor, stopping at the first that
 * starts. A later success replaces the message of an earlier failure.
 */
#include "actions/EditorChoice.h"

#include <cstdlib>

namespace norvanta {

namespace {

std::optional<std::string> ProcessVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

std::vector<TEditorCommand> EnvironmentEditors(const TEnvironmentLookup& environment) {
    const TEnvironmentLookup& variable =
        environment ? environment : TEnvironmentLookup(ProcessVariable);
    std::vector<TEditorCommand> commands;
    for (const char* name : {"VISUAL", "EDITOR"}) {
        const std::optional<std::string> value = variable(name);
        if (!value)
            continue;
        std::optional<std::vector<std::string>> words = SplitShellWords(*value);
        if (!words)
            continue;
        // A reference into the word list, so the path found below replaces the command's first
        // word itself; clearing it marks the command as unusable.
        std::string& program = words->front();
        if (program.find('/') == std::string::npos) {
            // PATH comes from the same lookup as the editor variables, so a supplied environment
            // is used throughout instead of being mixed with the process's own.
            const std::optional<std::string> path = variable("PATH");
            program = program.empty() ? std::string()
                                      : FindOnPath(program, path ? *path : DefaultSearchPath);
        } else if (program.front() != '/' || !IsExecutableFile(program)) {
            program.clear();
        }
        if (!program.empty())
            commands.push_back({name, std::move(*words)});
    }
    return commands;
}

TOtherEditor StartOtherEditor(ILauncher& launcher, const TEnvironmentLookup& environment,
                              const TPath& file) {
    TOtherEditor outcome;
    auto tried = [&](const TLaunchResult& result, const std::string& editor) {
        if (result.Ok()) {
            outcome = {true,
                       "Opened " + PathDisplayText(FileNameOf(file)) + " in " + editor + "..."};
        } else if (outcome.Status.empty()) {
            // Closing dots and line breaks are stripped before the dots of the status line are
            // added: "Not found." becomes "Not found...". Only the first failure gets here, as
            // Status is filled afterwards.
            std::string reason = result.Message;
            while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n'))
                reason.pop_back();
            outcome.Status = editor + ": " + reason + "...";
        }
        return result.Ok();
    };
    for (TEditorCommand& command : EnvironmentEditors(environment)) {
        const std::string program = PathDisplayText(FileNameOf(command.Words.front()));
        command.Words.push_back(file);
        if (tried(launcher.StartInTerminal(command.Words),
                  program + " (from $" + command.Variable + ")"))
            return outcome;
    }
    // An empty name means there is no desktop editor to try. The result needs no check, since the
    // lambda has already recorded it in the outcome.
    const std::string editor = launcher.TextEditorName();
    if (!editor.empty())
        tried(launcher.OpenInTextEditor(file), editor + " (the desktop's text editor)");
    return outcome;
}

} // namespace norvanta
