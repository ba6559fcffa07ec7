// Windows-1252 text: conversion to and from UTF-8, case folding, trimming control characters.
#include "base/Ansi.h"

#include <gtest/gtest.h>

using namespace norvanta;

namespace {

TEST(Ansi, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
}

TEST(Ansi, ToUtf8) {
    EXPECT_EQ(AnsiToUtf8("26\xB0"
                         "C"),
              "26\u00B0C");
    EXPECT_EQ(AnsiToUtf8("\x80"), "\u20AC");
    EXPECT_EQ(AnsiToUtf8("\x8A\x9F"), "\u0160\u0178");
    EXPECT_EQ(AnsiToUtf8("\x81"), "\u0081");
    EXPECT_EQ(AnsiToUtf8("S\xE3o Paulo"), "S\u00E3o Paulo");
}

TEST(Ansi, FromUtf8) {
    EXPECT_EQ(Utf8ToAnsi("\u20AC \u00E9"), "\x80 \xE9");
    EXPECT_EQ(Utf8ToAnsi("\u4E2D"), "?");
    EXPECT_EQ(Utf8ToAnsi("\U0001F600x"), "?x");
    EXPECT_EQ(Utf8ToAnsi("\xC3"), "?");     // cut short
    EXPECT_EQ(Utf8ToAnsi("\xC3(x"), "?(x"); // bad continuation
    EXPECT_EQ(Utf8ToAnsi("\xFFx"), "?x");   // no lead byte
}

TEST(Ansi, CaseFolding) {
    EXPECT_EQ(AnsiUpperCase("oslo \xE9t\xE9 \xF7 \x9A\x9C\x9E\xFF \xDF"),
              "OSLO \xC9T\xC9 \xF7 \x8A\x8C\x8E\x9F \xDF");
    EXPECT_TRUE(AnsiSameText("\xC9t\xE9", "\xE9T\xC9"));
    EXPECT_FALSE(AnsiSameText("\xD7", "\xF7")); // multiplication and division signs
    EXPECT_FALSE(AnsiSameText("ab", "abc"));
    EXPECT_TRUE(SameText("Oslo", "OSLO"));
    EXPECT_FALSE(SameText("\xE9", "\xC9"));
}

TEST(Ansi, TrimControl) {
    EXPECT_EQ(TrimControl(" \t\x01x y\r\n "), "x y");
    EXPECT_EQ(TrimControl("   "), "");
    EXPECT_EQ(TrimControl("\xA0x\xA0"), "\xA0x\xA0"); // the no-break space is not a control
}

} // namespace
