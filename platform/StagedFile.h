// New files written beside the file they are to replace, and the renames that put a set of them
// in place. A staged file is locked (flock) for as long as its writer holds it: a staged file
// whose lock can be taken was left by a program that ended before it finished, whatever its name
// says about the process that made it. A set of renames is recorded in a small journal in its
// folder first, so that a set cut short by a crash is finished from the staged files by the next
// program that tidies the folder, and readers never see a mixed set for longer than a crash.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace norvanta {

class TStagedFile {
public:
    // Creates a new, empty file in the folder of `target`, under a short temporary name of ours
    // (".norvanta-copy-PID.XXXXXX"), open for reading and writing and locked. Error() is the errno
    // when it could not be made.
    explicit TStagedFile(const std::string& target);
    // Removes the file unless it was put in place, then releases the lock.
    ~TStagedFile();
    TStagedFile(const TStagedFile&) = delete;
    TStagedFile& operator=(const TStagedFile&) = delete;
    TStagedFile(TStagedFile&& other) noexcept;

    int Error() const { return FError; }
    const std::string& Path() const { return FPath; }
    // The locked descriptor, open for reading and writing.
    int Fd() const { return FFd; }
    // The file now has a name of its own (renamed into place): it is no longer removed.
    void Placed() { FPlaced = true; }

private:
    std::string FPath;
    int FFd = -1;
    int FError = 0;
    bool FPlaced = false;
};

// Renames each staged file (first) over its target (second), every target in `folder`, as one
// set: the set is recorded in the folder's journal and flushed to disk before the first rename,
// and the journal is removed after the last. Each staged file must be complete and flushed.
// Returns 0, or the errno of the first rename that failed with the index of that pair in
// `failed`; the renames after a failure are still made, and a staged file that could not be
// renamed is left to its owner.
int RenameSet(const std::string& folder,
              const std::vector<std::pair<std::string, std::string>>& renames, size_t& failed);

// Finishes a set of renames that a program ended in the middle of: every staged file the journal
// of `folder` names that is still there and not locked by a running program is renamed over its
// target, then the journal is removed. Does nothing while the set's program still runs. Never
// raises; returns whether a set was finished.
bool FinishInterruptedSet(const std::string& folder);

// Whether the regular file `name` in the folder open as `dirFd` is a staged file nobody holds: its
// lock can be taken. A file that cannot be opened counts as held.
bool StagedFileAbandoned(int dirFd, const char* name);

} // namespace norvanta
