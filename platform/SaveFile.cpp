#include "platform/SaveFile.h"

#include "base/HugePages.h"
#include "base/Path.h"
#include "base/UniqueFd.h"
#include "platform/FileCopy.h"
#include "platform/StagedFile.h"
#include "platform/TestStop.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace norvanta {

namespace {

// A symbolic link is replaced through its target, as an editor saving "through" the link would.
std::string ResolveLink(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string out(real);
    std::free(real);
    return out;
}

bool Writable(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

} // namespace

int ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    const TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid())
        return errno;
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    // Asking for one byte more than the size tells in the same call whether the file ended there.
    size_t capacity = static_cast<size_t>(st.st_size) + 1;
    size_t used = 0;
    bytes.reserve(capacity);
    PreferHugePages(bytes.data(), bytes.capacity());
    bytes.resize(capacity);
    for (;;) {
        ssize_t n = ::read(fd.Get(), bytes.data() + used, capacity - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            bytes.clear();
            return errno;
        }
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
        if (used < capacity)
            break;
        capacity *= 2; // the file grew while we read it
        bytes.resize(capacity);
    }
    bytes.resize(used);
    return 0;
}

int SaveFileAtomic(const std::string& path, std::string_view bytes, TLinkRule links) {
    return SaveFilesAtomic({{path, bytes}}, nullptr, links);
}

int SaveFilesAtomic(const std::vector<std::pair<std::string, std::string_view>>& files,
                    size_t* replaced, TLinkRule links) {
    struct TStaged {
        std::string Path;
        TStagedFile File;
    };
    std::vector<TStaged> staged;
    staged.reserve(files.size());
    if (replaced)
        *replaced = 0;
    // Every file is written and flushed before the first target is replaced: a file that cannot
    // be written leaves every target as it was (the staged ones go with `staged`).
    for (const auto& [requested, bytes] : files) {
        std::string path = links == TLinkRule::FollowLinks ? ResolveLink(requested) : requested;
        struct stat old;
        const bool exists = ::stat(path.c_str(), &old) == 0;
        // What a save killed half-way left beside the file goes before this one adds its own.
        RemoveStaleCopies(FolderOf(path));
        TStagedFile file(path);
        if (file.Error())
            return file.Error();
        const int fd = file.Fd();
        if (!WriteAll(fd, bytes))
            return errno;
        if (exists && ::fchmod(fd, old.st_mode & 07777) != 0)
            return errno;
        if (::fsync(fd) != 0)
            return errno;
        staged.push_back({std::move(path), std::move(file)});
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        if (::rename(staged[i].File.Path().c_str(), staged[i].Path.c_str()) != 0)
            return errno;
        staged[i].File.Placed();
        if (replaced)
            *replaced = i + 1;
        if (i == 0 && staged.size() > 1)
            TestStop("between-renames");
        // Make the rename itself durable; a failure here does not undo the replacement.
        const TUniqueFd dir(
            ::open(FolderOf(staged[i].Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.Valid())
            ::fsync(dir.Get());
    }
    return 0;
}

bool MayReplaceFile(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !Writable(path))
        return false;
    std::string folder = FolderOf(path);
    while (::stat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT || folder == "/" || folder == ".")
            return false;
        folder = FolderOf(folder);
    }
    return S_ISDIR(st.st_mode) && Writable(folder) &&
           ::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) == 0;
}

namespace {
std::atomic<int> gLockTimeout{5000};
} // namespace

void SetFileLockTimeout(int milliseconds) {
    gLockTimeout = milliseconds;
}

int FileLockTimeout() {
    return gLockTimeout;
}

TFileLock::TFileLock(const std::string& path, bool create) {
    int flags = O_RDONLY | O_CLOEXEC;
    if (create)
        flags |= O_CREAT;
    TUniqueFd fd(::open(path.c_str(), flags, 0666));
    if (!fd.Valid()) {
        FError = errno;
        return;
    }
    // Polled, not blocking: flock has no time limit of its own. The pause grows from 1 ms, so an
    // uncontended or briefly held lock costs next to nothing.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(FileLockTimeout());
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EINTR)
            continue;
        if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            FError = err;
            return;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    FFd = std::move(fd);
}

// Closing the last descriptor releases the lock.
TFileLock::~TFileLock() = default;

} // namespace norvanta
