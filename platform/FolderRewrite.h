// The one way every writer rewrites files of a folder (the program folder or the shared data
// folder): take the folder's lock; read what is to be rewritten and remember what was read; stage
// every new file beside its target; check, just before the renames, that every file read is
// still what was read and that every target can be replaced; then rename the staged files into
// place as one journaled set, which the next program to tidy the folder finishes should this one
// end half-way (FinishInterruptedSet). A backup of a file (NAME.before-merge, NAME.undone) is one
// more file of the set, so the old backup is replaced only once the whole new set is staged.
#pragma once

#include "base/Errors.h"
#include "base/UniqueFd.h"
#include "platform/FolderLock.h"
#include "platform/StagedFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace norvanta {

// A file that the rewrite read was changed by another program (an editor, which takes no lock)
// before the renames; nothing was changed. File() is its path; each writer words its message.
class EFileChanged : public Exception {
public:
    explicit EFileChanged(std::string file) : EFileChanged(file, file + " was changed") {}
    EFileChanged(std::string file, std::string message)
        : Exception(std::move(message)), FFile(std::move(file)) {}
    const std::string& File() const { return FFile; }

private:
    std::string FFile;
};

class TFolderRewrite {
public:
    // Takes the lock of `folder` (TFolderLock: `waiting` is told when another program holds it,
    // EFolderBusy when it keeps it), then finishes or removes what an interrupted writer left there
    // (RemoveStaleCopies). Raises EInOutError when the folder cannot be opened.
    explicit TFolderRewrite(const std::string& folder, const TFolderLock::TWaiting& waiting = {});
    // Removes every staged file that was not renamed into place, then releases the lock.
    ~TFolderRewrite();
    TFolderRewrite(const TFolderRewrite&) = delete;
    TFolderRewrite& operator=(const TFolderRewrite&) = delete;

    // The folder, ending in "/".
    const std::string& Folder() const { return FFolder; }

    // Reads the file `name` of the folder whole and remembers what was read (its identity, and a
    // hash of its bytes): Commit refuses to go on once it has changed. A missing file reads as
    // empty and is remembered as missing. Raises EInOutError for a file that cannot be read.
    std::string Read(const std::string& name);
    // Whether `name`, read with Read, was there.
    bool Existed(const std::string& name) const;
    // Remembers the file `name` as it is now without reading it, for a caller that reads it as a
    // stream of its own: Commit refuses to go on once anything has happened to it (its status
    // change time moved), there being no bytes to compare.
    void Watch(const std::string& name);

    // Stages `bytes` as the new file `name`, written now beside it under a staged name with the
    // old file's permission bits. Raises EInOutError naming `name` when it cannot be written.
    void Stage(const std::string& name, std::string_view bytes);
    // Stages the new file `name` as `write` makes it, piece by piece: `write` is called with a
    // function that adds each piece to the file. For a file too large to be held whole twice.
    // Raises EInOutError naming `name` when it cannot be written.
    void
    StagePieces(const std::string& name,
                const std::function<void(const std::function<void(std::string_view)>& add)>& write);
    // Stage for a caller that words the failure itself: 0, or the errno with nothing staged.
    int TryStage(const std::string& name, std::string_view bytes);
    // Stages `bytes` to be added at the end of the file `name` in the same set, the file keeping
    // the bytes it had when it was read or watched (Read, Watch, which must come first): for a
    // file that only grows, whose writer need not write it whole. Commit makes the step after the
    // journal is recorded and cuts the file back should the set fail. False, with nothing staged,
    // when the file is not one that can be added to in place (missing, a link, another user's, or
    // one with a second name, such as a copy kept with `cp -l`, which would change with it):
    // the caller stages the whole file instead. Raises EInOutError naming `name` when the bytes
    // cannot be staged, and "File access denied" for a file that may not be written.
    bool StageAppend(const std::string& name, std::string_view bytes);
    // A new, empty staged file for `name`, for the caller to fill through its descriptor or path.
    // The target is checked first: a folder or a read-only file in its place raises EInOutError
    // "File access denied" naming it, as does a staged file that cannot be made.
    const TStagedFile& StageFile(const std::string& name);
    // Keeps the file `name` (read with Read, holding `bytes`) under `keptName` in the same set.
    // A file that the set replaces and that belongs to the running user gets a second name at
    // Commit (no copy of a large file); otherwise `bytes` are staged as a copy now, so that
    // editing the file later leaves the kept copy alone.
    void Keep(const std::string& name, const std::string& keptName, std::string_view bytes,
              bool replaced);

    // Whether staged files are flushed to disk before the renames (on unless told otherwise:
    // files that are rebuilt whenever lost, as the program folder's databases, need not be).
    void SetFlush(bool flush) { FFlush = flush; }

    // Raises EFileChanged for the first file read (or watched) that has changed since.
    void CheckReads() const;

    // Renames the first `count` staged files over their targets as one set and drops the rest.
    // First checks every file read (EFileChanged), then every target (EInOutError for a folder or
    // a read-only file in its place), with nothing changed when one fails. A set of two or more
    // is recorded in the folder's journal first. A rename that fails puts back the targets
    // already replaced and raises EInOutError naming its target.
    void Commit(size_t count = SIZE_MAX);

private:
    struct TRead {
        std::string Name;
        bool Exists = false;
        dev_t Device = 0;
        ino_t Inode = 0;
        off_t Size = 0;
        int64_t Modified = 0; // nanoseconds
        int64_t Changed = 0;  // the status change time, nanoseconds
        uint64_t Hash = 0;
        bool Hashed = true; // false: watched, not read

        // Remembers the identity, size and times of `st`.
        void Stamp(const struct stat& st);
    };
    struct TPending {
        std::string Target;
        std::unique_ptr<TStagedFile> File; // none for a second name of an existing file
        std::string Name;                  // the staged name in the folder
        std::string LinkOf;                // a kept file: the file it is a second name of
        bool Append = false;               // added at the end of the target (StageAppend) ...
        off_t Length = 0;                  // ... which had this many bytes
    };
    const TRead* ReadOf(const std::string& name) const;

    // TryStage of the pieces `write` gives `add`, which says whether it could write them.
    int TryStagePieces(
        const std::string& name,
        const std::function<bool(const std::function<bool(std::string_view)>& add)>& write);
    // Adds a new, empty staged file for `name` once its target is checked (Replaceable): 0, or
    // the errno with nothing staged.
    int AddStaged(const std::string& name);
    bool Changed(const TRead& read) const;
    // Gives a kept file its second name (or, where the file system has none, a copy).
    void SecondName(TPending& pending);
    void Drop(std::vector<TPending>& pending);

    std::string FFolder;
    TFolderLock FLock;
    TUniqueFd FDir;
    bool FFlush = true;
    std::vector<TRead> FReads;
    std::vector<TPending> FPending;
};

} // namespace norvanta
