// Source lines: splitting, conversion to a record with its errors in field order, NthField and
// FormatHemisphere. Also run under de_DE.UTF-8.
#include "base/Errors.h"
#include "data/SourceLine.h"

#include <gtest/gtest.h>

#include <bit>

using namespace norvanta;

namespace {

TStrings Split(std::string_view line) {
    TStrings list{"left", "over"};
    SplitFields(line, ',', list);
    return list;
}

TEST(SourceLine, SplitFields) {
    const struct {
        const char* line;
        TStrings fields;
    } cases[] = {
        {"a, b ,,c,", {"a", "b ", "", "c"}},
        {"   ", {}},
        {"", {}},
        {",", {""}},
        {",,", {"", ""}},
        {"\t a,b \t\r", {"a", "b"}},
        {"a,\t\x01 b", {"a", "b"}},
        {"\"x,y\"", {"\"x", "y\""}},
        {"single", {"single"}},
        {"a ,  , b", {"a ", "", "b"}},
        {"\xB0"
         "C,\xE9t\xE9",
         {"\xB0"
          "C",
          "\xE9t\xE9"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.line), c.fields) << c.line;
    TStrings list;
    SplitFields("a;b,c", ';', list);
    EXPECT_EQ(list, (TStrings{"a", "b,c"}));
}

TStrings Fields(std::string_view line) {
    TStrings list;
    SplitFields(line, ',', list);
    return list;
}

TEST(SourceLine, FieldsToRecordOslo) {
    TLocationRecord r;
    FieldsToRecord(Fields("3,7,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5"), r);
    EXPECT_EQ(r.RegionNumber, 3);
    EXPECT_EQ(r.SubRegionNumber, 7);
    EXPECT_EQ(r.PlaceName, "Oslo");
    EXPECT_EQ(std::bit_cast<uint32_t>(r.Latitude), std::bit_cast<uint32_t>(59.9f));
    EXPECT_EQ(r.Longitude, 10.75f);
    EXPECT_EQ(r.TimeZone, 1.0f);
    EXPECT_EQ(r.Altitude, 94.0f);
    EXPECT_EQ(r.CoolingDryBulb, 26.5f);
    EXPECT_EQ(r.CoolingWetBulb, 18.2f);
    EXPECT_EQ(r.HeatingTemperature, -19.8f);
    EXPECT_EQ(r.WindSpeed, 4.6f);
    EXPECT_EQ(r.MaxDryBulb, 33.0f);
    EXPECT_EQ(r.MinDryBulb, -24.0f);
    EXPECT_EQ(r.DryBulbRange, 9.5f);
}

TEST(SourceLine, FieldsToRecordAccepts) {
    TLocationRecord r;
    FieldsToRecord(Fields("$10,0x10,Oslo ,59.9,10.75,1,94,26.5,18.6 ,-19.8,4.6,33,-24,9.5,extra"),
                   r);
    EXPECT_EQ(r.RegionNumber, 16);
    EXPECT_EQ(r.SubRegionNumber, 16);
    EXPECT_EQ(r.PlaceName, "Oslo ");
    EXPECT_EQ(r.CoolingWetBulb, 18.6f);
    EXPECT_EQ(r.DryBulbRange, 9.5f);

    FieldsToRecord(Fields("1,0," + std::string(35, 'n') + "x,1,2,3,4,5,6,7,8,9,10,11"), r);
    EXPECT_EQ(r.PlaceName, std::string(30, 'n'));
}

struct FailCase {
    std::string line;
    std::string message;
    int kind; // 0 convert, 1 overflow, 2 list index
};

TEST(SourceLine, FieldsToRecordFailsAtTheFirstBadField) {
    const std::string rest = "59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5";
    const FailCase cases[] = {
        {"3,2 ,Oslo," + rest, "'2 ' is not a valid integer value", 0},
        {"3.0,2,Oslo," + rest, "'3.0' is not a valid integer value", 0},
        {",2,Oslo," + rest, "'' is not a valid integer value", 0},
        {"3,2,Oslo,,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5",
         "'' is not a valid floating point value", 0},
        {"3,2,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9 5",
         "'9 5' is not a valid floating point value", 0},
        {"3,2,Oslo,59.9,1e39,1,94,26.5,18.2,-19.8,4.6,33,-24,x", "Floating point overflow", 1},
        {"", "List index out of bounds (0)", 2},
        {"   ", "List index out of bounds (0)", 2},
        {"3,2,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24", "List index out of bounds (13)", 2},
        {"3,2,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,", "List index out of bounds (13)",
         2},
        {"3,2", "List index out of bounds (2)", 2},
        {"x,2", "'x' is not a valid integer value", 0},
    };
    for (const auto& c : cases) {
        TLocationRecord r;
        try {
            FieldsToRecord(Fields(c.line), r);
            ADD_FAILURE() << c.line;
        } catch (const EConvertError& e) {
            EXPECT_EQ(c.kind, 0) << c.line;
            EXPECT_EQ(e.Message(), c.message) << c.line;
        } catch (const EOverflow& e) {
            EXPECT_EQ(c.kind, 1) << c.line;
            EXPECT_EQ(e.Message(), c.message) << c.line;
        } catch (const EStringListError& e) {
            EXPECT_EQ(c.kind, 2) << c.line;
            EXPECT_EQ(e.Message(), c.message) << c.line;
        }
    }
}

TEST(SourceLine, FieldsBeforeTheBadOneAreAlreadyStored) {
    TLocationRecord r;
    r.Longitude = 99;
    EXPECT_THROW(FieldsToRecord(Fields("4,5,Bergen,60.4,bad"), r), EConvertError);
    EXPECT_EQ(r.RegionNumber, 4);
    EXPECT_EQ(r.PlaceName, "Bergen");
    EXPECT_EQ(r.Latitude, 60.4f);
    EXPECT_EQ(r.Longitude, 99.0f);
}

TEST(SourceLine, NthField) {
    const struct {
        int n;
        const char* text;
        const char* field;
    } cases[] = {
        {2, "Oslo, Akershus", "Akershus"},
        {1, "Oslo, Akershus", "Oslo"},
        {2, "Ready...", ""},
        {1, "Ready...", "Ready..."},
        {2, "Oslo,", ""},
        {0, "Oslo, Akershus", ""},
        {-1, "Oslo, Akershus", ""},
        {3, "Oslo, Akershus", ""},
        {1, "  Oslo , Akershus  ", "Oslo "},
        {2, "a,,c", ""},
        {3, "a,,c", "c"},
        {2, "a,\t b \t", "b"},
        {1, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NthField(c.n, ',', c.text), c.field) << c.n << " " << c.text;
}

TEST(SourceLine, FormatHemisphere) {
    const struct {
        float value;
        const char* pos;
        const char* neg;
        const char* pattern;
        const char* text;
    } cases[] = {
        {0, "N", "S", "%0.2f", "0.00N"},         {-0.0f, "N", "S", "%0.2f", "0.00N"},
        {-5, "E", "W", "%0.0f", "5W"},           {2, "E", "W", "%0.0f", "2E"},
        {-33.125f, "N", "S", "%0.2f", "33.13S"}, {59.9f, "N", "S", "%0.2f", "59.90N"},
        {-0.5f, "E", "W", "%0.0f", "1W"},        {10.75f, "E", "W", "%0.2f", "10.75E"},
        {-0.001f, "N", "S", "%0.2f", "0.00S"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatHemisphere(c.value, c.pos, c.neg, c.pattern), c.text) << c.value;
}

} // namespace
