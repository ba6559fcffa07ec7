// The design-day writer against a field table taken from the EnergyPlus 26.2 input data
// dictionary (idd/Energy+.idd.in, Site:Location and SizingPeriod:DesignDay): each object parses
// as IDF, ends with ";", has a field count the dictionary allows and every field of the type,
// range and keys the dictionary gives; the values stand in the fields they belong to; names
// cannot open a field; the comments; and the file reads back through our own .ddy reader.
#include "data/DesignDays.h"
#include "data/Psychrometrics.h"

#include "base/NumberText.h"
#include "data/WeatherFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace norvanta;

namespace {

// Chooses the check ExpectValidIdf makes on a value: a length limit for ftAlpha and ftObjectList,
// the key list for ftChoice, a number within Min and Max for ftInteger and ftReal.
enum TFieldType { ftAlpha, ftChoice, ftInteger, ftReal, ftObjectList };

// Both limits are inclusive, and an infinite one means no limit on that side. Rows are filled in
// member order, so a choice field has to spell out the two infinities to reach Keys.
struct TDictionaryField {
    const char* Name;
    TFieldType Type;
    bool Required;
    double Min = -INFINITY;
    double Max = INFINITY;
    std::vector<std::string> Keys = {};
};

// Fields stand in file order without the class name, so index i here is index i in
// TIdfObject::Fields. MinFields is 0 where no minimum is set; ExpectValidIdf then still asks for
// one field.
struct TDictionaryObject {
    const char* Name;
    size_t MinFields;
    std::vector<TDictionaryField> Fields;
};

// As the dictionary has them (N8, Daily Wet-Bulb Temperature Range, carries no \type: a number).
const std::vector<TDictionaryObject>& Dictionary() {
    // Built once and kept to the end of the program, so the pointers FindObject gives out stay
    // valid.
    static const std::vector<TDictionaryObject> objects = {
        {"Site:Location",
         5,
         {
             {"Name", ftAlpha, true},
             {"Latitude", ftReal, false, -90, 90},
             {"Longitude", ftReal, false, -180, 180},
             {"Time Zone", ftReal, false, -12, 14},
             {"Elevation", ftReal, false, -300, 8900},
             {"Keep Site Location Information",
              ftChoice,
              false,
              -INFINITY,
              INFINITY,
              {"Yes", "No"}},
         }},
        {"SizingPeriod:DesignDay",
         0,
         {
             {"Name", ftAlpha, true},
             {"Month", ftInteger, true, 1, 12},
             {"Day of Month", ftInteger, true, 1, 31},
             {"Day Type",
              ftChoice,
              true,
              -INFINITY,
              INFINITY,
              {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
               "Holiday", "SummerDesignDay", "WinterDesignDay", "CustomDay1", "CustomDay2"}},
             {"Maximum Dry-Bulb Temperature", ftReal, false, -90, 70},
             {"Daily Dry-Bulb Temperature Range", ftReal, false, 0},
             {"Dry-Bulb Temperature Range Modifier Type",
              ftChoice,
              false,
              -INFINITY,
              INFINITY,
              {"MultiplierSchedule", "DifferenceSchedule", "TemperatureProfileSchedule",
               "DefaultMultipliers"}},
             {"Dry-Bulb Temperature Range Modifier Day Schedule Name", ftObjectList, false},
             {"Humidity Condition Type",
              ftChoice,
              false,
              -INFINITY,
              INFINITY,
              {"WetBulb", "DewPoint", "HumidityRatio", "Enthalpy", "RelativeHumiditySchedule",
               "WetBulbProfileMultiplierSchedule", "WetBulbProfileDifferenceSchedule",
               "WetBulbProfileDefaultMultipliers"}},
             {"Wetbulb or DewPoint at Maximum Dry-Bulb", ftReal, false},
             {"Humidity Condition Day Schedule Name", ftObjectList, false},
             {"Humidity Ratio at Maximum Dry-Bulb", ftReal, false},
             {"Enthalpy at Maximum Dry-Bulb", ftReal, false},
             {"Daily Wet-Bulb Temperature Range", ftReal, false},
             {"Barometric Pressure", ftReal, false, 31000, 120000},
             {"Wind Speed", ftReal, true, 0, 40},
             {"Wind Direction", ftReal, true, 0, 360},
             {"Rain Indicator", ftChoice, false, -INFINITY, INFINITY, {"Yes", "No"}},
             {"Snow Indicator", ftChoice, false, -INFINITY, INFINITY, {"Yes", "No"}},
             {"Daylight Saving Time Indicator",
              ftChoice,
              false,
              -INFINITY,
              INFINITY,
              {"Yes", "No"}},
             {"Solar Model Indicator",
              ftChoice,
              false,
              -INFINITY,
              INFINITY,
              {"ASHRAEClearSky", "ZhangHuang", "Schedule", "ASHRAETau", "ASHRAETau2017"}},
             {"Beam Solar Day Schedule Name", ftObjectList, false},
             {"Diffuse Solar Day Schedule Name", ftObjectList, false},
             {"ASHRAE Clear Sky Optical Depth for Beam Irradiance (taub)", ftReal, false, 0, 1.2},
             {"ASHRAE Clear Sky Optical Depth for Diffuse Irradiance (taud)", ftReal, false, 0, 3},
             {"Sky Clearness", ftReal, false, 0, 1.2},
             {"Maximum Number Warmup Days", ftInteger, false},
             {"Begin Environment Reset Mode",
              ftChoice,
              false,
              -INFINITY,
              INFINITY,
              {"FullResetAtBeginEnvironment", "SuppressAllBeginEnvironmentResets"}},
         }},
    };
    return objects;
}

// The class name must match to the letter, case included; nullptr when the table does not have it.
const TDictionaryObject* FindObject(const std::string& name) {
    for (const TDictionaryObject& o : Dictionary())
        if (o.Name == name)
            return &o;
    return nullptr;
}

std::string Trim(std::string s) {
    // The unsigned char parameter matters: isspace is undefined for negative values, which a byte
    // such as F8 would be where char is signed.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    size_t start = 0;
    while (start < s.size() && blank(s[start]))
        ++start;
    return s.substr(start);
}

// Ignores case, as the writer puts "Wetbulb" where the dictionary has "WetBulb". The sizes are
// compared first because std::equal reads as many characters from b as a has.
bool SameKey(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// One parsed object: its class, its field texts, and the comment after each field ("!- ...").
struct TIdfObject {
    std::string Class;
    // The class name is not counted: Fields[0] is the object's name.
    std::vector<std::string> Fields;
    // As long as Fields, with an empty text where a field has no comment; the leading "!- " is
    // taken off.
    std::vector<std::string> Comments;
};

// Parses IDF as the engine does: "!" to the end of the line is a comment, "," ends a field, ";"
// ends an object. Text after the last ";" other than blanks is reported in `tail`.
std::vector<TIdfObject> ParseIdf(const std::string& text, std::string& tail) {
    std::vector<TIdfObject> objects;
    // Holds the class name first and then the fields of the object being read, with comments
    // running alongside it entry by entry; both are emptied at each ";".
    std::vector<std::string> items;
    std::vector<std::string> comments;
    std::string item;
    // A field comment ("!- ...") belongs to the field that ended just before it on its line.
    std::string* lastComment = nullptr;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '!') {
            size_t end = text.find('\n', i);
            if (end == std::string::npos)
                end = text.size();
            const std::string comment = text.substr(i, end - i);
            // Only a "!- " comment is kept, and only when a field has just ended on this line.
            // Other comments, such as the "! Coldest month not known" mark, are dropped.
            if (comment.rfind("!- ", 0) == 0 && lastComment != nullptr)
                *lastComment = comment.substr(3);
            // Needed here because the line break is skipped: i is set on it and the loop's ++i
            // steps past it, so the newline branch below does not see it.
            lastComment = nullptr;
            i = end;
        } else if (c == ',' || c == ';') {
            // "Site:Location,\n  Oslo, !- Name" gives the items "Site:Location" and "Oslo";
            // trimming takes off the line break and the indent gathered before the name.
            items.push_back(Trim(item));
            comments.emplace_back();
            item.clear();
            // Points into a vector that may move when it grows, so it is set anew after each
            // emplace_back.
            lastComment = &comments.back();
            if (c == ';') {
                TIdfObject object;
                // The ";" has just added an item, so there is a first one to take as the class and
                // begin() + 1 is valid even when no field follows.
                object.Class = items.front();
                object.Fields.assign(items.begin() + 1, items.end());
                object.Comments.assign(comments.begin() + 1, comments.end());
                objects.push_back(object);
                // The comment of the last field comes after the ";", when the object has already
                // been stored and `comments` is about to be cleared, so the pointer must move to
                // the stored copy. An object that is only a class name has nowhere to put it.
                lastComment =
                    objects.back().Comments.empty() ? nullptr : &objects.back().Comments.back();
                items.clear();
                comments.clear();
            }
        } else {
            // A field comment counts only on the line of its field; one on a later line is not
            // attached to it.
            if (c == '\n')
                lastComment = nullptr;
            item += c;
        }
    }
    tail = Trim(item);
    return objects;
}

