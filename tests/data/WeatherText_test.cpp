// Names from weather files as program text: UTF-8 or 8-bit input, transliteration, and the cut
// to what a source line holds.
#include "data/WeatherText.h"

#include <gtest/gtest.h>

using namespace norvanta;

namespace {

struct TCase {
    const char* Input;
    const char* Ansi;
    bool Changed;
};

TEST(WeatherText, UnicodeBecomesWindows1252WithTheClosestLetter) {
    const TCase cases[] = {
        {"Oslo", "Oslo", false},
        {"M\xC3\xBCnchen", "M\xFCnchen", false},              // ü is in the code page
        {"Troms\xF8", "Troms\xF8", false},                    // 8-bit input stays
        {"\xC5\x81\xC3\xB3\x64\xC5\xBA", "L\xF3\x64z", true}, // Łódź
        {"Bra\xC8\x99ov", "Brasov", true},                    // Brașov
        {"Gy\xC5\x91r", "Gyor", true},                        // Győr
        {"\xC5\xA0iauliai", "\x8Aiauliai", false},            // Š is in the code page
        {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "Moskva", true}, // Москва
        {"Timi\xC8\x99oara", "Timisoara", true},                              // Timișoara
        {"\xE5\x8C\x97\xE4\xBA\xAC", "Bei Jing", true},                       // 北京
        // A script without capitals whose reading ICU splits by a hyphen or an apostrophe:
        // each word of the reading begins with a capital.
        {"\xEA\xB1\xB4\xEC\x95\x84", "Geon-A", true},                                  // 건아
        {"\xEA\xB9\x80\xED\x8F\xAC-\xEA\xB3\xB5\xED\x95\xAD", "Gimpo-Gonghang", true}, // 김포-공항
        {"\xE3\x81\x97\xE3\x82\x93\xE3\x81\x8A\xE3\x81\x8A\xE3\x81\x95\xE3\x81\x8B", "Shin'Oosaka",
         true},                                                       // しんおおさか
        {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "Athena", true}, // Αθήνα
        {"Cafe\xCC\x81", "Caf\xE9", false}, // a combining accent joins its letter: é
        {"Ha\xCC\xA7", "Ha", true},         // a mark with no composed form is left out
        {"A\xE2\x80\x94"
         "B",
         "A\x97"
         "B",
         false}, // the em dash is 0x97
        {"A\xE2\x80\x90"
         "B",
         "A-B", true},                  // U+2010 hyphen
        {"\xF0\x9F\x8C\xA7", "", true}, // no reading at all: left out, never "?"
    };
    for (const auto& c : cases) {
        TWeatherText t = WeatherTextToAnsi(c.Input);
        EXPECT_EQ(t.Ansi, c.Ansi) << c.Input;
        EXPECT_EQ(t.Changed, c.Changed) << c.Input;
    }
}

TEST(WeatherText, SourcePlaceNameFitsASourceLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"Oslo, Fornebu", "Oslo  Fornebu"},
        {"  Oslo\t", "Oslo"},
        {"Tab\there", "Tab here"},
        {"Ctrl\x1AZ", "Ctrl Z"}, // would end the source file
        {"A name of more than thirty characters", "A name of more than thirty cha"},
        {"Exactly thirty characters cut here",
         "Exactly thirty characters cut"}, // no blank at the end
        {",", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(SourcePlaceName(input), expected) << input;
}

TEST(WeatherText, LooksLikeUtf8) {
    EXPECT_TRUE(LooksLikeUtf8("M\xC3\xBCnchen"));
    EXPECT_FALSE(LooksLikeUtf8("Oslo"));
    EXPECT_FALSE(LooksLikeUtf8("Troms\xF8"));
    EXPECT_FALSE(LooksLikeUtf8("\xC3"));     // cut short
    EXPECT_FALSE(LooksLikeUtf8("\xC0\x80")); // overlong
}

} // namespace
