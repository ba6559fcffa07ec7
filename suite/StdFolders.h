// The standard folders that every program of the suite shares, worked out once at start-up, and the
// path helpers of the library. All texts are program text (Windows-1252); they become UTF-8 only
// where they meet the file system. The path separator is "/", and every folder value ends with it
// (the Windows and system folders, which Linux does not have, are empty text).
#pragma once

#include <string>

namespace norvanta {

// The maker's folder name, with its trailing separator.
inline constexpr const char* MakerFolderName = "Quorvane/";

// The file name part of `path` (after the last "/") less its extension (the text from the last
// dot of the name on). "/x/Norvanta" and "/x/Norvanta.exe" both give "Norvanta".
std::string ExtractBaseName(const std::string& path);

// `path` up to and including its last "/"; empty text when it has none.
std::string ExtractFolder(const std::string& path);

// Empty text stays empty; text ending in "/" is returned as it is; other text gets a "/".
std::string AddBackslash(const std::string& text);

// `folder` and `name` with exactly one "/" between them when the folder does not already end in
// one. The folder is expected not to be empty.
std::string JoinPath(const std::string& folder, const std::string& name);

// The desktop folder with a trailing "/": $XDG_DESKTOP_DIR, else the XDG_DESKTOP_DIR line of
// user-dirs.dirs in the user's configuration folder, else $HOME/Desktop. Empty text when none
// of these gives a path.
std::string GetDesktopFolder();

// Linux has neither; both give empty text.
std::string GetWindowsFolder();
std::string GetSystemFolder();

// "/opt/", or the text value "ProgramFilesDir" of the key
// HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion followed by "/" when that key
// opens with full access and the value is non-empty text. A read error of the value gives the
// default; nothing is raised.
std::string GetProgramFilesFolder();

// The same with the value "CommonFilesDir" and the default "/opt/Common Files/".
std::string GetCommonFilesFolder();

// The user's documents folder without a trailing "/": $XDG_DOCUMENTS_DIR, else the
// XDG_DOCUMENTS_DIR line of user-dirs.dirs, else $HOME/Documents. Raises Exception "Could not find
// My Documents folder location." when none of these gives a path (no HOME).
std::string GetMyDocumentsFolder();

// The maker folder rule: the part of `programFolder` before the first "QUORVANE" found without
// regard to the case of a-z, followed by the matched text and "/"; else the same for "7QS"; else
// `programFilesFolder` followed by "Quorvane/". The program folder's own spelling is kept.
std::string GetMakerFolder(const std::string& programFolder, const std::string& programFilesFolder);

// The full path of the running executable (/proc/self/exe); empty text when it cannot be read.
std::string RunningExecutablePath();

// Every value of the standard folders, in the order they are computed, and the executable path
// they were computed for.
struct TStdFolders {
    std::string ExecutablePath;
    std::string DesktopFolder;
    std::string WindowsFolder;
    std::string SystemFolder;
    std::string ProgramFilesFolder;
    std::string CommonFilesFolder;
    std::string ProgramBaseName;
    std::string ProgramFolder;
    std::string MyDocumentsFolder;
    std::string UserDataFolder;
    std::string MakerFolder;
    std::string SharedDataFolder;
};

// Computes the standard folders for the executable at `exePath` (its program folder is the one
// UseProgramFolder kept, else the executable's folder), reading the environment and the
// registry now, and creates the per-user data folder (documents/Quorvane/<base name>/) with every
// missing folder above it; when it can be neither found nor created, the program folder stands in.
// Raises what GetMyDocumentsFolder raises.
TStdFolders ComputeStdFolders(const std::string& exePath);

// The shared data folder that the standard folders give a program in `programFolder` (with or
// without its trailing "/"): its maker folder followed by "Common Files/". Creates nothing.
std::string SharedDataFolderFor(const std::string& programFolder);

// The program's standard folders: ComputeStdFolders(exePath) kept as the global values that
// StdFolders() returns from then on (SuiteStartup calls it once). Raises what ComputeStdFolders
// raises, and then leaves the globals as they were.
void InitStdFolders(const std::string& exePath);

// The global standard folders; every value is empty text until InitStdFolders has run.
const TStdFolders& StdFolders();

} // namespace norvanta
