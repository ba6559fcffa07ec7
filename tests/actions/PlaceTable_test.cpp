// The place table: its lines read exactly as the build reads them, and places found by key.
#include "actions/PlaceTable.h"

#include "base/Errors.h"
#include "data/SourceLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace norvanta;

namespace {

// The record the build makes of a line, or its error message.
std::string BuildReading(const std::string& line, TLocationRecord& record) {
    // Goes through the build's own two steps, split and convert, and returns "" for a line that
    // can be read. Only then is the record worth comparing.
    try {
        TStrings fields;
        SplitFields(line, ',', fields);
        FieldsToRecord(fields, record);
        return "";
    } catch (const Exception& e) {
        return e.Message();
    }
}

// Lines where a reader of its own could part from SplitFields and FieldsToRecord.
const std::vector<std::string> kLines = {
    "3,7,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5",
    "  3,\t7,  Oslo ,59.9 , 10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5  ",
    "3 ,7,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5",
    "$1F,0x10,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5",
    "3,7,A name of far more than thirty characters,.5,5.,1e1,-0,+2,1E-3,0,0,0,0,0",
    "3,7,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5,extra,fields",
    "3,7,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24",
    "3,7,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,",
    "3,7,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,  ",
    "3,7,Oslo,,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5",
    "3,7,Oslo,1e40,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5",
    "3,7,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5 x",
    "3,7,,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5",
    ",7,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5",
    "99999999999,7,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5",
    "3,7,Oslo",
};

// The test does not state which lines are good. It demands that both readers agree: the same
// record, or the same error message. If only one of them refuses a line, its message is compared
// with "" and the test fails.
TEST(PlaceTable, ReadsEveryLineAsTheBuildDoes) {
    for (const std::string& line : kLines) {
        // A new record for each line, so no value of the line before can be left in it.
        TLocationRecord expected;
        const std::string error = BuildReading(line, expected);
        try {
            const TPlaceTable table = TPlaceTable::FromSource(line + "\r\n", "test.csv");
            EXPECT_EQ(error, "") << line;
            ASSERT_EQ(table.Places().size(), 1u) << line;
            EXPECT_EQ(table.Places()[0].Record, expected) << line;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), error) << line;
            // The table adds file and line as context and leaves the message itself unchanged.
            EXPECT_EQ(e.Context(), "test.csv, line 1") << line;
        }
    }
}

// With Keys, just the region, sub-region and name must be readable at first. The Bergen line gets
// in despite its bad latitude, the line with region x is passed over, and the bad value comes to
// light when WholeRecord converts the line.
TEST(PlaceTable, KeysOnlyReadsThePlaceAndConvertsTheWholeLineWhenAsked) {
    const TPlaceTable table =
        TPlaceTable::FromSource("1,1,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n"
                                "\n"
                                "x,1,No place,1,2,3\n"
                                "1,2,Bergen,bad\n",
                                "keys.csv", TSourceRead::Keys);
    ASSERT_EQ(table.Places().size(), 2u);
    EXPECT_EQ(table.Places()[1].Record.PlaceName, "Bergen");
    EXPECT_EQ(table.Places()[1].Line, 4);
    // The argument is the place's index in Places(), not its line number.
    EXPECT_EQ(table.WholeRecord(0).HeatingTemperature, -19.8f);
    try {
        table.WholeRecord(1);
        // Reached only if the call above did not throw.
        ADD_FAILURE() << "a bad line converted";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'bad' is not a valid floating point value");
        EXPECT_EQ(e.Context(), "keys.csv, line 4");
    }
}

TEST(PlaceTable, LinesEndAtCarriageReturnsAndLineFeedsAndStopAtCtrlZ) {
    // The literal is broken off after \x1A because the digits that follow in the next one would
    // otherwise be read as part of the escape. D stands behind the Ctrl-Z and is not read.
    const TPlaceTable table =
        TPlaceTable::FromSource("1,1,A,0,0,0,0,0,0,0,0,0,0,0\r1,1,B,0,0,0,0,0,0,0,0,0,0,0\r\n\r\n"
                                "1,1,C,0,0,0,0,0,0,0,0,0,0,0\n\x1A"
                                "1,1,D,0,0,0,0,0,0,0,0,0,0,0\n",
                                "ends.csv");
    ASSERT_EQ(table.Places().size(), 3u);
    EXPECT_EQ(table.Places()[2].Record.PlaceName, "C");
    EXPECT_EQ(table.Places()[2].Line, 4);
    EXPECT_EQ(table.SourceLine(1), "1,1,B,0,0,0,0,0,0,0,0,0,0,0");
}

