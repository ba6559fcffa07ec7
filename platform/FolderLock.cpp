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

int OpenFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw EInOutError::FromErrno(errno, folder);
    return fd;
}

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
    const int fd = OpenFolder(folder);
    if (TakeNow(fd)) {
        FFd = fd;
        return;
    }
    if (waiting)
        waiting(FolderBusyWaitingText(folder));
    // Polled: flock has no time limit of its own. The pause grows to a twentieth of a second.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(FileLockTimeout());
    auto pause = std::chrono::milliseconds(1);
    while (!TakeNow(fd)) {
        if (errno != EWOULDBLOCK) {
            const int err = errno;
            ::close(fd);
            throw EInOutError::FromErrno(err, folder);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            throw EFolderBusy(FolderBusyText(folder));
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    FFd = fd;
}

TFolderLock TFolderLock::TryLock(const std::string& folder) {
    TFolderLock lock;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && TakeNow(fd))
        lock.FFd = fd;
    else if (fd >= 0)
        ::close(fd);
    return lock;
}

TFolderLock::TFolderLock(TFolderLock&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}

TFolderLock::~TFolderLock() {
    if (FFd >= 0)
        ::close(FFd); // closing the descriptor releases the lock
}

} // namespace norvanta
