// Windows on one program folder take the lowest free slot, hold it while they live, and never
// fail to open for want of a lock.
#include "app/WindowSlot.h"

#include "TempHome.h"

#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace norvanta;

TEST(WindowSlot, WindowsOnOneFolderTakeTheLowestFreeSlot) {
    TempHome home;
    const std::string locks = home.Path("runtime");
    auto first = std::make_unique<TWindowSlot>(locks, "/team/Norvanta/");
    auto second = std::make_unique<TWindowSlot>(locks, "/team/Norvanta/");
    const TWindowSlot other(locks, "/home/u/Norvanta/");
    EXPECT_EQ(first->Slot(), 0);
    EXPECT_EQ(second->Slot(), 1);
    // Another folder counts on its own.
    EXPECT_EQ(other.Slot(), 0);
    // A closed window frees its slot for the next one.
    first.reset();
    const TWindowSlot third(locks, "/team/Norvanta/");
    EXPECT_EQ(third.Slot(), 0);
    const TWindowSlot fourth(locks, "/team/Norvanta/");
    EXPECT_EQ(fourth.Slot(), 2);
}

TEST(WindowSlot, AllSlotsTakenOrNoLockFolderGivesTheFirstPlace) {
    TempHome home;
    const std::string locks = home.Path("runtime");
    std::vector<std::unique_ptr<TWindowSlot>> taken;
    for (int i = 0; i < 3; ++i)
        taken.push_back(std::make_unique<TWindowSlot>(locks, "/f/", 3));
    EXPECT_EQ(taken.back()->Slot(), 2);
    EXPECT_EQ(TWindowSlot(locks, "/f/", 3).Slot(), 0);
    // A lock folder that cannot be made (its parent is a file).
    home.Write("file", "x");
    EXPECT_EQ(TWindowSlot(home.Path("file") + "/runtime", "/f/").Slot(), 0);
}
