// Whole-file reading and atomic replacement of small settings files (registry hives, INI files),
// and the advisory lock that keeps two programs from interleaving their read-change-write cycles.
// Paths here are paths on disk (UTF-8 bytes).
#pragma once

#include "base/UniqueFd.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvanta {

// Reads the whole regular file at `path` into `bytes` with one open, one fstat and (as a rule)
// one read. Returns 0, or the errno of the failure: ENOENT for a missing file, EISDIR for a
// folder, EINVAL for anything else that is not a regular file (a FIFO or device never blocks us).
int ReadWholeFile(const std::string& path, std::string& bytes);

// Replaces the file at `path` by `bytes` atomically: a temporary file in the same folder is
// written, flushed to disk and renamed over the target, so a reader sees the old file or the new
// one, never half of one. An existing target keeps its permission bits; a new file gets 0666 less
// the umask. A symbolic link is replaced by the new file (ReplaceLinks: in a folder others can
// write, a link planted there must not send our bytes into someone's file), or followed and its
// target replaced (FollowLinks: the user's own configuration, where dotfile managers link files).
// Returns 0 or the errno; on failure the target is as it was and no temporary file is left.
enum class TLinkRule { ReplaceLinks, FollowLinks };
int SaveFileAtomic(const std::string& path, std::string_view bytes,
                   TLinkRule links = TLinkRule::ReplaceLinks);

// Replaces several files together, each as SaveFileAtomic does: every new file is written and
// flushed to disk beside its target before the first target is replaced, then the targets are
// replaced by renames in the order given. When one file cannot be written, no target is touched
// and no temporary file stays. Returns 0 or the errno; `replaced` (when given) receives how many
// targets were replaced, fewer than all only when a rename failed after every file was written
// (the caller puts the earlier ones back).
// Links are treated as SaveFileAtomic's `links` says.
int SaveFilesAtomic(const std::vector<std::pair<std::string, std::string_view>>& files,
                    size_t* replaced = nullptr, TLinkRule links = TLinkRule::ReplaceLinks);

// Whether this user may replace the file at `path` (which need not exist): the file, when present,
// and its folder, or the nearest folder above it that exists, must each carry a write permission
// bit for someone and pass the system's own write-access check. The bit test matters for root,
// whom the access check never refuses: a hive in a folder without any write bit stays read-only
// even then.
bool MayReplaceFile(const std::string& path);

// How long TFileLock waits for a lock that another program holds, in milliseconds (5,000 unless
// set; tests shorten it).
void SetFileLockTimeout(int milliseconds);
int FileLockTimeout();

// An exclusive advisory lock (flock) on `path`, held for the life of the object and released
// when it ends. With `create`, a missing file is created empty; a folder can be locked as well.
// Waits at most FileLockTimeout() for a lock that another program holds; then it is not Locked()
// and Error() is EWOULDBLOCK, so that a program that keeps its lock never hangs a window.
class TFileLock {
public:
    TFileLock(const std::string& path, bool create);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Locked() const { return FFd.Valid(); }
    // The errno of a failed lock, 0 when locked.
    int Error() const { return FError; }

private:
    TUniqueFd FFd;
    int FError = 0;
};

} // namespace norvanta
