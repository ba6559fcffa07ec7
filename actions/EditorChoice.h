// The editors the Edit action turns to when the remembered one is gone, before it searches for
// it: the user's own command in $VISUAL, then in $EDITOR, then the desktop's default application
// for plain text. Commands from those variables run in a terminal: by convention they name
// terminal editors (vi, nano, emacs -nw), and a windowed one still opens from a terminal. Needs no
// window.
#pragma once

#include "base/Path.h"
#include "platform/Launcher.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace norvanta {

// Gives the value of the environment variable `name`, nothing when it is unset.
using TEnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// A command from the environment, ready to start.
struct TEditorCommand {
    std::string Variable;           // "VISUAL" or "EDITOR"
    std::vector<std::string> Words; // the program's full path, then the command's own arguments
};

// The commands of $VISUAL and $EDITOR, in that order, that can be started. Each value is split
// into words as a shell splits it (SplitShellWords), never run through one; its first word is
// the program: a bare name is looked up in the folders of the environment's PATH (or
// DefaultSearchPath), an absolute path taken as it is. A variable that is unset or blank, that
// only a shell could take, or whose program is not found (or is a relative path) is left out.
// `environment` empty: the process's own.
std::vector<TEditorCommand> EnvironmentEditors(const TEnvironmentLookup& environment);

// What StartOtherEditor did.
struct TOtherEditor {
    bool Started = false;
    // UTF-8 text for the status line, naming the editor that started ("Opened Norvanta.csv in
    // vim (from $EDITOR)...", "Opened Norvanta.csv in Text Editor (the desktop's text
    // editor)..."), or else the first that failed and why ("vim (from $EDITOR):
    // Unable to find terminal required for application..."); empty when there was none to try.
    std::string Status;
};

// Opens `file` in the first of these editors that starts: each command of EnvironmentEditors in
// a terminal, with the file as its last argument, then the desktop's text editor when one is
// registered. A failed start only moves on to the next editor.
TOtherEditor StartOtherEditor(ILauncher& launcher, const TEnvironmentLookup& environment,
                              const TPath& file);

} // namespace norvanta
