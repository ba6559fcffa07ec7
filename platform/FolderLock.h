// The lock that makes the programs that write a folder (the window and norvanta-db, or two users
// of a team's program folder) take turns: an exclusive advisory lock (flock) on the folder itself,
// the one the settings files' writes take as well. Every action that writes the program folder or
// the shared data folder holds it for as long as it writes.
#pragma once

#include "base/Errors.h"
#include "base/UniqueFd.h"

#include <functional>
#include <string>

namespace norvanta {

// Another program kept the folder locked for longer than the wait; nothing was changed.
class EFolderBusy : public Exception {
    using Exception::Exception;
};

class TFolderLock {
public:
    // Called once, with the message to show, when another program holds the lock and the wait
    // begins.
    using TWaiting = std::function<void(const std::string& message)>;

    // Takes the lock on `folder`, waiting at most FileLockTimeout() for another program to end
    // its turn. Raises EFolderBusy (FolderBusyText) when the wait ends first, and EInOutError when
    // the folder cannot be opened. Two locks on one folder in one process are two programs' locks:
    // the second waits for the first like any other.
    TFolderLock(const std::string& folder, const TWaiting& waiting = {});
    // Tries once, without waiting: Locked() tells whether the lock was free.
    static TFolderLock TryLock(const std::string& folder);
    ~TFolderLock();
    TFolderLock(TFolderLock&& other) noexcept;
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    bool Locked() const { return FFd.Valid(); }

private:
    TFolderLock() = default;
    TUniqueFd FFd;
};

// The message while waiting, and the one of EFolderBusy.
std::string FolderBusyWaitingText(const std::string& folder);
std::string FolderBusyText(const std::string& folder);

} // namespace norvanta
