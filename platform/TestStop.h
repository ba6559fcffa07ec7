// A pause point for the tests of what happens when a program is killed or raced at one chosen
// moment: with NORVANTA_TEST_STOP set to the point's name, the program stops itself (SIGSTOP)
// there, and the test changes files, then continues it or kills it. Costs one getenv otherwise.
#pragma once

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace norvanta {

inline void TestStop(const char* point) {
    const char* wanted = std::getenv("NORVANTA_TEST_STOP");
    if (wanted && std::strcmp(wanted, point) == 0)
        std::raise(SIGSTOP);
}

} // namespace norvanta
