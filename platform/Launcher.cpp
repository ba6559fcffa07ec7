#include "platform/Launcher.h"

#include "data/Errors.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace norvanta {

TLaunchResult TLaunchResult::Failure(int error) {
    return {error, SysErrorMessage(error)};
}

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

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

void WriteErrno(int fd, int error) {
    while (::write(fd, &error, sizeof error) < 0 && errno == EINTR) {
    }
}

// Double fork: the intermediate child ends at once and is reaped here, so the program becomes
// a child of init and never a zombie of ours. The close-on-exec pipe stays open exactly until
// execve succeeds; an errno written into it by the grandchild is the failure. Between fork and
// exec only async-signal-safe calls are made, since the caller may run other threads.
TLaunchResult SpawnDetached(const std::string& file, const std::vector<std::string>& args,
                            const std::string& workingDir) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(file.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const char* dir = workingDir.empty() ? nullptr : workingDir.c_str();

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return TLaunchResult::Failure(errno);
    pid_t pid = ::fork();
    if (pid < 0) {
        int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return TLaunchResult::Failure(error);
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild < 0) {
            WriteErrno(fds[1], errno);
            ::_exit(127);
        }
        if (grandchild > 0)
            ::_exit(0);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig)
            ::sigaction(sig, &standard, nullptr);
        if (dir && ::chdir(dir) != 0) {
            WriteErrno(fds[1], errno);
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), environ);
        WriteErrno(fds[1], errno);
        ::_exit(127);
    }
    ::close(fds[1]);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    while ((n = ::read(fds[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(fds[0]);
    if (n == static_cast<ssize_t>(sizeof error))
        return TLaunchResult::Failure(error);
    return TLaunchResult::Success();
}

// Runs a helper program and returns what it writes to its standard output (at most 64 KiB),
// waiting no longer than a few seconds; empty when it cannot be run.
std::string RunAndRead(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return {};
    }

    std::string output;
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    bool finished = false;
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed >= 5000)
            break;
        pollfd pfd{fds[0], POLLIN, 0};
        int ready = ::poll(&pfd, 1, static_cast<int>(5000 - elapsed));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            finished = n == 0;
            break;
        }
        output.append(buffer, static_cast<size_t>(n));
        if (output.size() > 65536)
            break;
    }
    ::close(fds[0]);
    if (!finished)
        ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return finished ? output : std::string();
}

std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string> DataFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && *home)
        folders.emplace_back(home);
    else if (const char* h = std::getenv("HOME"))
        folders.push_back(std::string(h) + "/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

// The desktop-entry escapes of string values (\s \n \t \r \\), applied before the Exec quoting
// rules; any other backslash pair is left for those rules.
std::string UnescapeValue(const std::string& value) {
    std::string result;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        char next = value[++i];
        switch (next) {
        case 's':
            result += ' ';
            break;
        case 'n':
            result += '\n';
            break;
        case 't':
            result += '\t';
            break;
        case 'r':
            result += '\r';
            break;
        case '\\':
            result += '\\';
            break;
        default:
            result += '\\';
            result += next;
            break;
        }
    }
    return result;
}

// The Exec command of the default plain-text application, or empty when there is none that can
// be started without a terminal.
std::vector<std::string> TextEditorCommand(const std::string& path) {
    std::string id = Trim(RunAndRead("xdg-mime", {"query", "default", "text/plain"}));
    id = id.substr(0, id.find('\n'));
    id = id.substr(0, id.find(';'));
    if (id.empty() || id.find('/') != std::string::npos)
        return {};
    // "vendor-app.desktop" may also live as "vendor/app.desktop".
    std::vector<std::string> names = {id};
    if (auto dash = id.find('-'); dash != std::string::npos)
        names.push_back(id.substr(0, dash) + "/" + id.substr(dash + 1));
    for (const auto& folder : DataFolders()) {
        std::ifstream in;
        for (const auto& name : names) {
            in.open(folder + "/applications/" + name);
            if (in)
                break;
            in.clear();
        }
        if (!in.is_open())
            continue;
        std::string line, exec;
        bool inEntry = false, terminal = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && line.front() == '[') {
                inEntry = line == "[Desktop Entry]";
                continue;
            }
            auto equal = line.find('=');
            if (!inEntry || equal == std::string::npos)
                continue;
            std::string key = Trim(line.substr(0, equal));
            std::string value = Trim(line.substr(equal + 1));
            if (key == "Exec")
                exec = UnescapeValue(value);
            else if (key == "Terminal")
                terminal = value == "true";
        }
        if (terminal || exec.empty())
            return {};
        return DesktopExecCommand(exec, path);
    }
    return {};
}

} // namespace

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
    return SpawnDetached(file, args, workingDir);
}

TLaunchResult TSystemLauncher::OpenDocument(const std::string& pathOrUrl) {
    struct stat st {};
    std::string target = pathOrUrl;
    if (pathOrUrl.empty())
        return TLaunchResult::Failure(ENOENT);
    if (::stat(pathOrUrl.c_str(), &st) == 0)
        target = Absolute(pathOrUrl);
    else if (!LooksLikeAddress(pathOrUrl))
        return TLaunchResult::Failure(errno == 0 ? ENOENT : errno);
    return StartProgram("xdg-open", {target}, {});
}

TLaunchResult TSystemLauncher::OpenInTextEditor(const std::string& path) {
    std::string file = Absolute(path);
    std::vector<std::string> command = TextEditorCommand(file);
    if (!command.empty()) {
        std::string program = command.front();
        command.erase(command.begin());
        return StartProgram(program, command, {});
    }
    return OpenDocument(file);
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

std::vector<std::string> DesktopExecCommand(const std::string& exec, const std::string& path) {
    std::vector<std::string> words;
    {
        std::string word;
        bool inWord = false, quoted = false;
        for (size_t i = 0; i < exec.size(); ++i) {
            char c = exec[i];
            if (quoted) {
                if (c == '"')
                    quoted = false;
                else if (c == '\\' && i + 1 < exec.size())
                    word += exec[++i];
                else
                    word += c;
            } else if (c == ' ' || c == '\t' || c == '\n') {
                if (inWord)
                    words.push_back(std::move(word));
                word.clear();
                inWord = false;
            } else if (c == '"') {
                quoted = inWord = true;
            } else {
                word += c;
                inWord = true;
            }
        }
        if (quoted)
            return {};
        if (inWord)
            words.push_back(std::move(word));
    }

    std::vector<std::string> command;
    bool usedPath = false;
    for (const auto& word : words) {
        if (word == "%f" || word == "%F" || word == "%u" || word == "%U") {
            if (!path.empty())
                command.push_back(path);
            usedPath = true;
            continue;
        }
        std::string expanded;
        bool hadCode = false;
        for (size_t i = 0; i < word.size(); ++i) {
            if (word[i] != '%' || i + 1 == word.size()) {
                expanded += word[i];
                continue;
            }
            char code = word[++i];
            if (code == '%') {
                expanded += '%';
            } else if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
                expanded += path;
                usedPath = true;
            } else {
                hadCode = true;
            }
        }
        if (!expanded.empty() || !hadCode)
            command.push_back(std::move(expanded));
    }
    if (command.empty())
        return {};
    if (!usedPath && !path.empty())
        command.push_back(path);
    return command;
}

} // namespace norvanta