// Leaves the months, the wind directions, the cooling wind speed, the station and the source at
// their defaults, which the writer treats as not known. Tests that need them set them on their
// copy.
TDesignDayPlace Oslo() {
    TDesignDayPlace p;
    p.Name = "Oslo";
    p.Latitude = 59.91f;
    p.Longitude = 10.75f;
    p.TimeZone = 1;
    p.Elevation = 94;
    p.HeatingDryBulb = -19.8f;
    p.HeatingWindSpeed = 4.6f;
    p.CoolingDryBulb = 26.5f;
    p.CoolingWetBulb = 18.2f;
    p.DryBulbRange = 9.5f;
    p.MaxDryBulb = 33;
    p.MinDryBulb = -24;
    return p;
}

// The file header first, then the place's objects, in the order the tests index them: 0 the
// location, 1 the heating day, 2 the cooling day.
std::string Write(const TDesignDayPlace& place) {
    std::string out = DesignDayFileHeader();
    AppendDesignDays(out, place);
    return out;
}

// The field of `object` that the dictionary names `field`.
std::string FieldOf(const TIdfObject& object, const std::string& field) {
    // The place of the name in the dictionary is the place of the value in the object, so a value
    // written one field too early or late is found under the wrong name. The object's class must
    // be in the dictionary.
    const TDictionaryObject* dictionary = FindObject(object.Class);
    for (size_t i = 0; i < dictionary->Fields.size(); ++i)
        if (dictionary->Fields[i].Name == field)
            return i < object.Fields.size() ? object.Fields[i] : "";
    // A name the dictionary lacks fails the test, so a misspelt one is not mistaken for an empty
    // field. A known field beyond the end of a shorter object just reads as "".
    ADD_FAILURE() << "no field " << field << " in " << object.Class;
    return "";
}

