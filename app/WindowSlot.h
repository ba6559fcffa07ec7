// Windows of the program open on the same program folder take turns for their place on the
// screen: the first takes slot 0, a second one slot 1, and so on, so that a second window does
// not open exactly over the first. Each slot is a lock (flock) on a small file held for as long
// as the object lives, so the slot of a program that was killed is free again at once.
#pragma once

#include "base/Path.h"
#include "base/UniqueFd.h"

namespace norvanta {

class TWindowSlot {
public:
    // Takes the lowest free slot below `slots` for `programFolder`, with its lock files in
    // `lockFolder` (made when missing). Slot 0, holding nothing, when no lock can be taken:
    // a folder that cannot be written must not keep the window from opening.
    TWindowSlot(const TPath& lockFolder, const TPath& programFolder, int slots = 16);
    TWindowSlot(const TWindowSlot&) = delete;
    TWindowSlot& operator=(const TWindowSlot&) = delete;

    int Slot() const { return FSlot; }

private:
    int FSlot = 0;
    TUniqueFd FFd;
};

} // namespace norvanta
