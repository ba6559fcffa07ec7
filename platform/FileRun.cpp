#include "platform/FileRun.h"

#include "base/Ansi.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace norvanta {

bool TBrowseDlg::Execute() {
    return FShow && FShow(*this);
}

TFileRun::TFileRun(ILauncher& launcher, TBrowseDlg::TShowFunction showBrowseDlg,
                   TErrorReporter reportError)
    : FLauncher(launcher), FReportError(std::move(reportError)),
      FBrowseDlg(std::move(showBrowseDlg)) {}

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The program to start for `file`: the file itself when it is a path to an executable file,
// or what PATH gives for a bare name; empty for anything else.
std::string ProgramFile(const std::string& file) {
    if (file.find('/') == std::string::npos)
        return file.empty() ? file : FindOnPath(file);
    return IsExecutableFile(file) ? file : std::string();
}

// The file as the shell would find it: relative to Directory when one is given.
std::string InDirectory(const std::string& directory, const std::string& file) {
    if (directory.empty() || file.empty() || file.front() == '/')
        return file;
    return directory.back() == '/' ? directory + file : directory + "/" + file;
}

} // namespace

bool TFileRun::Execute() {
    std::string file = FFileName;
    if (FBrowse) {
        if (!FBrowseDlg.Execute())
            return false;
        file = FBrowseDlg.FileName();
    }

    TLaunchResult result;
    const std::string located = InDirectory(FDirectory, file);
    if (FDirectory.empty() && (SameText(file, "notepad") || SameText(file, "notepad.exe"))) {
        std::vector<std::string> args = SplitCommandLine(FParameters);
        result = FLauncher.OpenInTextEditor(args.empty() ? std::string() : args.front());
    } else if (std::string program = ProgramFile(located); !program.empty()) {
        result = FLauncher.StartProgram(program, SplitCommandLine(FParameters), FDirectory);
    } else {
        // A missing file is looked for where the program was, so that the failure names that place.
        result =
            FLauncher.OpenDocument(Exists(located) || !LooksLikeAddress(file) ? located : file);
    }

    if (result.Ok())
        return true;
    if (FReportError)
        FReportError(result.Message);
    return false;
}

} // namespace norvanta
