#include "app/FolderSet.h"

#include "platform/FileCopy.h"
#include "platform/SaveFile.h"
#include "platform/TestStop.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace norvanta {

namespace {

struct TStamp {
    bool Exists = false;
    ino_t Inode = 0;
    off_t Size = 0;
    int64_t Modified = 0;
};

TStamp StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {true, st.st_ino, st.st_size,
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

size_t HashOf(std::string_view bytes) {
    return std::hash<std::string_view>{}(bytes);
}

} // namespace

TFolderSet::TFolderSet(const std::string& folder, const TFolderLock::TWaiting& waiting)
    : FFolder(folder), FLock(folder, waiting) {
    RemoveStaleCopies(folder);
}

std::string TFolderSet::Read(const std::string& name) {
    const std::string path = FFolder + name;
    std::string bytes;
    // A file saved during the read is read again, so that what is remembered is what was read.
    for (int attempt = 0;; ++attempt) {
        const TStamp before = StampOf(path);
        const int err = ReadWholeFile(path, bytes);
        if (err != 0 && err != ENOENT)
            throw EInOutError::FromErrno(err, path);
        const TStamp after = StampOf(path);
        if ((after.Exists == before.Exists && after.Inode == before.Inode &&
             after.Size == before.Size && after.Modified == before.Modified) ||
            attempt == 3) {
            FReads.push_back(
                {name, err == 0, before.Inode, before.Size, before.Modified, HashOf(bytes)});
            return bytes;
        }
    }
}

bool TFolderSet::Existed(const std::string& name) const {
    for (const TRead& read : FReads)
        if (read.Name == name)
            return read.Exists;
    return false;
}

void TFolderSet::Stage(const std::string& name, std::string_view bytes) {
    const std::string path = FFolder + name;
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    auto file = std::make_unique<TStagedFile>(path);
    int err = file->Error();
    if (!err && !WriteAll(file->Fd(), bytes))
        err = errno ? errno : EIO;
    if (!err && exists && ::fchmod(file->Fd(), old.st_mode & 07777) != 0)
        err = errno;
    if (!err && ::fsync(file->Fd()) != 0)
        err = errno;
    if (err)
        throw EInOutError::FromErrno(err, path);
    FStaged.push_back({path, std::move(file)});
}

void TFolderSet::Keep(const std::string& name, const std::string& keptName, std::string_view bytes,
                      bool replaced) {
    // A file the set replaces keeps its bytes under a second name, staged as a link to it: nothing
    // is copied. One that stays is copied, so that editing it leaves the kept copy alone.
    if (replaced) {
        const std::string path = FFolder + keptName;
        auto file = std::make_unique<TStagedFile>(path);
        if (!file->Error() && ::unlink(file->Path().c_str()) == 0 &&
            ::link((FFolder + name).c_str(), file->Path().c_str()) == 0) {
            FStaged.push_back({path, std::move(file)});
            return;
        }
    }
    Stage(keptName, bytes);
}

bool TFolderSet::Changed(const TRead& read) const {
    const std::string path = FFolder + read.Name;
    const TStamp now = StampOf(path);
    if (now.Exists != read.Exists)
        return true;
    if (!now.Exists)
        return false;
    if (now.Inode == read.Inode && now.Size == read.Size && now.Modified == read.Modified)
        return false;
    // Touched, or saved again with the same bytes: only the bytes count.
    std::string bytes;
    return now.Size != read.Size || ReadWholeFile(path, bytes) != 0 || HashOf(bytes) != read.Hash;
}

void TFolderSet::Commit() {
    TestStop("update-staged");
    for (const TRead& read : FReads)
        if (Changed(read))
            throw EFolderSetChanged(FFolder + read.Name);
    std::vector<std::pair<std::string, std::string>> renames;
    for (const TStaged& staged : FStaged)
        renames.emplace_back(staged.File->Path(), staged.Target);
    const std::string folder = FFolder.size() > 1 && FFolder.back() == '/'
                                   ? FFolder.substr(0, FFolder.size() - 1)
                                   : FFolder;
    if (int err = RecordRenameSet(folder, renames); err != 0)
        throw EInOutError::FromErrno(err, FFolder);
    // The journal and the staged files reach the disk before the first rename.
    const TUniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid())
        ::fsync(dir.Get());
    size_t failed = 0;
    const int err = ApplyRenameSet(folder, renames, failed);
    for (size_t i = 0; i < FStaged.size(); ++i)
        if (!err || i != failed)
            FStaged[i].File->Placed();
    if (dir.Valid())
        ::fsync(dir.Get());
    if (err)
        throw EInOutError::FromErrno(err, renames[failed].second);
}

} // namespace norvanta
