// The file copy the actions use to put a file in place over an older one: the window and
// norvanta-db may read a database while it is installed, so a copy must never be seen half made.
// Paths are file names as the system spells them (UTF-8 bytes here).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvanta {

// What a batch of copies came to: Error is 0 when every copy was made, otherwise the errno of the
// first copy that failed and Failed its index in the batch.
struct TCopyOutcome {
    int Error = 0;
    size_t Failed = 0;
    bool Ok() const { return Error == 0; }
};

// Copies the regular file `source` over `target`, replacing a file that is there. The bytes go to
// a temporary file in the target's folder, are flushed to disk and then renamed over the target,
// so a reader sees either the old or the whole new file, never half of one. The new file gets the
// source's permission bits plus write for its owner. A target that is read-only (no write
// permission bit, or refused by the system's access check) is not replaced: EACCES. Returns
// false, with the target as it was and no temporary file left behind, when anything fails: a
// missing or unreadable source, a source that is not a regular file, a missing or read-only
// target folder, a full disk; `error` (when given) receives the errno. Never raises.
bool CopyFileReplace(const std::string& source, const std::string& target, int* error = nullptr);

// CopyFileReplace for many (source, target) pairs, all or nothing: every copy is staged and
// flushed to disk (one flush of the file system for the batch) before any target is replaced,
// and when one copy cannot be staged no target is touched and no temporary file stays. Each
// target is replaced by a rename of a complete file, each folder's targets as one set that a
// crash cannot leave half made for longer than until the folder is next tidied (RenameSet).
// Before staging, what an interrupted copy left in the target folders is finished or removed
// (RemoveStaleCopies). The caller holds the target folders' locks (TFolderLock).
// `beforeRenames`, when given, is called once every copy is staged and flushed, just before the
// first target is replaced; what it raises ends the copy with no target touched, and is the only
// thing that leaves this function by an exception.
TCopyOutcome CopyFilesReplace(const std::vector<std::pair<std::string, std::string>>& copies,
                              const std::function<void()>& beforeRenames = {});

// The file a failed copy is to be reported on: `source` when it cannot be opened for reading as a
// regular file (missing, a folder, unreadable), otherwise `target`.
const std::string& FailedCopyFile(const std::string& source, const std::string& target);

// Writes all of `bytes` to the descriptor `fd`, going on after interruptions and short writes.
// Returns false with errno set when a write fails.
bool WriteAll(int fd, std::string_view bytes);

// Tidies `folder`: finishes a set of renames that a program ended in the middle of
// (FinishInterruptedSet), then removes the staged files that nobody holds any more: our temporary
// names (".norvanta-copy-PID.XXXXXX", ".norvanta-copy.XXXXXX" and a save's ".NAME.tmp-PID-N")
// whose lock can be taken. A file still being written keeps its lock and stays, whatever process
// number its name carries. Never raises.
void RemoveStaleCopies(const std::string& folder);

} // namespace norvanta
