#include "suite/ProgramFolder.h"

#include "base/Errors.h"
#include "platform/FileCopy.h"
#include "suite/StdFolders.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace norvanta {

namespace {

std::string GChosenFolder;

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// $XDG_DATA_HOME, which the base directory rules ignore unless it is an absolute path.
std::string UserDataHome() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return WithSlash(data);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return WithSlash(home) + ".local/share/";
    return {};
}

void MakeFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder)) {
        const int err = ec ? ec.value() : ENOTDIR;
        throw Exception("Could not create the program folder " + folder + ": " +
                        SysErrorMessage(err));
    }
}

} // namespace

TProgramFolderChoice ChooseProgramFolder(const TPath& exePath, const TPath& requested) {
    if (!requested.empty()) {
        std::error_code ec;
        std::string folder = std::filesystem::absolute(requested, ec).string();
        return {WithSlash(ec ? requested : folder), {}};
    }
    TPath exeFolder = ExtractFolder(exePath);
    if (exeFolder.empty())
        exeFolder = "./";
    if (IsFile(exeFolder + "Norvanta.csv"))
        return {exeFolder, {}};
    const std::string parent = exeFolder.substr(0, exeFolder.size() - 1);
    const bool inBin = parent.size() >= 4 && parent.compare(parent.size() - 4, 4, "/bin") == 0;
    const std::string dataHome = UserDataHome();
    if (!inBin || dataHome.empty())
        return {exeFolder, {}};
    const std::string prefix = parent.substr(0, parent.size() - 3);
    return {dataHome + "Quorvane/Norvanta/", prefix + "share/norvanta/"};
}

void PrepareProgramFolder(const TProgramFolderChoice& choice) {
    if (choice.InstalledCopies.empty())
        return;
    MakeFolder(choice.Folder + "bak");
    // The build installs into the shared data folder beside it and does not make that folder.
    MakeFolder(choice.Folder + "../Common Files");
    for (const char* name :
         {"Norvanta.csv", "Regions.idx", "index.htm", "bak/Norvanta.csv", "bak/Regions.idx"}) {
        const std::string target = choice.Folder + name;
        const std::string source = choice.InstalledCopies + name;
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0 || !IsFile(source))
            continue;
        int err = 0;
        if (!CopyFileReplace(source, target, &err))
            throw Exception("Could not copy " + source + " to " + target + ": " +
                            SysErrorMessage(err));
    }
}

TPath UseProgramFolder(const TPath& exePath, const TPath& requested) {
    std::string exe = exePath;
    if (exe.empty()) {
        std::error_code ec;
        exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    }
    const TProgramFolderChoice choice = ChooseProgramFolder(exe, requested);
    PrepareProgramFolder(choice);
    GChosenFolder = choice.Folder;
    return choice.Folder;
}

TPath ProgramFolderFor(const TPath& exePath) {
    if (!GChosenFolder.empty())
        return GChosenFolder;
    return ExtractFolder(exePath);
}

void ResetProgramFolder() {
    GChosenFolder.clear();
}

} // namespace norvanta
