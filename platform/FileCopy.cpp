#include "platform/FileCopy.h"

#include "data/Path.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace norvanta {

namespace {

// Closes a descriptor at scope exit unless released.
class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    int Release() { return std::exchange(FFd, -1); }

private:
    int FFd;
};

bool CopyByBuffer(int in, int out) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!WriteAll(out, std::string_view(buffer.data(), static_cast<size_t>(n))))
            return false;
    }
}

// copy_file_range lets the kernel (or the file system, by sharing extents) do the work; where it
// is not supported for this pair of files, the plain loop takes over from the start.
bool CopyContents(int in, int out) {
    bool first = true;
    for (;;) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
        if (n > 0) {
            first = false;
            continue;
        }
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (first && (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
                      errno == EPERM))
            return CopyByBuffer(in, out);
        return false;
    }
}

} // namespace

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

namespace {

constexpr const char* kCopyPrefix = ".norvanta-copy-";

// Whether the process `pid` still runs (or might: a process of another user counts as running).
bool ProcessRuns(long pid) {
    if (pid <= 0 || pid > INT_MAX)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// Reads the decimal number at the start of `text`; false when there is none or it is too long.
bool LeadingNumber(std::string_view text, long& number, size_t& used) {
    number = 0;
    used = 0;
    while (used < text.size() && used < 10 && text[used] >= '0' && text[used] <= '9')
        number = number * 10 + (text[used++] - '0');
    return used > 0;
}

// The process that owns a temporary file name of ours, 0 for the older copy name (no process
// recorded), or -1 when the name is none of ours.
long TemporaryOwner(std::string_view name) {
    long pid = 0;
    size_t used = 0;
    if (name.rfind(kCopyPrefix, 0) == 0) {
        std::string_view rest = name.substr(std::strlen(kCopyPrefix));
        if (!LeadingNumber(rest, pid, used) || rest.substr(used, 1) != ".")
            return -1;
        return pid;
    }
    if (name.rfind(".norvanta-copy.", 0) == 0 && name.size() == 21)
        return 0;
    // SaveTemporaryName: "." NAME ".tmp-" PID "-" N
    const size_t tmp = name.rfind(".tmp-");
    if (name.empty() || name[0] != '.' || tmp == std::string_view::npos || tmp == 0)
        return -1;
    std::string_view rest = name.substr(tmp + 5);
    long counter = 0;
    size_t counterUsed = 0;
    if (!LeadingNumber(rest, pid, used) || rest.substr(used, 1) != "-" ||
        !LeadingNumber(rest.substr(used + 1), counter, counterUsed) ||
        used + 1 + counterUsed != rest.size())
        return -1;
    return pid;
}

// Copies `source` into a new temporary file beside `target`, flushed to disk when `flush` says so;
// returns the temporary file's name, or empty text (and nothing left behind) with `error` set on
// failure.
std::string StageCopy(const std::string& source, const std::string& target, bool flush,
                      int& error) {
    auto fail = [&error](int err) {
        error = err ? err : EIO;
        return std::string();
    };
    // A read-only file in the shared folder is somebody's decision to keep it; a rename would
    // replace it all the same, so the copy refuses it as the system's copy does.
    struct stat old {};
    if (::lstat(target.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode))
            return fail(EISDIR);
        if (S_ISREG(old.st_mode) &&
            ((old.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS)))
            return fail(EACCES);
    }
    TFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.Get() < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);

    // A short name of its own, so that a target name near the length limit still copies; the
    // process number lets a later copy tell a file left by a killed run from one in progress.
    std::string temp =
        FolderOf(target) + "/" + kCopyPrefix + std::to_string(::getpid()) + ".XXXXXX";
    TFd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.Get() < 0)
        return fail(errno);
    int err = 0;
    if (::fchmod(out.Get(), (st.st_mode & 0777) | S_IWUSR) != 0 ||
        !CopyContents(in.Get(), out.Get()) || (flush && ::fsync(out.Get()) != 0))
        err = errno;
    if (::close(out.Release()) != 0 && !err)
        err = errno;
    if (err) {
        ::unlink(temp.c_str());
        return fail(err);
    }
    return temp;
}

int SyncFolder(const std::string& folder, bool wholeFileSystem) {
    TFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0)
        return errno;
    return (wholeFileSystem ? ::syncfs(dir.Get()) : ::fsync(dir.Get())) == 0 ? 0 : errno;
}

} // namespace

std::string SaveTemporaryName(const std::string& folder, const std::string& name,
                              unsigned counter) {
    return folder + "/." + name + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter);
}

void RemoveStaleCopies(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            continue;
        const long owner = TemporaryOwner(entry->d_name);
        if (owner < 0 || (owner > 0 && ProcessRuns(owner)))
            continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

TCopyOutcome CopyFilesReplace(const std::vector<std::pair<std::string, std::string>>& copies) {
    TCopyOutcome outcome;
    std::vector<std::string> folders;
    for (const auto& copy : copies) {
        std::string folder = FolderOf(copy.second);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const auto& folder : folders)
        RemoveStaleCopies(folder);

    std::vector<std::string> temps;
    temps.reserve(copies.size());
    auto dropTemps = [&temps] {
        for (const auto& temp : temps)
            ::unlink(temp.c_str());
    };
    // A single copy flushes its own file; a batch flushes the file system once for all of them.
    const bool flushEach = copies.size() == 1;
    for (size_t i = 0; i < copies.size(); ++i) {
        int err = 0;
        std::string temp = StageCopy(copies[i].first, copies[i].second, flushEach, err);
        if (temp.empty()) {
            dropTemps();
            return {err, i};
        }
        temps.push_back(std::move(temp));
    }
    // One flush of each file system makes every staged copy durable before any of them replaces
    // its target: a crash never leaves a target renamed over an empty file, and a build with
    // hundreds of regions does not wait for hundreds of separate flushes.
    if (!flushEach) {
        for (const auto& folder : folders) {
            if (int err = SyncFolder(folder, true)) {
                dropTemps();
                auto at = std::find_if(copies.begin(), copies.end(), [&](const auto& copy) {
                    return FolderOf(copy.second) == folder;
                });
                return {err, static_cast<size_t>(at - copies.begin())};
            }
        }
    }
    for (size_t i = 0; i < copies.size(); ++i) {
        if (::rename(temps[i].c_str(), copies[i].second.c_str()) != 0) {
            // Only a target changed under our hands gets here: the checks of the staging passed.
            if (outcome.Ok())
                outcome = {errno ? errno : EIO, i};
            ::unlink(temps[i].c_str());
        }
    }
    // Make the new names themselves durable; the copies already succeeded, so a refusal here
    // changes nothing for the caller.
    for (const auto& folder : folders)
        SyncFolder(folder, false);
    return outcome;
}

const std::string& FailedCopyFile(const std::string& source, const std::string& target) {
    struct stat st {};
    const bool readable = ::stat(source.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                          ::access(source.c_str(), R_OK) == 0;
    return readable ? target : source;
}

bool CopyFileReplace(const std::string& source, const std::string& target, int* error) {
    const TCopyOutcome outcome = CopyFilesReplace({{source, target}});
    if (error)
        *error = outcome.Error;
    return outcome.Ok();
}

} // namespace norvanta
