// Test entry: takes the locale from the environment first, so that a run under LC_ALL=de_DE.UTF-8
// shows whether any number code follows the user's decimal separator.
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
