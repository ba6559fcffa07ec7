#include "platform/StagedFile.h"

#include "base/Path.h"
#include "platform/FileCopy.h"
#include "platform/TestStop.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvanta {

namespace {

constexpr const char* kJournal = ".norvanta-install";
constexpr const char* kStagedPrefix = ".norvanta-copy-";

int OpenFolder(const std::string& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The journal: the staged name and the target name of each rename, each ended by a NUL (a file
// name holds no NUL), names relative to the folder; a step that adds to a file is its staged
// name, an empty name, the target's name and its length in decimal digits, each ended by a NUL.
std::string JournalText(const std::vector<std::pair<std::string, std::string>>& renames,
                        const std::vector<TAppendStep>& appends) {
    std::string text;
    for (const TAppendStep& a : appends) {
        for (const std::string& field : {FileNameOf(a.Staged), std::string(), FileNameOf(a.Target),
                                         std::to_string(a.Length)}) {
            text += field;
            text += '\0';
        }
    }
    for (const auto& [staged, target] : renames) {
        text += FileNameOf(staged);
        text += '\0';
        text += FileNameOf(target);
        text += '\0';
    }
    return text;
}

// Six letters or digits, as mkstemp would choose them.
std::string RandomSuffix() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    std::string suffix(6, 'A');
    unsigned value = static_cast<unsigned>(random()) ^ counter++;
    for (char& c : suffix) {
        c = kLetters[value % 62];
        value = value / 62 ^ static_cast<unsigned>(random());
    }
    return suffix;
}

// A new staged file's name, ".norvanta-copy-PID.XXXXXX" (IsStagedName).
std::string StagedName() {
    return kStagedPrefix + std::to_string(::getpid()) + "." + RandomSuffix();
}

} // namespace

TStagedFile::TStagedFile(const std::string& target) {
    const std::string folder = FolderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = folder + "/" + StagedName();
        // 0666 less the umask, as a plain create gives; a copy sets the source's bits after.
        TUniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd.Valid() && errno == EEXIST)
            continue;
        if (!fd.Valid()) {
            FError = errno;
            return;
        }
        // Another program tidying the folder may have taken the new file for an abandoned one
        // before the lock was on it; it removes the file while holding the lock, so once the lock
        // is ours a file that still has its name is ours to keep.
        struct stat st {};
        if (::flock(fd.Get(), LOCK_EX) == 0 && ::fstat(fd.Get(), &st) == 0 && st.st_nlink > 0) {
            FPath = std::move(path);
            FFd = std::move(fd);
            return;
        }
    }
    FError = EAGAIN;
}

TStagedFile::TStagedFile(TStagedFile&& other) noexcept
    : FPath(std::move(other.FPath)), FFd(std::move(other.FFd)), FError(other.FError),
      FPlaced(other.FPlaced) {
    other.FPlaced = true;
}

TStagedFile::~TStagedFile() {
    if (FFd.Valid() && !FPlaced)
        ::unlink(FPath.c_str());
}

int LinkAsStaged(int dirFd, const std::string& name, std::string& linkName) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        linkName = StagedName();
        if (::linkat(dirFd, name.c_str(), dirFd, linkName.c_str(), 0) == 0)
            return 0;
        if (errno != EEXIST) {
            linkName.clear();
            return errno;
        }
    }
    linkName.clear();
    return EEXIST;
}

bool StagedFileAbandoned(int dirFd, const char* name) {
    const TUniqueFd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    return fd.Valid() && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0;
}

namespace {

// Whether `name` names a file in the folder itself: not empty, no '/', not "." or "..".
bool PlainName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name != "." && name != "..";
}

void DefaultJournalReport(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
}

void (*gJournalReport)(const std::string&) = DefaultJournalReport;

} // namespace

void SetJournalReport(void (*report)(const std::string& text)) {
    gJournalReport = report ? report : DefaultJournalReport;
}

