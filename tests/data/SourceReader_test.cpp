// Source file lines: line feeds, carriage returns, Ctrl-Z, the last line, chunk boundaries and the
// count of consumed bytes; the same from memory, a stream and a file.
#include "TempHome.h"
#include "base/Errors.h"
#include "data/SourceReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace norvanta;

namespace {

using Lines = std::vector<std::string>;

Lines ReadAll(TSourceReader& reader) {
    Lines lines;
    std::string line;
    while (reader.ReadLine(line))
        lines.push_back(line);
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_TRUE(line.empty());
    return lines;
}

const struct {
    std::string text;
    Lines lines;
} kCases[] = {
    {"", {}},
    {"a", {"a"}},
    {"a\n", {"a"}},
    {"a\r\n", {"a"}},
    {"a\n\n", {"a", ""}},
    {"a\r\n\r\n", {"a", ""}},
    {"\n", {""}},
    {"\n\nb", {"", "", "b"}},
    {"a\rb\r\r\nc\r", {"ab", "c"}},
    {"\r", {""}},
    {"a\nb\x1a"
     "c\nd\n",
     {"a", "b"}},
    {"a\n\x1a"
     "b\n",
     {"a"}},
    {"\x1a", {}},
    {"a\r\x1a", {"a"}},
    {"\"q\",x\t\n", {"\"q\",x\t"}},
    {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
};

TEST(SourceReader, LinesFromMemoryAndStream) {
    for (const auto& c : kCases) {
        TSourceReader memory(c.text);
        EXPECT_EQ(ReadAll(memory), c.lines) << c.text;
        std::istringstream in(c.text);
        TSourceReader stream(in);
        EXPECT_EQ(ReadAll(stream), c.lines) << c.text;
    }
}

TEST(SourceReader, LongLinesAcrossChunks) {
    // Lines longer than a read chunk, with CR LF and Ctrl-Z falling on and around chunk edges.
    const size_t chunk = 1 << 20;
    std::string text(chunk - 1, 'x');
    text += "\r\n";
    text += std::string(3 * chunk, 'y');
    text += "\r";
    text += std::string(chunk - 2, 'z');
    text += "\x1aignored\n";
    std::istringstream in(text);
    TSourceReader reader(in);
    Lines lines = ReadAll(reader);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(chunk - 1, 'x'));
    EXPECT_EQ(lines[1], std::string(3 * chunk, 'y') + std::string(chunk - 2, 'z'));
}

TEST(SourceReader, BytesConsumed) {
    TSourceReader reader(std::string_view("ab\r\ncd\nef\x1agh"));
    std::string line;
    EXPECT_EQ(reader.Size(), 12);
    EXPECT_EQ(reader.BytesConsumed(), 0u);
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(reader.BytesConsumed(), 4u);
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(reader.BytesConsumed(), 7u);
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "ef");
    EXPECT_EQ(reader.BytesConsumed(), 9u);
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_EQ(reader.BytesConsumed(), 9u);
}

TEST(SourceReader, OpenFile) {
    TempHome home;
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    auto reader = TSourceReader::OpenFile(home.Write("Norvanta.csv", text));
    EXPECT_EQ(reader->Size(), static_cast<int64_t>(text.size()));
    Lines lines = ReadAll(*reader);
    ASSERT_EQ(lines.size(), 100000u);
    EXPECT_EQ(lines[99999], "line 99999");
    EXPECT_EQ(reader->BytesConsumed(), text.size());
}

TEST(SourceReader, OpenFileErrors) {
    TempHome home;
    const struct {
        std::string path;
        int code;
    } cases[] = {
        {home.Path("missing.csv"), 2},
        {home.Path("no/such/folder/x.csv"), 3},
    };
    for (const auto& c : cases) {
        try {
            TSourceReader::OpenFile(c.path);
            ADD_FAILURE() << c.path;
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode(), c.code) << c.path;
        }
    }
    // A folder is refused at the open, before the caller has touched anything, and the error
    // names it.
    try {
        TSourceReader::OpenFile(home.Root().string());
        ADD_FAILURE() << "a folder opened";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), 5);
        EXPECT_EQ(e.Context(), home.Root().string());
    }
}

} // namespace
