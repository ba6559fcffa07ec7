#include "platform/FolderRewrite.h"

#include "base/Hash.h"
#include "base/Parallel.h"
#include "base/Path.h"
#include "platform/FileCopy.h"
#include "platform/SaveFile.h"
#include "platform/TestStop.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvanta {

namespace {

std::string WithSlash(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// 0 when the file `name` may be replaced by a rename: there is none, or a link (replaced, never
// followed), or a file with a write permission bit that the system lets this user write. A
// folder, and a read-only file, which a user locked on purpose, may not.
int Replaceable(int dirFd, const std::string& name) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (S_ISREG(st.st_mode) &&
        ((st.st_mode & 0222) == 0 || ::faccessat(dirFd, name.c_str(), W_OK, AT_EACCESS) != 0))
        return EACCES;
    return 0;
}

} // namespace

void TFolderRewrite::TRead::Stamp(const struct stat& st) {
    Device = st.st_dev;
    Inode = st.st_ino;
    Size = st.st_size;
    Modified = Nanoseconds(st.st_mtim);
    Changed = Nanoseconds(st.st_ctim);
}

TFolderRewrite::TFolderRewrite(const std::string& folder, const TFolderLock::TWaiting& waiting)
    : FFolder(WithSlash(folder)), FLock(FFolder, waiting),
      FDir(::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!FDir.Valid())
        throw EInOutError::FromErrno(errno, FFolder);
    // What a writer killed half-way left is finished (or removed) before anything is read.
    RemoveStaleCopies(FFolder);
}

TFolderRewrite::~TFolderRewrite() {
    Drop(FPending);
}

void TFolderRewrite::Drop(std::vector<TPending>& pending) {
    for (TPending& p : pending)
        if (!p.File && !p.Name.empty())
            ::unlinkat(FDir.Get(), p.Name.c_str(), 0);
    pending.clear(); // a staged file removes itself
}

std::string TFolderRewrite::Read(const std::string& name) {
    const std::string path = FFolder + name;
    TRead read{name};
    std::string bytes;
    struct stat st {};
    // Read again should it change while it is read.
    for (int attempt = 0; attempt < 4; ++attempt) {
        read.Exists = ::stat(path.c_str(), &st) == 0;
        if (const int err = ReadWholeFile(path, bytes); err != 0 && err != ENOENT)
            throw EInOutError::FromErrno(err, path);
        struct stat after {};
        const bool existsAfter = ::stat(path.c_str(), &after) == 0;
        if (existsAfter == read.Exists &&
            (!existsAfter || (after.st_ino == st.st_ino && after.st_size == st.st_size &&
                              after.st_mtim.tv_sec == st.st_mtim.tv_sec &&
                              after.st_mtim.tv_nsec == st.st_mtim.tv_nsec)))
            break;
    }
    if (read.Exists) {
        read.Stamp(st);
        read.Hash = HashBytes(bytes);
    }
    FReads.push_back(std::move(read));
    return bytes;
}

void TFolderRewrite::Watch(const std::string& name) {
    TRead read{name};
    struct stat st {};
    read.Exists = ::stat((FFolder + name).c_str(), &st) == 0;
    read.Stamp(st);
    read.Hashed = false;
    FReads.push_back(std::move(read));
}

const TFolderRewrite::TRead* TFolderRewrite::ReadOf(const std::string& name) const {
    for (const TRead& r : FReads)
        if (r.Name == name)
            return &r;
    return nullptr;
}

bool TFolderRewrite::Existed(const std::string& name) const {
    const TRead* read = ReadOf(name);
    return read && read->Exists;
}

bool TFolderRewrite::Changed(const TRead& read) const {
    const std::string path = FFolder + read.Name;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists != read.Exists)
        return true;
    if (!exists)
        return false;
    if (st.st_dev != read.Device || st.st_ino != read.Inode || st.st_size != read.Size ||
        Nanoseconds(st.st_mtim) != read.Modified)
        return true;
    // No write, no new name and no change of mode since the read: the system moves the status
    // change time with each of them, and no program can set it back.
    if (Nanoseconds(st.st_ctim) == read.Changed)
        return false;
    if (!read.Hashed)
        return true;
    // Size and time agree, but something happened to the file, such as a save in place whose
    // modification time was put back (cp -p): the bytes tell.
    std::string bytes;
    return ReadWholeFile(path, bytes) != 0 || HashBytes(bytes) != read.Hash;
}

void TFolderRewrite::CheckReads() const {
    for (const TRead& read : FReads)
        if (Changed(read))
            throw EFileChanged(FFolder + read.Name);
}