// Checks every object against the dictionary.
void ExpectValidIdf(const std::string& text) {
    std::string tail;
    const std::vector<TIdfObject> objects = ParseIdf(text, tail);
    EXPECT_EQ(tail, "") << "text after the last object";
    // An ASSERT leaves only this function; the calling test goes on.
    ASSERT_FALSE(objects.empty());
    for (const TIdfObject& object : objects) {
        const TDictionaryObject* dictionary = FindObject(object.Class);
        ASSERT_NE(dictionary, nullptr) << object.Class;
        // The design day has MinFields 0, so the 1 is what demands at least a name there.
        EXPECT_GE(object.Fields.size(), std::max<size_t>(dictionary->MinFields, 1));
        EXPECT_LE(object.Fields.size(), dictionary->Fields.size()) << object.Class;
        // The EXPECT above does not stop on too many fields, so the loop has to stay within both
        // lists itself.
        for (size_t i = 0; i < object.Fields.size() && i < dictionary->Fields.size(); ++i) {
            const TDictionaryField& field = dictionary->Fields[i];
            const std::string& value = object.Fields[i];
            // Adds the class, field and value to the message of each check below, which would
            // otherwise not say where it failed.
            SCOPED_TRACE(object.Class + " field " + field.Name + " = '" + value + "'");
            // The comment names the field as the dictionary does, its unit after it.
            EXPECT_EQ(object.Comments[i].rfind(field.Name, 0), 0u) << object.Comments[i];
            // An empty field leaves the value to the engine's default, which only a field that is
            // not required may do; there is then no text for the type checks.
            if (value.empty()) {
                EXPECT_FALSE(field.Required);
                continue;
            }
            switch (field.Type) {
            case ftAlpha:
            case ftObjectList:
                // Counts bytes, not letters: an "\xC3\xB8" in a name takes two of the 100.
                EXPECT_LE(value.size(), 100u);
                break;
            case ftChoice:
                EXPECT_TRUE(std::any_of(field.Keys.begin(), field.Keys.end(),
                                        [&](const std::string& k) { return SameKey(k, value); }));
                break;
            case ftInteger:
            case ftReal: {
                float number = 0;
                // Stops here when the text is not a number, as the range checks below would then
                // say nothing about the value.
                ASSERT_EQ(TryStrToFloat(value, number), TFloatResult::Ok);
                if (field.Type == ftInteger) {
                    // Looks at the text, since the number alone cannot tell: "21" passes, while
                    // "21.0" fails although its value is whole.
                    EXPECT_EQ(value.find_first_not_of("-0123456789"), std::string::npos);
                }
                EXPECT_GE(number, field.Min);
                EXPECT_LE(number, field.Max);
                break;
            }
            }
        }
    }
}

