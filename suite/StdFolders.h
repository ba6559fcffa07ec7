// The standard folders that every program of the suite shares, worked out once at start-up, and the
// path helpers of the library. Every folder is a path (TPath): the system's own bytes as the
// environment, user-dirs.dirs, the registry file and the executable's location give them, never
// program text. The path separator is "/", and every folder value ends with it (the Windows and
// system folders, which Linux does not have, are empty).
#pragma once

#include "base/Path.h"

#include <string>

namespace norvanta {

// The maker's folder name, with its trailing separator.
inline constexpr const char* MakerFolderName = "Quorvane/";

// The file name part of `path` (after the last "/") less its extension (the text from the last
// dot of the name on). "/x/Norvanta" and "/x/Norvanta.exe" both give "Norvanta".
TPath ExtractBaseName(const TPath& path);

// `path` up to and including its last "/"; empty text when it has none.
TPath ExtractFolder(const TPath& path);

// Empty text stays empty; text ending in "/" is returned as it is; other text gets a "/".
TPath AddBackslash(const TPath& text);

// `folder` and `name` with exactly one "/" between them when the folder does not already end in
// one. The folder is expected not to be empty.
TPath JoinPath(const TPath& folder, const TPath& name);

// The desktop folder with a trailing "/": $XDG_DESKTOP_DIR, else the XDG_DESKTOP_DIR line of
// user-dirs.dirs in the user's configuration folder, else $HOME/Desktop. Empty text when none
// of these gives a path.
TPath GetDesktopFolder();

// Linux has neither; both give empty text.
TPath GetWindowsFolder();
TPath GetSystemFolder();

// "/opt/", or the text value "ProgramFilesDir" of the key
// HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion followed by "/" when that key
// opens with full access and the value is non-empty text (read as a stored path, StoredPath). A
// read error of the value gives the default; nothing is raised.
TPath GetProgramFilesFolder();

// The same with the value "CommonFilesDir" and the default "/opt/Common Files/".
TPath GetCommonFilesFolder();

// The user's documents folder without a trailing "/": $XDG_DOCUMENTS_DIR, else the
// XDG_DOCUMENTS_DIR line of user-dirs.dirs, else $HOME/Documents. Raises Exception "Could not find
// My Documents folder location." when none of these gives a path (no HOME).
TPath GetMyDocumentsFolder();

// The maker folder rule: the part of `programFolder` before the first "QUORVANE" found without
// regard to the case of a-z, followed by the matched text and "/"; else the same for "7QS"; else
// `programFilesFolder` followed by "Quorvane/". The program folder's own spelling is kept.
TPath GetMakerFolder(const TPath& programFolder, const TPath& programFilesFolder);

// The full path of the running executable (/proc/self/exe); empty text when it cannot be read.
TPath RunningExecutablePath();

// Every value of the standard folders, in the order they are computed, and the executable path
// they were computed for.
struct TStdFolders {
    TPath ExecutablePath;
    TPath DesktopFolder;
    TPath WindowsFolder;
    TPath SystemFolder;
    TPath ProgramFilesFolder;
    TPath CommonFilesFolder;
    TPath ProgramBaseName; // a file name, not program text
    TPath ProgramFolder;
    TPath MyDocumentsFolder;
    TPath UserDataFolder;
    TPath MakerFolder;
    TPath SharedDataFolder;
};

// Computes the standard folders for the executable at `exePath` (its program folder is the one
// UseProgramFolder kept, else the executable's folder), reading the environment and the
// registry now, and creates the per-user data folder (documents/Quorvane/<base name>/) with every
// missing folder above it; when it can be neither found nor created, the program folder stands in.
// Raises what GetMyDocumentsFolder raises.
TStdFolders ComputeStdFolders(const TPath& exePath);

// The shared data folder that the standard folders give a program in `programFolder` (with or
// without its trailing "/"): its maker folder followed by "Common Files/". Creates nothing.
TPath SharedDataFolderFor(const TPath& programFolder);

// The program's standard folders: ComputeStdFolders(exePath) kept as the global values that
// StdFolders() returns from then on (SuiteStartup calls it once). Raises what ComputeStdFolders
// raises, and then leaves the globals as they were.
void InitStdFolders(const TPath& exePath);

// The global standard folders; every value is empty text until InitStdFolders has run.
const TStdFolders& StdFolders();

} // namespace norvanta
