#include "platform/StagedFile.h"

#include "data/Path.h"
#include "platform/FileCopy.h"
#include "platform/TestStop.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvanta {

namespace {

constexpr const char* kJournal = ".norvanta-install";

int SyncFolder(const std::string& folder) {
    const TUniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid())
        return errno;
    return ::fsync(dir.Get()) == 0 ? 0 : errno;
}

// The journal: the staged name and the target name of each rename, each ended by a NUL (a file
// name holds no NUL), names relative to the folder.
std::string JournalText(const std::vector<std::pair<std::string, std::string>>& renames) {
    std::string text;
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

} // namespace

TStagedFile::TStagedFile(const std::string& target) {
    const std::string folder = FolderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path =
            folder + "/.norvanta-copy-" + std::to_string(::getpid()) + "." + RandomSuffix();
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

bool StagedFileAbandoned(int dirFd, const char* name) {
    const TUniqueFd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    return fd.Valid() && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0;
}

int RecordRenameSet(const std::string& folder,
                    const std::vector<std::pair<std::string, std::string>>& renames) {
    // One rename needs no record: it is made whole or not at all.
    if (renames.size() < 2)
        return 0;
    TStagedFile staged(folder + "/" + kJournal);
    if (staged.Error())
        return staged.Error();
    if (!WriteAll(staged.Fd(), JournalText(renames)))
        return errno ? errno : EIO;
    if (::rename(staged.Path().c_str(), (folder + "/" + kJournal).c_str()) != 0)
        return errno;
    staged.Placed();
    return 0;
}

int ApplyRenameSet(const std::string& folder,
                   const std::vector<std::pair<std::string, std::string>>& renames,
                   size_t& failed) {
    failed = 0;
    int error = 0;
    for (size_t i = 0; i < renames.size(); ++i) {
        if (::rename(renames[i].first.c_str(), renames[i].second.c_str()) != 0 && !error) {
            error = errno ? errno : EIO;
            failed = i;
        }
        if (i == 0)
            TestStop("between-renames");
    }
    if (renames.size() > 1)
        ::unlink((folder + "/" + kJournal).c_str());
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
    const std::string journal = folder + "/" + kJournal;
    std::string text;
    {
        const TUniqueFd fd(::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.Valid())
            return false;
        struct stat st {};
        if (::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (1 << 24)) {
            text.resize(static_cast<size_t>(st.st_size));
            if (::pread(fd.Get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
                text.clear();
        }
    }

    std::vector<std::pair<std::string, std::string>> pending;
    std::string_view rest = text;
    for (;;) {
        const size_t a = rest.find('\0');
        const size_t b = a == std::string_view::npos ? a : rest.find('\0', a + 1);
        if (b == std::string_view::npos)
            break;
        std::string staged(rest.substr(0, a)), target(rest.substr(a + 1, b - a - 1));
        rest.remove_prefix(b + 1);
        // Only names of ours in this folder: a journal is no way to move files elsewhere.
        if (staged.rfind(".norvanta-copy-", 0) != 0 || target.empty() ||
            target.find('/') != std::string::npos || target == "." || target == "..")
            continue;
        pending.emplace_back(folder + "/" + staged, folder + "/" + target);
    }
    {
        const TUniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir.Valid())
            return false;
        for (const auto& [staged, target] : pending) {
            struct stat there {};
            if (::lstat(staged.c_str(), &there) != 0)
                continue; // renamed before the program ended
            if (!StagedFileAbandoned(dir.Get(), FileNameOf(staged).c_str()))
                return false; // the set's program is still at work
        }
    }
    for (const auto& [staged, target] : pending)
        ::rename(staged.c_str(), target.c_str());
    SyncFolder(folder);
    ::unlink(journal.c_str());
    return true;
}

} // namespace norvanta
