#include "platform/SystemLauncher.h"

#include "base/UniqueFd.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace norvanta {

namespace {

std::string CurrentFolder() {
    std::string buffer(256, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

// A relative path would otherwise be read from the child's working folder, or taken for an
// option by the program that receives it.
std::string Absolute(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return path;
    return CurrentFolder() + "/" + path;
}

// The kernel's own verdict on a file it is asked to run. GLib hands a file that the kernel
// refuses with ENOEXEC to /bin/sh, as execvp does; a program is never run through a shell here,
// so a file that is neither an ELF binary nor a "#!" script is refused as the kernel refuses it.
int ExecutableFormatError(const std::string& file) {
    const TUniqueFd fd(
        ::access(file.c_str(), X_OK) == 0 ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC) : -1);
    if (!fd.Valid())
        return 0; // the spawn reports why it cannot be run
    char head[4] = {};
    ssize_t n;
    while ((n = ::read(fd.Get(), head, sizeof head)) < 0 && errno == EINTR) {
    }
    const bool elf =
        n == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
    const bool script = n >= 2 && head[0] == '#' && head[1] == '!';
    return elf || script ? 0 : ENOEXEC;
}

// The outcome of one of the launch calls, whose message is the caller's to free.
TLaunchResult LaunchOutcome(int error, char* message) {
    if (error == 0)
        return TLaunchResult::Success();
    TLaunchResult result = TLaunchResult::Failure(error);
    if (message) {
        result.Message = message;
        std::free(message);
    }
    return result;
}

} // namespace

TLaunchResult TSystemLauncher::StartProgram(const std::string& path,
                                            const std::vector<std::string>& args,
                                            const std::string& workingDir) {
    std::string file;
    if (path.find('/') != std::string::npos)
        file = Absolute(path);
    else if (!path.empty())
        file = FindOnPath(path);
    if (file.empty())
        return TLaunchResult::Failure(ENOENT);
    // GLib reports a working folder it cannot enter without the reason; ask the system first.
    struct stat st {};
    if (!workingDir.empty() && ::stat(workingDir.c_str(), &st) != 0)
        return TLaunchResult::Failure(errno);
    if (!workingDir.empty() && !S_ISDIR(st.st_mode))
        return TLaunchResult::Failure(ENOTDIR);
    if (int error = ExecutableFormatError(file))
        return TLaunchResult::Failure(error);

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(file.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    char* message = nullptr;
    const int error = FCalls.SpawnDetached(workingDir.empty() ? nullptr : workingDir.c_str(),
                                           argv.data(), &message);
    return LaunchOutcome(error, message);
}

TLaunchResult TSystemLauncher::OpenDocument(const std::string& pathOrUrl) {
    if (pathOrUrl.empty())
        return TLaunchResult::Failure(ENOENT);
    std::string uri;
    struct stat st {};
    if (::stat(pathOrUrl.c_str(), &st) == 0) {
        char* text = FCalls.FileUri(Absolute(pathOrUrl).c_str());
        if (!text)
            throw std::bad_alloc();
        uri = text;
        std::free(text);
    } else if (LooksLikeAddress(pathOrUrl)) {
        uri = pathOrUrl;
    } else {
        return TLaunchResult::Failure(errno == 0 ? ENOENT : errno);
    }
    char* message = nullptr;
    const int error = FCalls.OpenUri(uri.c_str(), &message);
    return LaunchOutcome(error, message);
}

TLaunchResult TSystemLauncher::OpenInTextEditor(const std::string& path) {
    const std::string file = Absolute(path);
    char* message = nullptr;
    const int error = FCalls.OpenInTextEditor(file.c_str(), &message);
    if (error >= 0)
        return LaunchOutcome(error, message);
    return file.empty() ? TLaunchResult::Failure(ENOENT) : OpenDocument(file);
}

std::string TSystemLauncher::TextEditorName() {
    char* text = FCalls.TextEditorName();
    if (!text)
        return {};
    std::string name = text;
    std::free(text);
    return name;
}

TLaunchResult TSystemLauncher::StartInTerminal(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty() || argv.front().front() != '/' ||
        !IsExecutableFile(argv.front()))
        return TLaunchResult::Failure(ENOENT);
    std::vector<char*> words;
    words.reserve(argv.size() + 1);
    for (const auto& word : argv)
        words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    char* message = nullptr;
    const int error = FCalls.SpawnInTerminal(words.data(), &message);
    return LaunchOutcome(error, message);
}

} // namespace norvanta
