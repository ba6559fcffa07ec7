#include "platform/Launcher.h"

#include "data/Errors.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace norvanta {

TLaunchResult TLaunchResult::Failure(int error) {
    return {error, SysErrorMessage(error)};
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

bool LooksLikeAddress(const std::string& text) {
    auto colon = text.find(':');
    if (colon == std::string::npos || colon < 2 ||
        !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

std::string FindOnPath(const std::string& name) {
    const char* env = std::getenv("PATH");
    std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start) {
            std::string candidate = path.substr(start, end - start) + "/" + name;
            if (IsExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

TLaunchResult TRecordingLauncher::StartProgram(const std::string& path,
                                               const std::vector<std::string>& args,
                                               const std::string& workingDir) {
    Launches.push_back({TKind::Program, path, args, workingDir});
    return Result;
}

TLaunchResult TRecordingLauncher::OpenDocument(const std::string& pathOrUrl) {
    Launches.push_back({TKind::Document, pathOrUrl, {}, {}});
    return Result;
}

TLaunchResult TRecordingLauncher::OpenInTextEditor(const std::string& path) {
    Launches.push_back({TKind::TextEditor, path, {}, {}});
    return Result;
}

std::vector<std::string> SplitCommandLine(const std::string& params) {
    std::vector<std::string> args;
    const size_t n = params.size();
    size_t i = 0;
    for (;;) {
        while (i < n && (params[i] == ' ' || params[i] == '\t'))
            ++i;
        if (i == n)
            return args;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            char c = params[i];
            if (!quoted && (c == ' ' || c == '\t'))
                break;
            if (c == '\\') {
                size_t count = 0;
                while (i < n && params[i] == '\\') {
                    ++count;
                    ++i;
                }
                if (i < n && params[i] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(count, '\\');
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < n && params[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
                continue;
            }
            arg += c;
            ++i;
        }
        args.push_back(std::move(arg));
    }
}

} // namespace norvanta