bool IsStagedName(std::string_view name) {
    size_t digits = 0;
    if (name.rfind(kStagedPrefix, 0) != 0)
        return false;
    name.remove_prefix(std::strlen(kStagedPrefix));
    while (digits < name.size() && digits < 10 && name[digits] >= '0' && name[digits] <= '9')
        ++digits;
    return digits > 0 && name.substr(digits, 1) == "." && PlainName(name);
}

int ApplyAppend(int dirFd, const TAppendStep& step, bool flush) {
    const TUniqueFd from(
        ::openat(dirFd, FileNameOf(step.Staged).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const TUniqueFd to(::openat(dirFd, FileNameOf(step.Target).c_str(),
                                O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!from.Valid() || !to.Valid())
        return errno;
    struct stat st {};
    if (::fstat(to.Get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return EPERM;
    const off_t length = std::min<off_t>(st.st_size, static_cast<off_t>(step.Length));
    int error = st.st_size == length || ::ftruncate(to.Get(), length) == 0 ? 0 : errno;
    off_t at = length;
    char buffer[1 << 16];
    while (error == 0) {
        const ssize_t n = ::read(from.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t w = ::pwrite(to.Get(), buffer + done, static_cast<size_t>(n - done), at);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                error = w < 0 ? errno : EIO;
            else {
                done += w;
                at += w;
            }
        }
    }
    if (error == 0 && flush && ::fsync(to.Get()) != 0)
        error = errno;
    if (error != 0 && ::ftruncate(to.Get(), length) == 0 && flush)
        ::fsync(to.Get());
    return error;
}

int RecordRenameSet(const std::string& folder,
                    const std::vector<std::pair<std::string, std::string>>& renames, bool flush,
                    const std::vector<TAppendStep>& appends) {
    // One rename needs no record: it is made whole or not at all; adding to a file is not.
    if (renames.size() < 2 && appends.empty())
        return 0;
    TStagedFile staged(folder + "/" + kJournal);
    if (staged.Error())
        return staged.Error();
    if (!WriteAll(staged.Fd(), JournalText(renames, appends)) ||
        (flush && ::fsync(staged.Fd()) != 0))
        return errno ? errno : EIO;
    const TUniqueFd dir(OpenFolder(folder));
    if (!dir.Valid())
        return errno;
    if (::renameat(dir.Get(), FileNameOf(staged.Path()).c_str(), dir.Get(), kJournal) != 0)
        return errno;
    staged.Placed();
    if (flush && ::fsync(dir.Get()) != 0) {
        const int err = errno;
        ::unlinkat(dir.Get(), kJournal, 0);
        return err;
    }
    return 0;
}

int ApplyRenameSet(const std::string& folder,
                   const std::vector<std::pair<std::string, std::string>>& renames,
                   size_t& failed) {
    failed = 0;
    const TUniqueFd dir(OpenFolder(folder));
    if (!dir.Valid())
        return errno;
    int error = 0;
    for (size_t i = 0; i < renames.size(); ++i) {
        // Names relative to the folder's own descriptor: a link planted in place of a folder on
        // the way, or of the target, is never followed.
        if (::renameat(dir.Get(), FileNameOf(renames[i].first).c_str(), dir.Get(),
                       FileNameOf(renames[i].second).c_str()) != 0 &&
            !error) {
            error = errno ? errno : EIO;
            failed = i;
        }
        if (i == 0)
            TestStop("between-renames");
    }
    if (renames.size() > 1)
        ::unlinkat(dir.Get(), kJournal, 0);
    return error;
}

void ForgetRenameSet(const std::string& folder) {
    ::unlink((folder + "/" + kJournal).c_str());
}

int RenameSet(const std::string& folder,
              const std::vector<std::pair<std::string, std::string>>& renames, size_t& failed) {
    failed = 0;
    if (int err = RecordRenameSet(folder, renames))
        return err;
    return ApplyRenameSet(folder, renames, failed);
}

bool FinishInterruptedSet(const std::string& folder) {
    const TUniqueFd dir(OpenFolder(folder));
    if (!dir.Valid())
        return false;
    std::string text;
    const uid_t self = ::geteuid();
    std::string refused; // why the journal is not ours to follow
    {
        const TUniqueFd fd(
            ::openat(dir.Get(), kJournal, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.Valid())
            return false;
        struct stat st {};
        if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
            refused = "it is no file";
        else if (st.st_uid != self)
            refused = "it belongs to another user";
        else if (st.st_size < (1 << 24)) {
            text.resize(static_cast<size_t>(st.st_size));
            if (::pread(fd.Get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
                text.clear();
        }
    }

    std::vector<std::pair<std::string, std::string>> pending;
    std::vector<TAppendStep> appends;
    std::string_view rest = text;
    auto field = [&rest](std::string& out) {
        const size_t end = rest.find('\0');
        if (end == std::string_view::npos)
            return false;
        out.assign(rest.substr(0, end));
        rest.remove_prefix(end + 1);
        return true;
    };
    for (std::string staged, target; refused.empty() && field(staged) && field(target);) {
        if (target.empty()) {
            // A step adding to a file: its target and its length, digits only.
            std::string length;
            if (!field(target) || !field(length))
                break;
            TAppendStep step{staged, target, 0};
            bool digits = !length.empty() && length.size() < 19;
            for (char c : length) {
                digits = digits && c >= '0' && c <= '9';
                step.Length = step.Length * 10 + (c - '0');
            }
            if (!IsStagedName(staged) || !PlainName(target) || !digits) {
                refused = "it adds \"" + staged + "\" to \"" + target + "\" at \"" + length + "\"";
                break;
            }
            appends.push_back(std::move(step));
            continue;
        }
        // Only names of ours in this folder: a journal is no way to move files elsewhere.
        if (!IsStagedName(staged) || !PlainName(target)) {
            refused = "it names \"" + staged + "\" and \"" + target + "\"";
            break;
        }
        pending.emplace_back(std::move(staged), std::move(target));
    }
    std::vector<std::string> staged;
    for (const TAppendStep& a : appends)
        staged.push_back(a.Staged);
    for (const auto& p : pending)
        staged.push_back(p.first);
    for (size_t i = 0; refused.empty() && i < staged.size(); ++i) {
        const std::string& name = staged[i];
        struct stat there {};
        if (::fstatat(dir.Get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // renamed before the program ended
        if (!S_ISREG(there.st_mode) || there.st_uid != self)
            refused = "\"" + name + "\" is no staged file of this user";
        else if (!StagedFileAbandoned(dir.Get(), name.c_str()))
            return false; // the set's program is still at work
    }
    for (const TAppendStep& a : appends) {
        struct stat target {};
        if (refused.empty() &&
            ::fstatat(dir.Get(), a.Target.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
            (!S_ISREG(target.st_mode) || target.st_uid != self))
            refused = "\"" + a.Target + "\" is no file of this user to add to";
    }
    if (!refused.empty()) {
        const bool slash = !folder.empty() && folder.back() == '/';
        gJournalReport("ignored " + folder + (slash ? "" : "/") + kJournal + ": " + refused +
                       "; nothing was moved");
        ::unlinkat(dir.Get(), kJournal, 0);
        return false;
    }
    // A step whose staged file is gone was made, and its set's renames begun, before the end.
    for (const TAppendStep& a : appends) {
        struct stat there {};
        if (::fstatat(dir.Get(), a.Staged.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            ApplyAppend(dir.Get(), a, true) == 0)
            ::unlinkat(dir.Get(), a.Staged.c_str(), 0);
    }
    for (const auto& [name, target] : pending)
        ::renameat(dir.Get(), name.c_str(), dir.Get(), target.c_str());
    ::fsync(dir.Get());
    ::unlinkat(dir.Get(), kJournal, 0);
    return true;
}

} // namespace norvanta
