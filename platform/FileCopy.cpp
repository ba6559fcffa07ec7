#include "platform/FileCopy.h"

#include "base/Parallel.h"
#include "base/Path.h"
#include "base/UniqueFd.h"
#include "platform/StagedFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace norvanta {

namespace {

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

// Reads the decimal number at the start of `text`; false when there is none or it is too long.
bool LeadingNumber(std::string_view text, size_t& used) {
    used = 0;
    while (used < text.size() && used < 10 && text[used] >= '0' && text[used] <= '9')
        ++used;
    return used > 0;
}

// Whether `name` is one of our temporary names: a staged file's ".norvanta-copy-PID.XXXXXX", the
// same without the process number (".norvanta-copy.XXXXXX"), or a save's ".NAME.tmp-PID-N".
bool TemporaryName(std::string_view name) {
    size_t used = 0;
    if (name.rfind(kCopyPrefix, 0) == 0)
        return IsStagedName(name);
    if (name.rfind(".norvanta-copy.", 0) == 0 && name.size() == 21)
        return true;
    const size_t tmp = name.rfind(".tmp-");
    if (name.empty() || name[0] != '.' || tmp == std::string_view::npos || tmp == 0)
        return false;
    std::string_view rest = name.substr(tmp + 5);
    size_t counterUsed = 0;
    return LeadingNumber(rest, used) && rest.substr(used, 1) == "-" &&
           LeadingNumber(rest.substr(used + 1), counterUsed) &&
           used + 1 + counterUsed == rest.size();
}

// Copies `source` into a new staged file beside `target`, flushed to disk when `flush` says so,
// and puts it in `staged`; returns 0, or the errno with nothing left behind.
int StageCopy(const std::string& source, const std::string& target, bool flush,
              std::optional<TStagedFile>& staged) {
    // A read-only file in the shared folder is somebody's decision to keep it; a rename would
    // replace it all the same, so the copy refuses it as the system's copy does.
    struct stat old {};
    if (::lstat(target.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode))
            return EISDIR;
        if (S_ISREG(old.st_mode) &&
            ((old.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS)))
            return EACCES;
    }
    const TUniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.Valid())
        return errno;
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;

    // A short name of its own, so that a target name near the length limit still copies.
    TStagedFile out(target);
    if (out.Error())
        return out.Error();
    if (::fchmod(out.Fd(), (st.st_mode & 0777) | S_IWUSR) != 0 ||
        !CopyContents(in.Get(), out.Fd()) || (flush && ::fsync(out.Fd()) != 0))
        return errno ? errno : EIO;
    staged.emplace(std::move(out));
    return 0;
}

int SyncFolder(const std::string& folder, bool wholeFileSystem = true) {
    const TUniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid())
        return errno;
    return (wholeFileSystem ? ::syncfs(dir.Get()) : ::fsync(dir.Get())) == 0 ? 0 : errno;
}

int FsyncFolder(const std::string& folder) {
    return SyncFolder(folder, false);
}

} // namespace

