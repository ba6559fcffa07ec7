// The line splitter every line-based reader uses: its two sets of line breaks, the last line
// without a break, empty lines and bytes that are no breaks.
#include "base/LineSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace norvanta;

namespace {

using TLines = std::vector<std::string>;

TLines Lines(std::string_view text, TLineBreaks breaks) {
    TLines lines;
    for (std::string_view line : SplitLines(text, breaks))
        lines.emplace_back(line);
    return lines;
}

TEST(LineSplitter, Lines) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        TLines crOrLf; // CR LF, CR or LF end a line
        TLines lf;     // only LF ends a line
    } cases[] = {
        {"", {}, {}},
        {"a", {"a"}, {"a"}},
        {"a\nb\n", {"a", "b"}, {"a", "b"}},
        {"a\nb", {"a", "b"}, {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
        {"a\r\nb", {"a", "b"}, {"a", "b"}},
        {"a\rb\r", {"a", "b"}, {"a\rb"}},
        {"a\r\r\nb", {"a", "", "b"}, {"a\r", "b"}},
        {"a\n\r\nb", {"a", "", "b"}, {"a", "", "b"}},
        {"\n", {""}, {""}},
        {"\r\n", {""}, {""}},
        {"\r", {""}, {""}},
        {"\n\n", {"", ""}, {"", ""}},
        {"\n\nx", {"", "", "x"}, {"", "", "x"}},
        {"a\n\rb", {"a", "", "b"}, {"a", "\rb"}},
        {"a\0b\nc\0"s, {"a\0b"s, "c\0"s}, {"a\0b"s, "c\0"s}},
        {"\0\n"s, {"\0"s}, {"\0"s}},
        {"a\x1A\n\t b ", {"a\x1A", "\t b "}, {"a\x1A", "\t b "}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lines(c.text, TLineBreaks::CrOrLf), c.crOrLf) << testing::PrintToString(c.text);
        EXPECT_EQ(Lines(c.text, TLineBreaks::Lf), c.lf) << testing::PrintToString(c.text);
    }
}

// Position and Broken tell a reader where the next line begins and whether the last one ended.
TEST(LineSplitter, PositionAndBreak) {
    const struct {
        const char* text;
        TLineBreaks breaks;
        std::vector<size_t> positions;
        std::vector<bool> broken;
    } cases[] = {
        {"ab\r\ncd\ref", TLineBreaks::CrOrLf, {4, 7, 9}, {true, true, false}},
        {"ab\r\ncd\ref\n", TLineBreaks::Lf, {4, 10}, {true, true}},
        {"x\r", TLineBreaks::Lf, {2}, {false}},
        {"x\r", TLineBreaks::CrOrLf, {2}, {true}},
    };
    for (const auto& c : cases) {
        TLineSplitter splitter(c.text, c.breaks);
        std::vector<size_t> positions;
        std::vector<bool> broken;
        for (std::string_view line; splitter.Next(line);) {
            positions.push_back(splitter.Position());
            broken.push_back(splitter.Broken());
        }
        EXPECT_EQ(positions, c.positions) << c.text;
        EXPECT_EQ(broken, c.broken) << c.text;
    }
}

// A text of many CR-only lines is split in one pass (each line is not searched to the end).
TEST(LineSplitter, ManyCrOnlyLines) {
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "line\r";
    text += "last\nafter";
    std::vector<std::string_view> lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 200002u);
    EXPECT_EQ(lines[199999], "line");
    EXPECT_EQ(lines[200000], "last");
    EXPECT_EQ(lines[200001], "after");
}

} // namespace