// Every mixture of line breaks: each line's text, in order, one "|" between lines.
TEST(PlaceTable, ForEachLineSplitsAtEveryKindOfBreak) {
    // A break at the end of the text opens no further line. In "a\r\r\nb" the first carriage
    // return ends a and the following pair ends an empty line, hence "a||b". Ctrl-Z ends the text
    // wherever it stands: characters before it on its line still count, but right after a break it
    // leaves no line.
    const struct {
        std::string_view text;
        const char* lines;
    } cases[] = {
        {"a\nb\n", "a|b"},
        {"a\r\nb\r\n", "a|b"},
        {"a\rb\r", "a|b"},
        {"a\rb\rc\nd", "a|b|c|d"}, // carriage returns alone before a far line feed
        {"a\nb\nc\rd\r\ne", "a|b|c|d|e"},
        {"a\r\rb\n\nc", "a||b||c"},
        {"a\r\r\nb", "a||b"},
        {"\n", ""},
        {"", ""},
        {"ab", "ab"},
        {"a\nb\x1A\nc\rd", "a|b"},
        {std::string_view("a\r\x1A\nb", 5), "a"},
    };
    for (const auto& c : cases) {
        std::string lines;
        int64_t expected = 0;
        // The callback gets offsets into the text, with end before the line break, and a number
        // that starts at 1 and rises by one for each line.
        ForEachLine(c.text, [&](size_t begin, size_t end, int64_t number) {
            EXPECT_EQ(number, ++expected) << c.lines;
            lines += (number > 1 ? "|" : "") + std::string(c.text.substr(begin, end - begin));
        });
        EXPECT_EQ(lines, c.lines) << c.lines;
    }
}

// Find returns an index into Places(), or -1. \xC5 and \xE5 are the single-byte capital and small
// form of one letter, so case folding has to reach beyond ASCII.
TEST(PlaceTable, FindsAPlaceByRegionSubRegionAndNameWithCaseFolded) {
    const TPlaceTable table =
        TPlaceTable::FromSource("1,1,\xC5s,0,0,0,0,0,0,0,0,0,0,0\n"
                                "1,2,\xC5s,0,0,0,0,0,0,0,0,0,0,0\n"
                                "1,1,Twice,0,0,0,0,0,0,0,0,0,0,0\n"
                                "1,1,Twice,1,0,0,0,0,0,0,0,0,0,0\n"
                                "1,1,A name of more than thirty characters,0,0,0,0,0,0,0,0,0,0,0\n",
                                "find.csv");
    // Sets only the three fields that make up the key, as the rest plays no part in the search.
    auto record = [](int32_t region, int32_t sub, std::string name) {
        TLocationRecord r;
        r.RegionNumber = region;
        r.SubRegionNumber = sub;
        r.PlaceName = std::move(name);
        return r;
    };
    EXPECT_EQ(table.Find(record(1, 1, "\xE5S")), 0);
    EXPECT_EQ(table.Find(record(1, 2, "\xE5s")), 1);
    EXPECT_EQ(table.Find(record(2, 1, "\xE5s")), -1);
    // The whole name has to match; the beginning of the long name on the last line is not enough.
    EXPECT_EQ(table.Find(record(1, 1, "A")), -1);
    // The second of a place that stands twice, once the first is passed over.
    std::vector<bool> skip(table.Places().size(), false);
    EXPECT_EQ(table.Find(record(1, 1, "TWICE"), &skip), 2);
    skip[2] = true;
    EXPECT_EQ(table.Find(record(1, 1, "twice"), &skip), 3);
    skip[3] = true;
    EXPECT_EQ(table.Find(record(1, 1, "twice"), &skip), -1);
    // A record keeps the first 30 characters of the name.
    EXPECT_EQ(table.Find(record(1, 1, "a name of more than thirty chaXXX")), 4);
}

} // namespace
