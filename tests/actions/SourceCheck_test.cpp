// The source check: every limit of the table on a line that breaks it, places twice, region
// numbers the index does not name, a source saved as UTF-8 and an index longer than the build
// reads.
#include "actions/SourceCheck.h"

#include "TempHome.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <istream>
#include <stdexcept>
#include <streambuf>

using namespace norvanta;

namespace {

const std::string kIndex = "[+All]\r\nNorway=3\r\n[Norway]\r\nEastern Norway=7\r\n";

// Every message of a check as "LINE: [warning: ]TEXT", one a line.
std::string Check(const std::string& source, const std::string* index = &kIndex,
                  TCheckCounts* counts = nullptr) {
    TSourceReader reader(source);
    std::string out;
    TCheckCounts c =
        CheckSource(reader, "N.csv", index, "Regions.idx", [&](const TCheckMessage& m) {
            out += std::string(m.File) + ":" + std::to_string(m.Line) + ": " +
                   (m.Warning ? "warning: " : "") + m.Text + "\n";
        });
    if (counts)
        *counts = c;
    return out;
}

// The Oslo line with its fields 4 to 14 replaced.
std::string Line(const std::string& numbers, const std::string& name = "Oslo") {
    return "3,7," + name + "," + numbers + "\r\n";
}

TEST(SourceCheck, APlausibleSourceHasNoWarnings) {
    TCheckCounts counts;
    // The design values may pass the mean extremes by a few kelvin (the second line).
    EXPECT_EQ(Check(Line("59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5") +
                        Line("59.95,10.8,1,94,26.5,26.5,-19.8,0,23.6,-15.9,40", "Other"),
                    &kIndex, &counts),
              "");
    EXPECT_EQ(counts.Lines, 2);
    EXPECT_EQ(counts.Warnings, 0);
}

struct TCase {
    const char* Name;
    const char* Numbers; // fields 4 to 14
    const char* Warning;
};

TEST(SourceCheck, EachLimitOfTheTableWarns) {
    const TCase cases[] = {
        {"latitude beyond the pole", "95.5,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5",
         "latitude 95.5 is outside -90 to 90 (off globe); latitude and longitude look "
         "swapped"},
        {"latitude and longitude both wrong", "-100,-200,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5",
         "latitude -100 is outside -90 to 90 (off globe)\n"
         "N.csv:1: warning: longitude -200 is outside -180 to 180 (off globe)"},
        {"time zone too far east", "59.9,10.75,15,94,26.5,18.2,-19.8,4.6,33,-24,9.5",
         "time zone 15 is outside -12 to 14 (no zone)"},
        {"time zone in odd minutes", "59.9,10.75,5.3,94,26.5,18.2,-19.8,4.6,33,-24,9.5",
         "time zone 5.3 is not a multiple of 0.25 (quarter hours)"},
        {"altitude in feet", "59.9,10.75,1,9400,26.5,18.2,-19.8,4.6,33,-24,9.5",
         "altitude 9400 is outside -450 to 9000 (land range)"},
        {"altitude below the Dead Sea", "59.9,10.75,1,-500,26.5,18.2,-19.8,4.6,33,-24,9.5",
         "altitude -500 is outside -450 to 9000 (land range)"},
        {"wet bulb above dry bulb", "59.9,10.75,1,94,18.2,26.5,-19.8,4.6,21,-24,9.5",
         "cooling wet bulb 26.5 is above cooling dry bulb 18.2 (saturation)"},
        {"a lost minus sign", "59.9,10.75,1,94,26.5,18.2,19.8,4.6,33,24,9.5",
         "minimum dry bulb 24 is more than 4 K above heating temperature 19.8 (beyond extreme)"},
        {"heating 10 K too warm", "59.9,10.75,1,94,26.5,18.2,-9.8,4.6,33,-24,9.5",
         "heating temperature -9.8 is more than 10 K above minimum dry bulb -24 (extreme gap)"},
        {"heating above cooling", "59.9,10.75,1,94,26.5,18.2,27,4.6,33,24,9.5",
         "heating temperature 27 is above cooling dry bulb 26.5 (seasons swapped)"},
        {"maximum below cooling", "59.9,10.75,1,94,26.5,18.2,-19.8,4.6,23,-24,9.5",
         "cooling dry bulb 26.5 is more than 3 K above maximum dry bulb 23 (beyond extreme)"},
        {"cooling 10 K too cold", "59.9,10.75,1,94,21.5,18.2,-19.8,4.6,33,-24,9.5",
         "maximum dry bulb 33 is more than 11 K above cooling dry bulb 21.5 (extreme gap)"},
        {"no daily range", "59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,0",
         "dry-bulb range 0 is not above 0 (daily swing)"},
        {"range too wide", "59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,40.5",
         "dry-bulb range 40.5 is above 40 (daily swing)"},
        {"negative wind", "59.9,10.75,1,94,26.5,18.2,-19.8,-1,33,-24,9.5",
         "wind speed -1 is outside 0 to 60 (beyond storms)"},
        {"wind in km/h", "59.9,10.75,1,94,26.5,18.2,-19.8,61,33,-24,9.5",
         "wind speed 61 is outside 0 to 60 (beyond storms)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check(Line(c.Numbers)), "N.csv:1: warning: " + std::string(c.Warning) + "\n")
            << c.Name;
}

TEST(SourceCheck, EveryLimitHasAReason) {
    for (const TLimit& limit : PlausibilityLimits()) {
        const std::string reason = limit.Reason;
        EXPECT_FALSE(reason.empty());
        EXPECT_LE(std::count(reason.begin(), reason.end(), ' '), 1) << reason; // a word or two
    }
}

TEST(SourceCheck, NamesPlacesAndRegions) {
    const std::string numbers = "59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5";
    EXPECT_EQ(Check(Line(numbers, "Oslo Fornebu Lufthavn og Omegn Nord")),
              "N.csv:1: warning: place name 'Oslo Fornebu Lufthavn og Omegn Nord' is longer than "
              "30 characters; the database keeps 'Oslo Fornebu Lufthavn og Omegn' (gets cut)\n");
    // The same place twice in one sub-region, names compared without regard to case; the same
    // name in another sub-region is another place.
    EXPECT_EQ(Check(Line(numbers) + "3,8,Oslo," + numbers + "\n" + Line(numbers, "OSLO")),
              "N.csv:2: warning: sub-region 8 of region 3 is not named in Regions.idx: the place "
              "would be in no sub-region list (unknown sub-region)\n"
              "N.csv:3: warning: place 'OSLO' stands twice in region 3, sub-region 7 (first on "
              "line 1) (duplicate)\n");
    EXPECT_EQ(Check("9,7,Oslo," + numbers + "\n"),
              "N.csv:1: warning: region 9 is named by no section of Regions.idx: the place would "
              "only be in +All.wdb (unknown region)\n");
    // Without an index the numbers are not checked.
    EXPECT_EQ(Check("9,7,Oslo," + numbers + "\n", nullptr), "");
}

TEST(SourceCheck, PlacesTwiceAreFoundAmongThousands) {
    // Each place at a point of its own, a hundred metres apart.
    auto numbers = [](int i) {
        return ",59." + std::to_string(10000 + i) + ",10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n";
    };
    std::string source;
    for (int i = 1; i <= 5000; ++i)
        source += "3,7,Place " + std::to_string(i) + numbers(i);
    source += "3,7,place 1" + numbers(1) + "3,7,PLACE 4999" + numbers(4999) + "3,7,Place 5001" +
              numbers(5001);
    TCheckCounts counts;
    EXPECT_EQ(Check(source, &kIndex, &counts),
              "N.csv:5001: warning: place 'place 1' stands twice in region 3, sub-region 7 "
              "(first on line 1) (duplicate)\n"
              "N.csv:5002: warning: place 'PLACE 4999' stands twice in region 3, sub-region 7 "
              "(first on line 4999) (duplicate)\n");
}

// A long source with its faults spread over it, and the messages the check gives for them, in
// the order it gives them: an error line, and a place of a long name in a region the index does
// not name, which a later line repeats (its warnings then are the name's, the duplicate's and the
// region's, in that order). Every other line is sound, each place at a point of its own.
struct LongSource {
    std::string Text;
    std::string Messages; // as Check gives them
    int64_t Lines = 0;
};

LongSource MakeLongSource(int lines, const std::vector<int>& errors,
                          const std::vector<std::pair<int, int>>& repeats) {
    LongSource source;
    const auto longName = [](int line) {
        return "Station " + std::to_string(100000 + line) + " of the long list";
    };
    const auto warn = [&](int line, const std::string& text) {
        source.Messages += "N.csv:" + std::to_string(line) + ": warning: " + text + "\n";
    };
    const auto nameWarning = [&](int line, const std::string& name) {
        warn(line, "place name '" + name + "' is longer than 30 characters; the database keeps '" +
                       name.substr(0, 30) + "' (gets cut)");
    };
    const std::string region4 = "region 4 is named by no section of Regions.idx: the place "
                                "would only be in +All.wdb (unknown region)";
    for (int line = 1; line <= lines; ++line) {
        std::string name = "Place " + std::to_string(line);
        std::string region = "3";
        if (std::find(errors.begin(), errors.end(), line) != errors.end()) {
            source.Text += "3,7,Short,1\n";
            source.Messages += "N.csv:" + std::to_string(line) + ": List index out of bounds (4)\n";
            continue;
        }
        for (const auto& [first, again] : repeats) {
            if (line == first) {
                name = longName(first);
                nameWarning(line, name);
                warn(line, region4);
                region = "4";
            } else if (line == again) {
                name = longName(first);
                std::transform(name.begin(), name.end(), name.begin(), ::toupper);
                nameWarning(line, name);
                warn(line, "place '" + name.substr(0, 30) +
                               "' stands twice in region 4, sub-region 7 (first on line " +
                               std::to_string(first) + ") (duplicate)");
                warn(line, region4);
                region = "4";
            }
        }
        const std::string frac = std::to_string(10000 + line % 10000).substr(1);
        source.Text += region + ",7," + name + "," + std::to_string(50 + line / 10000) + "." +
                       frac + ",10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\n";
    }
    source.Lines = lines;
    return source;
}

// The lines are checked in runs on several threads; what the check says must not depend on
// where a run ends: the faults lie on and about multiples of every power of two from 4096, and
// the first of two lines that name one place may lie in another run than the second. A source of
// more runs than are on their way at once has runs filled again after others were taken, which
// keep nothing of what they held.
TEST(SourceCheck, MessagesKeepLineOrderAcrossAManyThousandLines) {
    for (const int lines : {30000, 150000}) {
        SCOPED_TRACE(testing::Message() << lines << " lines");
        std::vector<int> errors = {1, lines - 1, lines};
        std::vector<std::pair<int, int>> repeats = {{2, 3}, {5, lines - 2}};
        for (int edge = 4096; edge < lines; edge += 4096) {
            errors.push_back(edge - 2);
            repeats.push_back({edge - 1, edge});
            repeats.push_back({edge - 500, edge + 1});
        }
        const LongSource source = MakeLongSource(lines, errors, repeats);
        TCheckCounts counts;
        EXPECT_EQ(Check(source.Text, &kIndex, &counts), source.Messages);
        EXPECT_EQ(counts.Lines, lines);
        EXPECT_EQ(counts.Errors, static_cast<int64_t>(errors.size()));
        EXPECT_EQ(counts.Warnings, static_cast<int64_t>(2 * repeats.size() * 2 + repeats.size()));
    }
}

// A stream that gives its text in small pieces and fails at a byte of it, as a disk that goes
// away while it is read.
class FailingBuffer : public std::streambuf {
public:
    FailingBuffer(std::string text, size_t failAt) : FText(std::move(text)), FFailAt(failAt) {}

protected:
    int_type underflow() override {
        if (FGiven >= FFailAt)
            throw std::runtime_error("the disk went away");
        const size_t piece = std::min<size_t>({4096, FText.size() - FGiven, FFailAt - FGiven});
        if (piece == 0)
            return traits_type::eof();
        char* begin = FText.data() + FGiven;
        setg(begin, begin, begin + piece);
        FGiven += piece;
        return traits_type::to_int_type(*begin);
    }

private:
    std::string FText;
    size_t FFailAt;
    size_t FGiven = 0;
};

// What was read before a failure is still checked and reported; the failure then raises. (The
// reader reads a MiB at a time and drops the MiB it failed in: the faults lie in the first three,
// the last of them past the first 40,000 lines.)
TEST(SourceCheck, TheLinesReadBeforeAReadFailsAreStillReported) {
    const LongSource before = MakeLongSource(45100, {100}, {{8000, 8192}, {20000, 45000}});
    const LongSource all = MakeLongSource(70000, {100, 60000}, {{8000, 8192}, {20000, 45000}});
    ASSERT_LE(before.Text.size(), size_t(3) << 20);
    ASSERT_EQ(all.Text.compare(0, before.Text.size(), before.Text), 0);
    FailingBuffer buffer(all.Text, (size_t(3) << 20) + 100);
    std::istream stream(&buffer);
    TSourceReader reader(stream);
    std::string out;
    EXPECT_THROW(CheckSource(reader, "N.csv", &kIndex, "Regions.idx",
                             [&](const TCheckMessage& m) {
                                 out += m.File + ":" + std::to_string(m.Line) + ": " +
                                        (m.Warning ? "warning: " : "") + m.Text + "\n";
                             }),
                 EInOutError);
    EXPECT_EQ(out, before.Messages);
}

TEST(SourceCheck, PlacesAreComparedWithTheirNeighboursAfterTheLineChecks) {
    // Four places around Oslo; the last is 12 K too warm in winter, minimum and heating alike, so
    // that only its neighbours tell. A neighbour's name is Windows-1252 and comes out as UTF-8.
    const std::string source =
        Line("59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5", "A") +
        Line("60.0,10.9,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5", "B") +
        Line("59.8,10.6,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5", "T\xF8nsberg") +
        Line("59.95,10.6,1,94,26.5,18.2,-7.8,4.6,33,-12,9.5", "D") +
        Line("59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5", "a");
    TCheckCounts counts;
    EXPECT_EQ(Check(source, &kIndex, &counts),
              "N.csv:5: warning: place 'a' stands twice in region 3, sub-region 7 (first on line "
              "1) (duplicate)\n"
              "N.csv:4: warning: heating -7.8 is 12.0 K above its 4 neighbours (median -19.8; A "
              "10 km, a 10 km, T\xC3\xB8nsberg 17 km, ...)\n"
              "N.csv:4: warning: minimum dry bulb -12 is 12.0 K above its 4 neighbours (median "
              "-24.0; A 10 km, a 10 km, T\xC3\xB8nsberg 17 km, ...)\n");
    EXPECT_EQ(counts.Warnings, 3);
}

TEST(SourceCheck, TheStatusLineCountsEachPlaceThatLooksWrongOnce) {
    TempHome home;
    const std::string folder = home.Path("Program") + "/";
    EXPECT_EQ(PlacesThatLookWrong(folder), 0); // no source: nothing to count
    // Line 4 breaks a limit and stands off its neighbours, line 5 breaks a limit, line 6 is a
    // duplicate; the index names region 3 but not sub-region 8 (line 7).
    home.Write("Program/Norvanta.csv",
               Line("59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5", "A") +
                   Line("60.0,10.9,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5", "B") +
                   Line("59.8,10.6,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5", "C") +
                   Line("59.95,10.6,1,94,26.5,18.2,-7.8,4.6,33,-24,9.5", "D") +
                   Line("61,10.6,1,94,26.5,18.2,-19.8,4.6,33,-24,0", "E") +
                   Line("62,10.6,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5", "a") +
                   "3,8,F,63,10.6,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n");
    EXPECT_EQ(PlacesThatLookWrong(folder), 3);
    home.Write("Program/Regions.idx", kIndex);
    EXPECT_EQ(PlacesThatLookWrong(folder), 4);

    const std::pair<int64_t, const char*> texts[] = {
        {0, ""},
        {1, "; 1 place looks wrong: norvanta-db check lists them"},
        {3, "; 3 places look wrong: norvanta-db check lists them"},
    };
    for (const auto& [places, text] : texts)
        EXPECT_EQ(LookWrongStatus(places), text);
}

TEST(SourceCheck, ASourceSavedAsUtf8Warns) {
    const std::string numbers = "59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5";
    EXPECT_EQ(
        Check(Line(numbers, "M\xC3\xBCnchen")),
        "N.csv:1: warning: the line holds UTF-8 letters ('M\xC3\x83\xC2\xBCnchen' reads as "
        "'M\xC3\xBCnchen'): the file looks saved as UTF-8, and the database would hold mangled "
        "names (save it as Windows-1252)\n");
    EXPECT_EQ(Check(Line(numbers, "Troms\xF8")), "");
}

TEST(SourceCheck, ErrorsAreReportedAndTheirLinesNotWarnedAbout) {
    TCheckCounts counts;
    EXPECT_EQ(Check("3,7,Short,1\n" + Line("95,10,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5"), &kIndex,
                    &counts),
              "N.csv:1: List index out of bounds (4)\n"
              "N.csv:2: warning: latitude 95 is outside -90 to 90 (off globe); latitude "
              "and longitude look swapped\n");
    EXPECT_EQ(counts.Errors, 1);
    EXPECT_EQ(counts.Warnings, 1);
}

TEST(SourceCheck, AnIndexLongerThanTheBuildReadsWarnsAtTheFirstSectionLeftOut) {
    // 16,384 bytes hold the names with a NUL after each and one more NUL at the end.
    std::string index = "[+All]\r\n"; // 5 bytes with its NUL
    const std::string name(99, 'R');  // 100 bytes each with its NUL
    for (int i = 0; i < 163; ++i)     // 5 + 16,300 = 16,305 bytes
        index += "[" + name + "]\r\n";
    index += "[" + std::string(77, 'S') + "]\r\n"; // 16,383: the last that fits
    EXPECT_EQ(Check("", &index), "");
    index += "\r\n[Late]\r\n[Later]\r\n";
    EXPECT_EQ(Check("", &index),
              "Regions.idx:167: warning: section 'Late' and the 1 after it lie past the 16384 "
              "bytes of section names that the build reads; they are left out of every build "
              "(build limit)\n");
}

// The section-list limit at its exact boundary, and the lines that are no section of the list.
TEST(SourceCheck, TheSectionListLimitCountsWhatTheBuildsListingHolds) {
    // "[+All]" and 1,637 names of 9 letters take 5 + 16,370 bytes with their NULs: 8 bytes are
    // left for the last name and its NUL, and one more ends the list.
    std::string head = "[+All]\r\n";
    for (int i = 0; i < 1637; ++i)
        head += "[" + std::to_string(100000000 + i) + "]\r\n";
    const std::string lastLine = std::to_string(1 + 1637 + 1);
    struct Case {
        const char* name;
        std::string tail;
        std::string expected;
    } cases[] = {
        {"the last name ends at byte 16,383", "[SSSSSSS]\r\n", ""},
        {"one byte more leaves no room for the end of the list", "[SSSSSSSS]\r\n",
         "Regions.idx:" + lastLine +
             ": warning: section 'SSSSSSSS' and the 0 after it lie past the 16384 bytes of "
             "section names that the build reads; they are left out of every build (build "
             "limit)\n"},
        {"blank section names are left out of the listing", "[ ]\r\n[]\r\n[SSSSSSS]\r\n", ""},
        {"a \"[\" line without \"]\" is no section", "[T\r\n[U=1\r\n[SSSSSSS]\r\n", ""},
        {"blanks around a header", "  [ SSSSSSS ]  \r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string index = head + c.tail;
        EXPECT_EQ(Check("", &index), c.expected);
    }
}

} // namespace
