#include "platform/Sound.h"

#include "TempHome.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace norvanta;

// The sounds must never hold up the window, whatever the sound system does: present, missing,
// or without a sound for the alias.
TEST(CanberraSoundPlayer, ReturnsAtOnceForAnyAlias) {
    TempHome home;
    TCanberraSoundPlayer player;
    auto start = std::chrono::steady_clock::now();
    for (const char* alias : {"QSMouseOver", "QSMouseClick", "Program Error", "", "bell"})
        player.PlayAlias(alias);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}