TEST(DesignDays, EveryObjectFitsTheDictionary) {
    // South of the equator the default months change over, and at 4000 m the pressure, about 61640
    // Pa, must still lie within the dictionary's 31000 to 120000.
    TDesignDayPlace south = Oslo();
    south.Name = "Hobart";
    south.Latitude = -42.83f;
    south.Elevation = 4000;
    TDesignDayPlace known = Oslo();
    known.ColdestMonth = 2;
    known.HottestMonth = 8;
    // 360 is the upper limit of the direction and the 0 below the lower limit of the wind speed;
    // both are allowed.
    known.HeatingWindDirection = 360;
    known.CoolingWindSpeed = 0;
    known.CoolingWindDirection = 180;
    for (const TDesignDayPlace& place : {Oslo(), south, known}) {
        SCOPED_TRACE(place.Name);
        const std::string text = Write(place);
        ExpectValidIdf(text);
        std::string tail;
        const auto objects = ParseIdf(text, tail);
        // An ASSERT, because the indexing below needs all three objects.
        ASSERT_EQ(objects.size(), 3u);
        EXPECT_EQ(objects[0].Class, "Site:Location");
        EXPECT_EQ(objects[1].Class, "SizingPeriod:DesignDay");
        EXPECT_EQ(objects[2].Class, "SizingPeriod:DesignDay");
    }
}

