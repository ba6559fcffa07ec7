// Test entry: takes the locale from the environment first, so that a run under LC_ALL=de_DE.UTF-8
// shows whether any number code follows the user's decimal separator. A run that names the locale
// it needs in NORVANTA_TEST_LOCALE (one whose decimal separator is the comma) fails at once when
// that locale cannot be set: without it the run would pass and prove nothing.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (const char* wanted = std::getenv("NORVANTA_TEST_LOCALE")) {
        if (!std::setlocale(LC_ALL, wanted)) {
            std::fprintf(stderr, "The locale %s cannot be set (see locale -a).\n", wanted);
            return 1;
        }
        if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
            std::fprintf(stderr, "The locale %s has the decimal separator \"%s\", not \",\".\n",
                         wanted, std::localeconv()->decimal_point);
            return 1;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
