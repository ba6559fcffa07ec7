// Where the program folder is. Run from a build tree or a portable folder (the executable's folder
// holds Norvanta.csv), the executable's folder is the program folder. Installed (the executable in
// PREFIX/bin, its data in PREFIX/share/norvanta/), it is the per-user folder
// $XDG_DATA_HOME/Quorvane/Norvanta/, filled on the first start from the installed copies, so an
// installed program never writes beside its executable. Paths here are the system's bytes.
#pragma once

#include "base/Path.h"

#include <string>

namespace norvanta {

// The program folder the program works in, and where its installed copies come from.
struct TProgramFolderChoice {
    TPath Folder;          // ends with "/"
    TPath InstalledCopies; // PREFIX/share/norvanta/ of an installed program; empty otherwise
};

// Decides the program folder of the executable at `exePath`: `requested` when it is not empty (a
// relative folder is taken from the current folder); else the executable's folder when it holds
// Norvanta.csv; else, when the executable's folder is named "bin", the per-user folder
// ($XDG_DATA_HOME, or $HOME/.local/share when that is unset or not absolute, followed by
// "Quorvane/Norvanta/") with the installed copies in ../share/norvanta/; else the executable's
// folder. Reads the environment and looks at the disk; changes nothing.
TProgramFolderChoice ChooseProgramFolder(const TPath& exePath, const TPath& requested);

// For an installed program, creates the per-user folder (with bak/) and the shared data folder
// beside it (Quorvane/Common Files/), and copies into it each of the
// installed files it lacks: Norvanta.csv, Regions.idx, index.htm, bak/Norvanta.csv and
// bak/Regions.idx. A file that is already there is never replaced, so the user's edits survive
// an upgrade; an installed file that is missing is left out. Nothing happens for the other
// layouts. Raises Exception with the system's message when a folder cannot be created or a copy
// fails.
void PrepareProgramFolder(const TProgramFolderChoice& choice);

// Chooses and prepares the program folder, and keeps it as the one the standard folders use
// (ProgramFolderFor). An empty `exePath` means the running executable. Returns the folder. Raises
// what PrepareProgramFolder raises.
TPath UseProgramFolder(const TPath& exePath, const TPath& requested);

// The program folder of the standard folders, with its trailing "/": the folder
// UseProgramFolder kept, or else the folder of `exePath`.
TPath ProgramFolderFor(const TPath& exePath);

// Forgets the folder UseProgramFolder kept (for tests).
void ResetProgramFolder();

} // namespace norvanta
