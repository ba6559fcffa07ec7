#include "base/Path.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace norvanta;

namespace {

struct TDisplayCase {
    const char* Name;
    std::string Bytes;
    bool Valid;
    std::string Shown;
};

const std::string Fffd = "\xEF\xBF\xBD";

const std::vector<TDisplayCase> DisplayCases = {
    {"ASCII", "/home/jo/My Files", true, "/home/jo/My Files"},
    {"two, three and four bytes", "/\xC3\xA9/\xE6\x96\x87/\xF0\x9F\x98\x80", true,
     "/\xC3\xA9/\xE6\x96\x87/\xF0\x9F\x98\x80"},
    {"a Latin-1 byte", "caf\xE9", false, "caf" + Fffd},
    {"a lead byte cut short", "\xC3(x", false, Fffd + "(x"},
    {"a lead byte at the end", "x\xE6\x96", false, "x" + Fffd + Fffd},
    {"a lone continuation byte", "\x80x", false, Fffd + "x"},
    {"an overlong slash", "\xC0\xAF", false, Fffd + Fffd},
    {"an overlong three-byte form", "\xE0\x80\xAF", false, Fffd + Fffd + Fffd},
    {"a surrogate", "\xED\xA0\x80", false, Fffd + Fffd + Fffd},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, Fffd + Fffd + Fffd + Fffd},
};

} // namespace

TEST(PathTest, DisplayTextKeepsUtf8AndMarksEveryOtherByte) {
    for (const TDisplayCase& c : DisplayCases) {
        EXPECT_EQ(IsValidUtf8(c.Bytes), c.Valid) << c.Name;
        EXPECT_EQ(PathDisplayText(c.Bytes), c.Shown) << c.Name;
    }
}

TEST(PathTest, ProgramTextBecomesAUtf8FileName) {
    EXPECT_EQ(AnsiToPathName("Sk\xE5ne.wdb"), "Sk\xC3\xA5ne.wdb");
    EXPECT_EQ(AnsiToPathName("\x80"), "\xE2\x82\xAC");
}

// A stored path reads back as its bytes; a value written in Windows-1252 reads as the file it
// names.
TEST(PathTest, StoredPathReadsBytesAndWindows1252Values) {
    TempHome home;
    const std::string root = home.Root().string() + "/";
    const std::string utf8Editor = home.Write("Jos\xC3\xA9/ed", "");
    const std::string rawEditor = home.Write("raw\xFF/ed", "");
    struct TCase {
        const char* Name;
        std::string Stored, Read;
    } cases[] = {
        {"UTF-8, present", utf8Editor, utf8Editor},
        {"UTF-8, absent", root + "Документы/ed", root + "Документы/ed"},
        {"not UTF-8, present as it stands", rawEditor, rawEditor},
        {"Windows-1252, present once read so", root + "Jos\xE9/ed", utf8Editor},
        {"Windows-1252, nothing there either way", root + "Andr\xE9/ed", root + "Andr\xE9/ed"},
        {"empty", "", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(StoredPath(c.Stored), c.Read) << c.Name;
}
