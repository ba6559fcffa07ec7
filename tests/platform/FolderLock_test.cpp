// The folder lock in one process: a second lock on the folder waits as another program's would,
// the lock is held for exactly the owner's life (taken at once or after a wait), and a wait that
// ends by time, by a folder that cannot be opened or by the waiting call leaves nothing locked.
#include "base/Errors.h"
#include "platform/FolderLock.h"
#include "platform/SaveFile.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <stdexcept>

using namespace norvanta;

namespace {

class FolderLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSavedTimeout = FileLockTimeout();
        SetFileLockTimeout(150);
    }
    void TearDown() override { SetFileLockTimeout(FSavedTimeout); }

    bool Free() { return TFolderLock::TryLock(FHome.Path("")).Locked(); }

    TempHome FHome;
    int FSavedTimeout = 0;
};

TEST_F(FolderLockTest, HeldForTheOwnersLife) {
    const std::string folder = FHome.Path("");
    {
        TFolderLock lock(folder);
        EXPECT_TRUE(lock.Locked());
        EXPECT_FALSE(Free());
        TFolderLock moved(std::move(lock));
        EXPECT_FALSE(lock.Locked());
        EXPECT_TRUE(moved.Locked());
        EXPECT_FALSE(Free());
    }
    EXPECT_TRUE(Free());
    {
        TFolderLock tried = TFolderLock::TryLock(folder);
        EXPECT_TRUE(tried.Locked());
        EXPECT_FALSE(Free());
    }
    EXPECT_TRUE(Free());
}

TEST_F(FolderLockTest, ALockTakenAfterAWaitIsHeld) {
    const std::string folder = FHome.Path("");
    SetFileLockTimeout(5000);
    std::optional<TFolderLock> first(TFolderLock::TryLock(folder));
    ASSERT_TRUE(first->Locked());
    std::promise<void> waiting;
    std::string message;
    auto second = std::async(std::launch::async, [&] {
        return std::make_unique<TFolderLock>(folder, [&](const std::string& text) {
            message = text;
            waiting.set_value();
        });
    });
    waiting.get_future().wait();
    first.reset();
    std::unique_ptr<TFolderLock> taken = second.get();
    EXPECT_TRUE(taken->Locked());
    EXPECT_EQ(message, FolderBusyWaitingText(folder));
    EXPECT_FALSE(Free());
    taken.reset();
    EXPECT_TRUE(Free());
}

TEST_F(FolderLockTest, AWaitThatEndsLeavesNothingLocked) {
    const std::string folder = FHome.Path("");
    {
        TFolderLock first(folder);
        EXPECT_THROW(TFolderLock second(folder), EFolderBusy);
        // The waiting call may fail too: the descriptor of the wait goes with it.
        EXPECT_THROW(
            TFolderLock third(folder, [](const std::string&) { throw std::runtime_error("no"); }),
            std::runtime_error);
    }
    EXPECT_TRUE(Free());
    EXPECT_THROW(TFolderLock(FHome.Path("missing")), EInOutError);
    EXPECT_FALSE(TFolderLock::TryLock(FHome.Path("missing")).Locked());
}

} // namespace
