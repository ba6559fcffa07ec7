// A rewrite of files of one folder as one set: the folder's lock taken first; each file read
// remembered as it was read; each new file staged beside its target and flushed to disk; just
// before the renames, every file read checked to be still what was read; then the renames made as
// one journaled set, which the next program to tidy the folder finishes should this one end
// half-way. A file kept under a second name (NAME.before-update) is one more file of the set.
#pragma once

#include "data/Errors.h"
#include "platform/FolderLock.h"
#include "platform/StagedFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace norvanta {

// A file the set read was changed by another program before the renames; nothing was changed.
class EFolderSetChanged : public Exception {
public:
    explicit EFolderSetChanged(std::string file)
        : Exception(file + " was changed"), FFile(std::move(file)) {}
    const std::string& File() const { return FFile; }

private:
    std::string FFile;
};

class TFolderSet {
public:
    // Takes the lock of `folder` (ending in "/"; EFolderBusy when another program keeps it) and
    // finishes a set an earlier program left half-way.
    TFolderSet(const std::string& folder, const TFolderLock::TWaiting& waiting);

    // The file `name` of the folder, whole; empty when it is missing. Raises EInOutError for one
    // that cannot be read.
    std::string Read(const std::string& name);
    bool Existed(const std::string& name) const;

    // Writes `bytes` as the new `name`, beside it, with the old file's permission bits, flushed to
    // disk. Raises EInOutError naming `name` when it cannot be written.
    void Stage(const std::string& name, std::string_view bytes);
    // Keeps `name`, which held `bytes` when read, as `keptName` in the same set: a file the set
    // replaces (`replaced`) by a second name of it, any other as a copy of `bytes`.
    void Keep(const std::string& name, const std::string& keptName, std::string_view bytes,
              bool replaced);

    // Checks every file read (EFolderSetChanged) and renames the staged files into place as one
    // set. Raises EInOutError naming the target of a rename that failed.
    void Commit();

private:
    struct TRead {
        std::string Name;
        bool Exists = false;
        ino_t Inode = 0;
        off_t Size = 0;
        int64_t Modified = 0;
        size_t Hash = 0;
    };
    struct TStaged {
        std::string Target;
        std::unique_ptr<TStagedFile> File;
    };

    bool Changed(const TRead& read) const;

    std::string FFolder;
    TFolderLock FLock;
    std::vector<TRead> FReads;
    std::vector<TStaged> FStaged;
};

} // namespace norvanta