int TFolderRewrite::AddStaged(const std::string& name) {
    if (const int err = Replaceable(FDir.Get(), name))
        return err;
    auto file = std::make_unique<TStagedFile>(FFolder + name);
    if (const int err = file->Error())
        return err;
    const std::string staged = FileNameOf(file->Path());
    FPending.push_back({name, std::move(file), staged, {}});
    return 0;
}

const TStagedFile& TFolderRewrite::StageFile(const std::string& name) {
    if (const int err = AddStaged(name))
        throw EInOutError::FromErrno(err, FFolder + name);
    return *FPending.back().File;
}

int TFolderRewrite::TryStage(const std::string& name, std::string_view bytes) {
    return TryStagePieces(
        name, [bytes](const std::function<bool(std::string_view)>& add) { return add(bytes); });
}

int TFolderRewrite::TryStagePieces(
    const std::string& name,
    const std::function<bool(const std::function<bool(std::string_view)>& add)>& write) {
    struct stat old {};
    const bool exists = ::fstatat(FDir.Get(), name.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode);
    if (const int err = AddStaged(name))
        return err;
    const int fd = FPending.back().File->Fd();
    errno = 0;
    if (!write([fd](std::string_view piece) { return WriteAll(fd, piece); }) ||
        (exists && ::fchmod(fd, old.st_mode & 07777) != 0)) {
        const int err = errno ? errno : EIO;
        FPending.pop_back(); // the staged file removes itself
        return err;
    }
    return 0;
}

void TFolderRewrite::StagePieces(
    const std::string& name,
    const std::function<void(const std::function<void(std::string_view)>& add)>& write) {
    const int err =
        TryStagePieces(name, [&write](const std::function<bool(std::string_view)>& add) {
            // The first piece that cannot be written ends the file; the rest are passed over.
            bool written = true;
            int error = 0;
            write([&](std::string_view piece) {
                if (written && !add(piece)) {
                    written = false;
                    error = errno;
                }
            });
            errno = error;
            return written;
        });
    if (err)
        throw EInOutError::FromErrno(err, FFolder + name);
}

void TFolderRewrite::Stage(const std::string& name, std::string_view bytes) {
    if (const int err = TryStage(name, bytes))
        throw EInOutError::FromErrno(err, FFolder + name);
}