TEST(DesignDays, ValuesStandInTheirFields) {
    // Values are given for all that Oslo() leaves open, so no default can stand in for a value
    // that was lost.
    TDesignDayPlace place = Oslo();
    place.ColdestMonth = 2;
    place.HottestMonth = 8;
    place.HeatingWindDirection = 20;
    place.CoolingWindSpeed = 3.9;
    place.CoolingWindDirection = 250;
    std::string tail;
    const auto objects = ParseIdf(Write(place), tail);
    ASSERT_EQ(objects.size(), 3u);
    // Object is the index in the parsed file. The heating day repeats its dry-bulb -19.8 as the
    // wet-bulb, with a daily range of 0 and a clearness of 0; the cooling day has 26.5 with 18.2,
    // the range 9.5 and a clearness of 1. Both take their pressure from the elevation: 100200.8 Pa
    // at 94 m, written as 100201.
    struct TCase {
        size_t Object;
        const char* Field;
        const char* Value;
    } cases[] = {
        {0, "Name", "Oslo"},
        {0, "Latitude", "59.91"},
        {0, "Longitude", "10.75"},
        {0, "Time Zone", "1"},
        {0, "Elevation", "94"},
        {1, "Name", "Oslo Ann Htg 99.6% Condns DB"},
        {1, "Month", "2"},
        {1, "Day of Month", "21"},
        {1, "Day Type", "WinterDesignDay"},
        {1, "Maximum Dry-Bulb Temperature", "-19.8"},
        {1, "Daily Dry-Bulb Temperature Range", "0"},
        {1, "Humidity Condition Type", "Wetbulb"},
        {1, "Wetbulb or DewPoint at Maximum Dry-Bulb", "-19.8"},
        {1, "Barometric Pressure", "100201"},
        {1, "Wind Speed", "4.6"},
        {1, "Wind Direction", "20"},
        {1, "Solar Model Indicator", "ASHRAEClearSky"},
        {1, "Sky Clearness", "0"},
        {2, "Name", "Oslo Ann Clg .4% Condns DB=>MWB"},
        {2, "Month", "8"},
        {2, "Day Type", "SummerDesignDay"},
        {2, "Maximum Dry-Bulb Temperature", "26.5"},
        {2, "Daily Dry-Bulb Temperature Range", "9.5"},
        {2, "Humidity Condition Type", "Wetbulb"},
        {2, "Wetbulb or DewPoint at Maximum Dry-Bulb", "18.2"},
        {2, "Barometric Pressure", "100201"},
        {2, "Wind Speed", "3.9"},
        {2, "Wind Direction", "250"},
        {2, "Solar Model Indicator", "ASHRAEClearSky"},
        {2, "Sky Clearness", "1"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FieldOf(objects[c.Object], c.Field), c.Value)
            << objects[c.Object].Class << " " << c.Field;
}

TEST(DesignDays, PressureFollowsTheStandardAtmosphere) {
    // The expected values are rounded to a tenth of a pascal, up to 0.05 off, which the tolerance
    // of 0.06 just covers. The place at -28 m lies below sea level and so must come out above
    // 101325.
    struct TCase {
        double Elevation;
        double Pascals;
    } cases[] = {
        {0, 101325}, {94, 100200.8}, {1609, 83431.0}, {-28, 101661.8}, {4000, 61640.1},
    };
    for (const TCase& c : cases)
        EXPECT_NEAR(StandardPressure(c.Elevation), c.Pascals, 0.06) << c.Elevation;
}

TEST(DesignDays, MissingMonthsAndDirectionsTakeTheDefaultsAndSaySo) {
    // From latitude 0 northwards January is the heating month and July the cooling month; below 0
    // they change places. The equator counts as north.
    struct TCase {
        double Latitude;
        const char* HeatingMonth;
        const char* CoolingMonth;
    } cases[] = {{59.91, "1", "7"}, {0, "1", "7"}, {-33.87, "7", "1"}};
    for (const TCase& c : cases) {
        TDesignDayPlace place = Oslo();
        place.Latitude = c.Latitude;
        const std::string text = Write(place);
        std::string tail;
        const auto objects = ParseIdf(text, tail);
        ASSERT_EQ(objects.size(), 3u);
        EXPECT_EQ(FieldOf(objects[1], "Month"), c.HeatingMonth) << c.Latitude;
        EXPECT_EQ(FieldOf(objects[2], "Month"), c.CoolingMonth) << c.Latitude;
        EXPECT_EQ(FieldOf(objects[1], "Wind Direction"), "0");
        EXPECT_EQ(FieldOf(objects[2], "Wind Direction"), "0");
        // Only the cooling day takes a default speed; Oslo() gives the heating day its 4.6, so
        // there just the direction is marked.
        EXPECT_EQ(FieldOf(objects[2], "Wind Speed"), "3.35");
        // The marks stand above the object they are about.
        const size_t heating = text.find("SizingPeriod:DesignDay");
        // Starting one character past the first match finds the second design day.
        const size_t cooling = text.find("SizingPeriod:DesignDay", heating + 1);
        const size_t coldest = text.find("! Coldest month not known");
        const size_t hottest = text.find("! Hottest month not known");
        const size_t wind = text.find("! Coincident wind not known");
        // A mark that is absent gives npos, the largest size_t, which fails each EXPECT_LT.
        // EXPECT_GT alone would let it pass, so the marks of the cooling day are also held below
        // `cooling`.
        EXPECT_LT(text.find("! Wind direction not known"), heating);
        EXPECT_LT(coldest, heating);
        EXPECT_GT(hottest, heating);
        EXPECT_LT(hottest, cooling);
        EXPECT_GT(wind, heating);
        EXPECT_LT(wind, cooling);
    }
    // Known values need no mark.
    TDesignDayPlace known = Oslo();
    // December and June differ from the defaults. The directions of 0 equal theirs, yet count as
    // known because they were given.
    known.ColdestMonth = 12;
    known.HottestMonth = 6;
    known.HeatingWindDirection = 0;
    known.CoolingWindSpeed = 2;
    known.CoolingWindDirection = 0;
    // The four marks all contain "not known", so one search covers them. The comment "no station
    // known", which this place does get, does not match.
    EXPECT_EQ(Write(known).find("not known"), std::string::npos);
}

TEST(DesignDays, NamesCannotOpenAField) {
    // Each separator, "!" and control character turns into one blank, and then the ends are
    // trimmed: "Bergen, Flesland" keeps two blanks in the middle, and " ,;! " has nothing left and
    // gets the stand-by name. The single byte F8 comes out as the UTF-8 pair C3 B8.
    struct TCase {
        const char* Name;
        const char* Field;
    } cases[] = {
        {"Oslo", "Oslo"},
        {"Bergen, Flesland", "Bergen  Flesland"},
        {"Bod\xF8;Norway", "Bod\xC3\xB8 Norway"},
        {"Troms\xF8!Langnes", "Troms\xC3\xB8 Langnes"},
        {"Line\r\nbreak\t", "Line  break"},
        {" ,;! ", "Unnamed place"},
        {"", "Unnamed place"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(IdfName(c.Name), c.Field) << c.Name;
        TDesignDayPlace place = Oslo();
        place.Name = c.Name;
        // Goes through the whole writer as well, since the name is used in all three objects and
        // in the comments, where a line break would let the rest of it out of the comment.
        const std::string text = Write(place);
        ExpectValidIdf(text);
        std::string tail;
        const auto objects = ParseIdf(text, tail);
        ASSERT_EQ(objects.size(), 3u) << c.Name;
        EXPECT_EQ(objects[0].Fields[0], c.Field);
        // The exact count is needed: a comma let through would make six fields, which the
        // dictionary still allows for Site:Location.
        EXPECT_EQ(objects[0].Fields.size(), 5u);
        EXPECT_EQ(objects[1].Fields[0], std::string(c.Field) + " Ann Htg 99.6% Condns DB");
    }
}

TEST(DesignDays, CommentsCarryTheExtremesStationAndSource) {
    TDesignDayPlace place = Oslo();
    place.Station = "WMO 014880";
    place.Source = "NOR_Oslo.Fornebu.014880_IWEC.epw (ASHRAE 2009)";
    const std::string text = Write(place);
    // The text is cut after \xB0 because a hex escape takes in every hex digit that follows, and
    // the "C" of the unit is one. C2 B0 is the degree sign in UTF-8.
    EXPECT_NE(text.find("! Oslo Extreme Annual Temperatures, Max Drybulb=33\xC2\xB0"
                        "C Min "
                        "Drybulb=-24\xC2\xB0"
                        "C\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("! Oslo: station WMO 014880, source NOR_Oslo.Fornebu.014880_IWEC.epw "
                        "(ASHRAE 2009)\n"),
              std::string::npos);
    // With neither station nor source set, the line is still written, with these words in their
    // place.
    EXPECT_NE(Write(Oslo()).find("! Oslo: no station known, source the Norvanta location "
                                 "database\n"),
              std::string::npos);
}

TEST(DesignDays, PercentilesNameTheDays) {
    // The percentiles are texts and go into the names nearly as given; only the leading zero is
    // dropped, so "0.4" reads ".4%". The first row gives the same names that Oslo() gets by
    // default.
    struct TCase {
        const char* Heating;
        const char* Cooling;
        const char* HeatingName;
        const char* CoolingName;
    } cases[] = {
        {"99.6", "0.4", "Oslo Ann Htg 99.6% Condns DB", "Oslo Ann Clg .4% Condns DB=>MWB"},
        {"99", "1", "Oslo Ann Htg 99% Condns DB", "Oslo Ann Clg 1% Condns DB=>MWB"},
        {"99", "2", "Oslo Ann Htg 99% Condns DB", "Oslo Ann Clg 2% Condns DB=>MWB"},
    };
    for (const TCase& c : cases) {
        TDesignDayPlace place = Oslo();
        place.HeatingPercentile = c.Heating;
        place.CoolingPercentile = c.Cooling;
        std::string tail;
        const auto objects = ParseIdf(Write(place), tail);
        ASSERT_EQ(objects.size(), 3u);
        EXPECT_EQ(objects[1].Fields[0], c.HeatingName);
        EXPECT_EQ(objects[2].Fields[0], c.CoolingName);
    }
}

TEST(DesignDays, ReadsBackThroughTheDesignDayFileReader) {
    TDesignDayPlace place = Oslo();
    // Given as a single byte and expected back as UTF-8, since the writer has already converted
    // it.
    place.Name = "Troms\xF8";
    const TWeatherPlace read = ParseDdy(Write(place));
    EXPECT_EQ(read.City, "Troms\xC3\xB8");
    // Compared as text, so the reader must hand back the digits as written. The wind speed is the
    // heating day's 4.6, not the 3.35 of the cooling day. The extremes 33 and -24 have no field in
    // the dictionary; the file carries them in its comment line.
    const std::map<TWeatherValue, std::string> expected = {
        {wvLatitude, "59.91"},
        {wvLongitude, "10.75"},
        {wvTimeZone, "1"},
        {wvAltitude, "94"},
        {wvCoolingDryBulb, "26.5"},
        {wvCoolingWetBulb, "18.2"},
        {wvHeatingTemperature, "-19.8"},
        {wvWindSpeed, "4.6"},
        {wvMaxDryBulb, "33"},
        {wvMinDryBulb, "-24"},
        {wvDryBulbRange, "9.5"},
    };
    for (const auto& [value, text] : expected)
        EXPECT_EQ(read.Values[value], text) << WeatherValueNames[value];
}

} // namespace
