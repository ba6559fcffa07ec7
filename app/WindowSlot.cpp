#include "app/WindowSlot.h"

#include "base/Hash.h"
#include "suite/StdFolders.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvanta {

TWindowSlot::TWindowSlot(const TPath& lockFolder, const TPath& programFolder, int slots) {
    ::mkdir(lockFolder.c_str(), 0700);
    char name[64];
    for (int slot = 0; slot < slots; ++slot) {
        std::snprintf(name, sizeof name, "norvanta-window-%016llx-%d.lock",
                      static_cast<unsigned long long>(Fnv1a64(programFolder)), slot);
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
