/*
 * Makes writers of one folder take turns through an exclusive flock on a descriptor of the folder
 * itself. The constructor tries once, and only when that fails announces the wait and polls until
 * a deadline; TryLock makes the single attempt and reports failure through Locked(). Either way
 * FFd receives the descriptor only after the lock is held.
 */
#include "platform/FolderLock.h"

#include "platform/SaveFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace norvanta {

namespace {

TUniqueFd OpenFolder(const std::string& folder) {
    // Close-on-exec matters here: a program started meanwhile would otherwise inherit the
    // descriptor and keep the folder locked after this process closed its own.
    TUniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid())
        throw EInOutError::FromErrno(errno, folder);
    return fd;
}

// A signal only repeats the attempt; on any other failure errno is left for the caller, which
// tells a held lock (EWOULDBLOCK) from a real error.
bool TakeNow(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

std::string FolderBusyWaitingText(const std::string& folder) {
    return "Another program is writing in \"" + folder + "\"; waiting...";
}

std::string FolderBusyText(const std::string& folder) {
    return "Another program is still writing in \"" + folder +
           "\". Nothing was changed; try again when it has finished";
}

TFolderLock::TFolderLock(const std::string& folder, const TWaiting& waiting) {
    TUniqueFd fd = OpenFolder(folder);
    if (TakeNow(fd.Get())) {
        FFd = std::move(fd);
        return;
    }
    if (waiting)
        waiting(FolderBusyWaitingText(folder));
    // Polled: flock has no time limit of its own. The pause grows to a twentieth of a second.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(FileLockTimeout());
    auto pause = std::chrono::milliseconds(1);
    while (!TakeNow(fd.Get())) {
        if (errno != EWOULDBLOCK)
            throw EInOutError::FromErrno(errno, folder);
        // Checked after a failed attempt, so even a zero timeout gets a second try. Pauses run 1,
        // 2, 4, 8, 16, 32, then 50 ms.
        if (std::chrono::steady_clock::now() >= deadline)
            throw EFolderBusy(FolderBusyText(folder));
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    FFd = std::move(fd);
}

TFolderLock TFolderLock::TryLock(const std::string& folder) {
    TFolderLock lock;
    TUniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid() && TakeNow(fd.Get()))
        lock.FFd = std::move(fd);
    return lock;
}

TFolderLock::TFolderLock(TFolderLock&& other) noexcept = default;

// Closing the descriptor releases the lock.
TFolderLock::~TFolderLock() = default;

} // namespace norvanta
