#include "suite/StdFolders.h"

#include "base/Errors.h"
#include "platform/Registry.h"
#include "suite/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace norvanta {

namespace {

TStdFolders GStdFolders;

const char* const CurrentVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";

// An environment variable's bytes; empty when unset.
TPath EnvPath(const char* name) {
    const char* value = std::getenv(name);
    return value ? TPath(value) : TPath();
}

TPath UserConfigFolder() {
    TPath config = EnvPath("XDG_CONFIG_HOME");
    if (!config.empty() && config.front() == '/')
        return config;
    TPath home = EnvPath("HOME");
    return home.empty() ? std::string() : JoinPath(home, ".config");
}

// One entry of the freedesktop user-dirs.dirs file: `key="$HOME/Folder"` or `key="/abs/path"`.
// Any other form is not a valid entry and gives empty text, as does a missing file. Read anew at
// each call: GLib's g_get_user_special_dir keeps what it read once (after a reload, a folder the
// file no longer names keeps its old value, and $HOME stays the home folder of its first call).
TPath UserDirsEntry(const std::string& key) {
    TPath config = UserConfigFolder();
    if (config.empty())
        return {};
    std::ifstream in(JoinPath(config, "user-dirs.dirs"), std::ios::binary);
    std::string line;
    TPath found;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        size_t eq = line.find('=', start);
        if (eq == std::string::npos || line.compare(start, eq - start, key) != 0)
            continue;
        std::string raw = line.substr(eq + 1);
        while (!raw.empty() && (raw.back() == '\r' || raw.back() == ' ' || raw.back() == '\t'))
            raw.pop_back();
        if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"')
            continue;
        TPath value;
        for (size_t i = 1; i + 1 < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 2 < raw.size())
                ++i;
            value += raw[i];
        }
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            TPath home = EnvPath("HOME");
            if (home.empty())
                continue;
            found = home + value.substr(5);
        } else if (!value.empty() && value.front() == '/') {
            found = value;
        }
    }
    return found;
}

// An XDG user folder: the environment first, then user-dirs.dirs, then a folder below HOME.
TPath XdgUserFolder(const char* key, const char* fallbackName) {
    TPath folder = EnvPath(key);
    if (folder.empty())
        folder = UserDirsEntry(key);
    if (folder.empty()) {
        TPath home = EnvPath("HOME");
        if (!home.empty())
            folder = JoinPath(home, fallbackName);
    }
    return folder;
}

// The machine-wide folder named by `valueName`, as GetProgramFilesFolder describes it. Any failure
// of the registry leaves the default: at start-up a missing folder setting is not an error.
TPath MachineFolder(const char* valueName, const TPath& defaultFolder) {
    TPath result = defaultFolder;
    try {
        TRegistry reg(RootKey::LocalMachine);
        if (reg.OpenKey(CurrentVersionKey, false)) {
            try {
                TPath value = StoredPath(reg.ReadString(valueName));
                if (!value.empty())
                    result = value + "/";
            } catch (const Exception&) {
            }
            reg.CloseKey();
        }
    } catch (const Exception&) {
    }
    return result;
}

// Finds `word` (upper case) in `text` comparing a-z without regard to case; npos when absent.
size_t FindIgnoringAsciiCase(const std::string& text, const std::string& word) {
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper.find(word);
}

bool EnsureFolder(const TPath& folder) {
    const std::filesystem::path path(folder);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return true;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

} // namespace

TPath ExtractBaseName(const TPath& path) {
    TPath name = FileNameOf(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

TPath ExtractFolder(const TPath& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? TPath() : path.substr(0, slash + 1);
}

TPath AddBackslash(const TPath& text) {
    if (text.empty() || text.back() == '/')
        return text;
    return text + "/";
}

TPath JoinPath(const TPath& folder, const TPath& name) {
    // In UTF-8 no byte of a longer character is "/", so the last byte tells.
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

TPath GetDesktopFolder() {
    return AddBackslash(XdgUserFolder("XDG_DESKTOP_DIR", "Desktop"));
}

TPath GetWindowsFolder() {
    return {};
}

TPath GetSystemFolder() {
    return {};
}

TPath GetProgramFilesFolder() {
    return MachineFolder("ProgramFilesDir", "/opt/");
}

TPath GetCommonFilesFolder() {
    return MachineFolder("CommonFilesDir", "/opt/Common Files/");
}

TPath GetMyDocumentsFolder() {
    TPath folder = XdgUserFolder("XDG_DOCUMENTS_DIR", "Documents");
    if (folder.empty())
        throw Exception("Could not find My Documents folder location.");
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

TPath GetMakerFolder(const TPath& programFolder, const TPath& programFilesFolder) {
    // The program folder keeps its own spelling: on a file system that tells case apart, an
    // upper-cased path would name a folder that does not exist.
    for (const std::string word : {"QUORVANE", "7QS"}) {
        size_t at = FindIgnoringAsciiCase(programFolder, word);
        if (at != std::string::npos)
            return programFolder.substr(0, at + word.size()) + "/";
    }
    return programFilesFolder + MakerFolderName;
}

TPath RunningExecutablePath() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? TPath() : exe.native();
}

TStdFolders ComputeStdFolders(const TPath& exePath) {
    TStdFolders f;
    f.ExecutablePath = exePath;
    f.DesktopFolder = GetDesktopFolder();
    f.WindowsFolder = GetWindowsFolder();
    f.SystemFolder = GetSystemFolder();
    f.ProgramFilesFolder = GetProgramFilesFolder();
    f.CommonFilesFolder = GetCommonFilesFolder();
    f.ProgramBaseName = ExtractBaseName(exePath);
    f.ProgramFolder = ProgramFolderFor(exePath);
    f.MyDocumentsFolder = AddBackslash(GetMyDocumentsFolder());
    f.UserDataFolder = f.MyDocumentsFolder + MakerFolderName + f.ProgramBaseName + "/";
    if (!EnsureFolder(f.UserDataFolder))
        f.UserDataFolder = f.ProgramFolder;
    f.MakerFolder = GetMakerFolder(f.ProgramFolder, f.ProgramFilesFolder);
    f.SharedDataFolder = f.MakerFolder + "Common Files/";
    return f;
}

TPath SharedDataFolderFor(const TPath& programFolder) {
    return GetMakerFolder(AddBackslash(programFolder), GetProgramFilesFolder()) + "Common Files/";
}

void InitStdFolders(const TPath& exePath) {
    GStdFolders = ComputeStdFolders(exePath);
}

const TStdFolders& StdFolders() {
    return GStdFolders;
}

} // namespace norvanta