void RemoveStaleCopies(const std::string& folder) {
    // A set of renames cut short is finished first: its staged files look abandoned too.
    FinishInterruptedSet(folder);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.' || !TemporaryName(entry->d_name))
            continue;
        // Removed while its lock is held, so that its maker, should it have just made it, sees it
        // gone once it has the lock and makes another.
        const TUniqueFd file(
            ::openat(fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!file.Valid())
            continue;
        struct stat st {
        }, named{};
        if (::fstat(file.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == st.st_ino && named.st_dev == st.st_dev)
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

TCopyOutcome CopyFilesReplace(const std::vector<std::pair<std::string, std::string>>& copies,
                              const std::function<void()>& beforeRenames) {
    std::vector<std::string> folders;
    for (const auto& copy : copies) {
        std::string folder = FolderOf(copy.second);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const auto& folder : folders)
        RemoveStaleCopies(folder);

    // Every staged copy stays open, and so locked, until it is renamed or dropped.
    std::vector<TStagedFile> staged;
    staged.reserve(copies.size());
    // A single copy flushes its own file; a batch flushes the file system once for all of them.
    const bool flushEach = copies.size() == 1;
    {
        // The copies are made on every usable core, each thread taking the next copy not yet
        // begun, so that one large file does not hold up the rest; the first copy in the batch's
        // order that failed is the one reported.
        std::vector<std::optional<TStagedFile>> made(copies.size());
        std::vector<int> errors(copies.size());
        std::atomic<size_t> next{0};
        InNumberedParts(copies.size(),
                        static_cast<unsigned>(
                            std::max<size_t>(1, std::min<size_t>(UsableCores(), copies.size()))),
                        [&](unsigned, size_t, size_t) {
                            for (size_t i; (i = next++) < copies.size();)
                                errors[i] = StageCopy(copies[i].first, copies[i].second, flushEach,
                                                      made[i]);
                        });
        for (size_t i = 0; i < copies.size(); ++i)
            if (errors[i])
                return {errors[i], i};
        for (std::optional<TStagedFile>& file : made)
            staged.push_back(std::move(*file));
    }
    // Each folder's targets are replaced as one set (see RecordRenameSet).
    std::vector<std::vector<std::pair<std::string, std::string>>> renames(folders.size());
    std::vector<std::vector<size_t>> index(folders.size());
    for (size_t i = 0; i < copies.size(); ++i) {
        const size_t f = static_cast<size_t>(
            std::find(folders.begin(), folders.end(), FolderOf(copies[i].second)) -
            folders.begin());
        renames[f].emplace_back(staged[i].Path(), copies[i].second);
        index[f].push_back(i);
    }
    // One flush of each file system makes every staged copy and the record of its set durable
    // before any of them replaces its target: a crash never leaves a target renamed over an
    // empty file, and a build with hundreds of regions does not wait for hundreds of separate
    // flushes.
    for (size_t f = 0; f < folders.size(); ++f) {
        int err = RecordRenameSet(folders[f], renames[f]);
        if (!err && !flushEach)
            err = SyncFolder(folders[f]);
        if (err) {
            for (size_t g = 0; g <= f; ++g)
                ForgetRenameSet(folders[g]);
            return {err, index[f].front()};
        }
    }
    if (beforeRenames) {
        try {
            beforeRenames();
        } catch (...) {
            for (const auto& folder : folders)
                ForgetRenameSet(folder);
            throw;
        }
    }
    // The files a large set replaces keep a second name until the set is in, and go then on
    // every usable core: the system frees a file's pages and blocks when its last name goes,
    // which the renames would otherwise do one after the other.
    std::vector<std::pair<TUniqueFd, std::vector<std::string>>> replaced;
    for (size_t f = 0; f < folders.size(); ++f) {
        if (renames[f].size() < 16)
            continue;
        TUniqueFd dir(::open(folders[f].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir.Valid())
            continue;
        std::vector<std::string> names;
        for (const auto& rename : renames[f]) {
            struct stat st {};
            std::string name;
            const std::string target = FileNameOf(rename.second);
            if (::fstatat(dir.Get(), target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode) && LinkAsStaged(dir.Get(), target, name) == 0)
                names.push_back(std::move(name));
        }
        replaced.emplace_back(std::move(dir), std::move(names));
    }
    TCopyOutcome outcome;
    for (size_t f = 0; f < folders.size(); ++f) {
        size_t failed = 0;
        const int err = ApplyRenameSet(folders[f], renames[f], failed);
        for (size_t k = 0; k < renames[f].size(); ++k) {
            // A staged copy that was not renamed is still there under its own name.
            if (::access(renames[f][k].first.c_str(), F_OK) != 0)
                staged[index[f][k]].Placed();
        }
        // Only a target changed under our hands gets here: the checks of the staging passed.
        if (err && outcome.Ok())
            outcome = {err, index[f][failed]};
    }
    for (const auto& folder : replaced) {
        const int dir = folder.first.Get();
        const std::vector<std::string>& names = folder.second;
        InParts(names.size(), UsableCores(), [dir, &names](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                ::unlinkat(dir, names[i].c_str(), 0);
        });
    }
    // Make the new names themselves durable; the copies already succeeded, so a refusal here
    // changes nothing for the caller.
    for (const auto& folder : folders)
        FsyncFolder(folder);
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
