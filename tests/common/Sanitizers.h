// Whether the tests run in the sanitizer build (the preset `sanitizers`). A test that kills a
// program at many random moments checks that the files are whole after each; that is the normal
// build's work. Under the sanitizers every round runs the same code again, ten times slower, so
// such a test takes fewer rounds there: the memory of the paths it drives is checked as well.
#pragma once

namespace norvanta::test {

#ifdef NORVANTA_SANITIZED
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif

// `rounds` in the normal build, `sanitized` under the sanitizers.
constexpr int Rounds(int rounds, int sanitized) {
    return kUnderSanitizers ? sanitized : rounds;
}

} // namespace norvanta::test