bool TFolderRewrite::StageAppend(const std::string& name, std::string_view bytes) {
    const TRead* read = ReadOf(name);
    struct stat st {};
    if (!read || !read->Exists ||
        ::fstatat(FDir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1)
        return false;
    if (const int err = Replaceable(FDir.Get(), name))
        throw EInOutError::FromErrno(err, FFolder + name);
    if (const int err = AddStaged(name))
        throw EInOutError::FromErrno(err, FFolder + name);
    TPending& pending = FPending.back();
    pending.Append = true;
    pending.Length = read->Size;
    if (!WriteAll(pending.File->Fd(), bytes)) {
        const int err = errno ? errno : EIO;
        FPending.pop_back();
        throw EInOutError::FromErrno(err, FFolder + name);
    }
    return true;
}

void TFolderRewrite::Keep(const std::string& name, const std::string& keptName,
                          std::string_view bytes, bool replaced) {
    struct stat st {};
    // A second name only of a regular file of ours: the journal trusts no other (see
    // FinishInterruptedSet), and a link must not become the kept file. It is made once the files
    // read are checked, since a new name moves the file's status change time.
    if (replaced && ::fstatat(FDir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        FPending.push_back({keptName, nullptr, {}, name});
        return;
    }
    Stage(keptName, bytes);
}

void TFolderRewrite::SecondName(TPending& pending) {
    if (LinkAsStaged(FDir.Get(), pending.LinkOf, pending.Name) == 0)
        return;
    // A file system without second names: a copy, of the bytes just checked.
    std::string bytes;
    if (const int err = ReadWholeFile(FFolder + pending.LinkOf, bytes))
        throw EInOutError::FromErrno(err, FFolder + pending.LinkOf);
    auto file = std::make_unique<TStagedFile>(FFolder + pending.Target);
    if (file->Error() || !WriteAll(file->Fd(), bytes))
        throw EInOutError::FromErrno(file->Error() ? file->Error() : errno,
                                     FFolder + pending.Target);
    pending.Name = FileNameOf(file->Path());
    pending.File = std::move(file);
}

void TFolderRewrite::Commit(size_t count) {
    std::vector<TPending> pending = std::move(FPending);
    FPending.clear();
    if (count < pending.size()) {
        std::vector<TPending> dropped(std::make_move_iterator(pending.begin() + count),
                                      std::make_move_iterator(pending.end()));
        pending.resize(count);
        Drop(dropped);
    }
    // Whatever fails from here on leaves every target as it was and removes the staged files.
    struct TDropOnFailure {
        TFolderRewrite& Rewrite;
        std::vector<TPending>& Pending;
        ~TDropOnFailure() { Rewrite.Drop(Pending); }
    } dropOnFailure{*this, pending};

    const int dir = FDir.Get();
    CheckReads();
    if (pending.empty())
        return;
    for (TPending& p : pending)
        if (!p.LinkOf.empty())
            SecondName(p);
    for (const TPending& p : pending) {
        if (const int err = Replaceable(dir, p.Target))
            throw EInOutError::FromErrno(err, FFolder + p.Target);
        if (FFlush && p.File && ::fsync(p.File->Fd()) != 0)
            throw EInOutError::FromErrno(errno, FFolder + p.Target);
    }
    // The steps that add to a file are made apart from the renames; their staged files go once
    // the set is in.
    std::vector<TPending> added;
    std::vector<TAppendStep> appends;
    for (auto it = pending.begin(); it != pending.end();) {
        if (!it->Append) {
            ++it;
            continue;
        }
        appends.push_back({it->Name, it->Target, static_cast<int64_t>(it->Length)});
        added.push_back(std::move(*it));
        it = pending.erase(it);
    }
    // A file added to is cut back to its length should the set fail after the step.
    auto cutBack = [&](size_t steps) {
        for (size_t i = 0; i < steps; ++i) {
            const TUniqueFd fd(::openat(dir, appends[i].Target.c_str(),
                                        O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (fd.Valid() && ::ftruncate(fd.Get(), static_cast<off_t>(appends[i].Length)) == 0 &&
                FFlush)
                ::fsync(fd.Get());
        }
    };
    std::vector<std::pair<std::string, std::string>> renames;
    for (const TPending& p : pending)
        renames.emplace_back(FFolder + p.Name, FFolder + p.Target);
    const std::string& first = pending.empty() ? appends.front().Target : pending.front().Target;
    if (const int err = RecordRenameSet(FFolder, renames, FFlush, appends))
        throw EInOutError::FromErrno(err, FFolder + first);
    // The steps that add to a file come first: one that fails has replaced nothing yet.
    for (size_t i = 0; i < appends.size(); ++i) {
        if (const int err = ApplyAppend(dir, appends[i], FFlush)) {
            cutBack(i);
            ForgetRenameSet(FFolder);
            throw EInOutError::FromErrno(err, FFolder + appends[i].Target);
        }
        TestStop("after-append");
    }

    // Each target's old file keeps a second name until the set is in, so that a rename that
    // fails half-way can put the earlier ones back; a single rename is made whole or not at all.
    std::vector<std::string> old(pending.size());
    std::vector<bool> existed(pending.size());
    for (size_t i = 0; i < pending.size(); ++i) {
        struct stat st {};
        existed[i] = ::fstatat(dir, pending[i].Target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (existed[i] && pending.size() > 1)
            LinkAsStaged(dir, pending[i].Target, old[i]);
    }
    size_t done = 0;
    int error = 0;
    for (; done < pending.size(); ++done) {
        if (::renameat(dir, pending[done].Name.c_str(), dir, pending[done].Target.c_str()) != 0) {
            error = errno ? errno : EIO;
            break;
        }
        if (pending[done].File)
            pending[done].File->Placed();
        pending[done].Name.clear();
        if (done == 0 && pending.size() > 1)
            TestStop("between-renames");
    }
    ForgetRenameSet(FFolder);
    if (error) {
        cutBack(appends.size());
        for (size_t i = 0; i < done; ++i) {
            if (!existed[i])
                ::unlinkat(dir, pending[i].Target.c_str(), 0);
            else if (!old[i].empty() &&
                     ::renameat(dir, old[i].c_str(), dir, pending[i].Target.c_str()) == 0)
                old[i].clear();
        }
    }
    // The old files go with their last names: the system frees their pages and blocks then, so a
    // large set removes them on every usable core.
    InParts(old.size(), old.size() < 16 ? 1 : UsableCores(), [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            if (!old[i].empty())
                ::unlinkat(dir, old[i].c_str(), 0);
    });
    if (FFlush)
        ::fsync(dir);
    if (error)
        throw EInOutError::FromErrno(error, FFolder + pending[done].Target);
}

} // namespace norvanta
