// The file copy the actions use to put a file in place over an older one: the window and
// norvanta-db may read a database while it is installed, so a copy must never be seen half made.
// Paths are file names as the system spells them (UTF-8 bytes here).
#pragma once

#include <cstddef>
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
// target is replaced by a rename of a complete file. Before staging, temporary files that an
// interrupted copy left in the target folders are removed (RemoveStaleCopies).
TCopyOutcome CopyFilesReplace(const std::vector<std::pair<std::string, std::string>>& copies);

// The file a failed copy is to be reported on: `source` when it cannot be opened for reading as a
// regular file (missing, a folder, unreadable), otherwise `target`.
const std::string& FailedCopyFile(const std::string& source, const std::string& target);

// The name of a temporary file for replacing `name` in `folder` by a save (SaveFileAtomic):
// ".NAME.tmp-PID-N" with this process's number and `counter`, the form RemoveStaleCopies knows.
std::string SaveTemporaryName(const std::string& folder, const std::string& name, unsigned counter);

// Writes all of `bytes` to the descriptor `fd`, going on after interruptions and short writes.
// Returns false with errno set when a write fails.
bool WriteAll(int fd, std::string_view bytes);

// Removes from `folder` the temporary files of copies and saves whose process no longer runs:
// ".norvanta-copy-PID.XXXXXX" and ".NAME.tmp-PID-N" (SaveFileAtomic), and the older
// ".norvanta-copy.XXXXXX". Files of a process that still runs are left alone. Never raises.
void RemoveStaleCopies(const std::string& folder);

} // namespace norvanta
