#include "platform/FileCopy.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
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

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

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
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n)))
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

std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

namespace {

// Copies `source` into a new temporary file beside `target`, flushed to disk when `flush` says so;
// returns the temporary file's name, or empty text (and nothing left behind) on failure.
std::string StageCopy(const std::string& source, const std::string& target, bool flush) {
    TFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0)
        return {};
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};

    // A short name of its own, so that a target name near the length limit still copies.
    std::string temp = FolderOf(target) + "/.norvanta-copy.XXXXXX";
    TFd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.Get() < 0)
        return {};
    bool ok = ::fchmod(out.Get(), (st.st_mode & 0777) | S_IWUSR) == 0 &&
              CopyContents(in.Get(), out.Get()) && (!flush || ::fsync(out.Get()) == 0);
    ok = ::close(out.Release()) == 0 && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

bool SyncFolder(const std::string& folder, bool wholeFileSystem) {
    TFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0)
        return false;
    return (wholeFileSystem ? ::syncfs(dir.Get()) : ::fsync(dir.Get())) == 0;
}

} // namespace

std::vector<bool> CopyFilesReplace(const std::vector<std::pair<std::string, std::string>>& copies) {
    std::vector<std::string> temps;
    temps.reserve(copies.size());
    std::vector<std::string> folders;
    // A single copy flushes its own file; a batch flushes the file system once for all of them.
    const bool flushEach = copies.size() == 1;
    for (const auto& [source, target] : copies) {
        temps.push_back(StageCopy(source, target, flushEach));
        std::string folder = FolderOf(target);
        if (!temps.back().empty() &&
            std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    // One flush of each file system makes every staged copy durable before any of them replaces
    // its target: a crash never leaves a target renamed over an empty file, and a build with
    // hundreds of regions does not wait for hundreds of separate flushes.
    std::vector<std::string> unsynced;
    for (const auto& folder : folders)
        if (!flushEach && !SyncFolder(folder, true))
            unsynced.push_back(folder);

    std::vector<bool> done(copies.size(), false);
    for (size_t i = 0; i < copies.size(); ++i) {
        if (temps[i].empty())
            continue;
        if (std::find(unsynced.begin(), unsynced.end(), FolderOf(copies[i].second)) !=
            unsynced.end()) {
            ::unlink(temps[i].c_str());
            continue;
        }
        done[i] = ::rename(temps[i].c_str(), copies[i].second.c_str()) == 0;
        if (!done[i])
            ::unlink(temps[i].c_str());
    }
    // Make the new names themselves durable; the copies already succeeded, so a refusal here
    // changes nothing for the caller.
    for (const auto& folder : folders)
        SyncFolder(folder, false);
    return done;
}

bool CopyFileReplace(const std::string& source, const std::string& target) {
    return CopyFilesReplace({{source, target}}).front();
}

} // namespace norvanta
