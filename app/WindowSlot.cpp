#include "app/WindowSlot.h"

#include "suite/StdFolders.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvanta {

namespace {

// FNV-1a: the same folder gives the same name in every build of the program.
uint64_t FolderHash(const TPath& folder) {
    uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : folder) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

} // namespace

TWindowSlot::TWindowSlot(const TPath& lockFolder, const TPath& programFolder, int slots) {
    ::mkdir(lockFolder.c_str(), 0700);
    char name[64];
    for (int slot = 0; slot < slots; ++slot) {
        std::snprintf(name, sizeof name, "norvanta-window-%016llx-%d.lock",
                      static_cast<unsigned long long>(FolderHash(programFolder)), slot);
        const TPath path = AddBackslash(lockFolder) + name;
        TUniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.Valid())
            return;
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
            FSlot = slot;
            FFd = std::move(fd);
            return;
        }
        if (errno != EWOULDBLOCK)
            return;
    }
}

} // namespace norvanta
