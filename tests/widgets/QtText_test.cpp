// Program text at the edge of the window: Windows-1252 to the screen and back (the 0x80-0x9F
// letters included), UTF-8 messages and paths never through the code page, one-line texts.
#include "widgets/QtText.h"

#include <gtest/gtest.h>

using namespace norvanta;

namespace {

TEST(QtText, Windows1252BothWays) {
    const struct {
        const char* ansi;
        const char16_t* shown;
    } cases[] = {
        {"Oslo", u"Oslo"},
        {"\x80", u"\u20AC"},                     // euro sign
        {"\x8A\x9A\x9F", u"\u0160\u0161\u0178"}, // Š š Ÿ
        {"\xB0"
         "C",
         u"\u00B0C"},
        {"K\xF8ge, \xC5land", u"K\u00F8ge, \u00C5land"},
        {"", u""},
    };
    for (const auto& c : cases) {
        const QString shown = QString::fromUtf16(c.shown);
        EXPECT_EQ(AnsiToQString(c.ansi), shown) << c.ansi;
        EXPECT_EQ(QStringToAnsi(shown), c.ansi) << c.ansi;
    }
    // What the code page cannot hold becomes "?".
    EXPECT_EQ(QStringToAnsi(QString::fromUtf16(u"\u0416a\u4E2D")), "?a?");
}

TEST(QtText, Utf8TextsAndPathsKeepTheirBytes) {
    const std::string documents = "/home/\xD0\xB8\xD0\xB2/\xD0\x94\xD0\xBE\xD0\xBA";
    EXPECT_EQ(Utf8ToQString(documents),
              QString::fromUtf16(u"/home/\u0438\u0432/\u0414\u043E\u043A"));
    EXPECT_EQ(QStringToPath(Utf8ToQString(documents)), documents);
    // A byte that is no UTF-8 shows as U+FFFD, not as a Windows-1252 letter.
    EXPECT_EQ(Utf8ToQString("a\xE9"
                            "b"),
              QString::fromUtf16(u"a\uFFFDb"));
}

TEST(QtText, SingleLineText) {
    const struct {
        const char16_t* text;
        const char16_t* line;
    } cases[] = {
        {u"one", u"one"},      {u"a\r\nb", u"a b"}, {u"a\tb\n\nc", u"a b c"},
        {u"\nlead", u" lead"}, {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SingleLineText(QString::fromUtf16(c.text)), QString::fromUtf16(c.line));
}

} // namespace
