// New files written beside the file they are to replace, and the renames that put a set of them
// in place. A staged file is locked (flock) for as long as its writer holds it: a staged file
// whose lock can be taken was left by a program that ended before it finished, whatever its name
// says about the process that made it. A set of renames is recorded in a small journal in its
// folder first, so that a set cut short by a crash is finished from the staged files by the next
// program that tidies the folder, and readers never see a mixed set for longer than a crash.
#pragma once

#include "base/UniqueFd.h"

#include <cstdint>
#include <string>
#include <string_view>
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
    int Fd() const { return FFd.Get(); }
    // The file now has a name of its own (renamed into place): it is no longer removed.
    void Placed() { FPlaced = true; }

private:
    std::string FPath;
    TUniqueFd FFd;
    int FError = 0;
    bool FPlaced = false;
};

// A step of a set that adds bytes at the end of a file instead of replacing it: the staged file
// `Staged` holds the bytes, the file `Target` of the same folder had `Length` bytes before. Made
// again from the start when a set is finished, it gives the same file whether or not it had been
// made before: the target is first cut back to `Length`.
struct TAppendStep {
    std::string Staged;
    std::string Target;
    int64_t Length = 0;
};

// Adds the bytes of the staged file of `step` at the end of its target in the folder open as
// `dirFd`, once the target is cut back to its length (a target shorter than that keeps its
// bytes), and flushes the target to disk when `flush` says so. Only a regular file of the running
// user is added to, never through a link. Returns 0 or the errno; on failure the target is cut
// back to its length again.
int ApplyAppend(int dirFd, const TAppendStep& step, bool flush);

// Renames each staged file (first) over its target (second), every target in `folder`, as one
// set: RecordRenameSet notes the set in the folder's journal, ApplyRenameSet makes the renames and
// then removes the journal. A program that ends between the two, or during the renames, leaves
// the journal for FinishInterruptedSet. The journal is flushed to disk with its folder only when
// `flush` says so: a set that must survive a crash of the system either asks for that or flushes
// the file system once after RecordRenameSet, staged files and journal together. Both return 0 or
// the errno; ApplyRenameSet gives the index of the first rename that failed in `failed`, still
// makes the renames after it, and leaves a staged file that could not be renamed to its owner.
// A set may also hold steps that add to a file (`appends`): the journal records them with the
// renames, and FinishInterruptedSet makes them before the renames; the caller makes them itself
// (ApplyAppend) between RecordRenameSet and the renames.
int RecordRenameSet(const std::string& folder,
                    const std::vector<std::pair<std::string, std::string>>& renames,
                    bool flush = false, const std::vector<TAppendStep>& appends = {});
int ApplyRenameSet(const std::string& folder,
                   const std::vector<std::pair<std::string, std::string>>& renames, size_t& failed);
// Drops the record of a set that is given up before any rename.
void ForgetRenameSet(const std::string& folder);
// Both at once, for a set that needs to survive the program's end only.
int RenameSet(const std::string& folder,
              const std::vector<std::pair<std::string, std::string>>& renames, size_t& failed);

// Finishes a set of renames that a program ended in the middle of: every step adding to a file
// whose staged file is still there is made (ApplyAppend), then every staged file the journal of
// `folder` names that is still there and not locked by a running program is renamed over its
// target, then the journal is removed. Does nothing while the set's program still runs. Never
// raises; returns whether a set was finished. A journal is followed only when it is our own: a
// regular file of the running user whose every staged name is one of ours (IsStagedName) and
// every target a plain name in the folder, each staged file still there a regular file of the
// running user; the renames are made relative to the folder's descriptor, never through a link.
// Any other journal moves nothing: it is reported (SetJournalReport) and removed.
bool FinishInterruptedSet(const std::string& folder);

// Whether `name` is a staged file's name as TStagedFile makes them, ".norvanta-copy-PID.XXXXXX",
// and a plain name (no '/').
bool IsStagedName(std::string_view name);

// Where a journal that is not followed is reported, one line of text (UTF-8); the default writes
// "PROGRAM: TEXT" to standard error. Null restores the default.
void SetJournalReport(void (*report)(const std::string& text));

// Gives the file `name` in the folder open as `dirFd` a second name of a staged file's form
// (IsStagedName) in `linkName`; a link is linked itself, never followed. Returns 0 or the errno
// (the file system may allow no second names), `linkName` then empty. The name holds no lock:
// only a writer that holds the folder's lock may count on it.
int LinkAsStaged(int dirFd, const std::string& name, std::string& linkName);

// Whether the regular file `name` in the folder open as `dirFd` is a staged file nobody holds: its
// lock can be taken. A file that cannot be opened counts as held.
bool StagedFileAbandoned(int dirFd, const char* name);

} // namespace norvanta
