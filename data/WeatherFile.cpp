#include "data/WeatherFile.h"

#include "base/Ansi.h"
#include "base/LineSplitter.h"
#include "base/NumberText.h"
#include "data/CountryNames.h"
#include "data/FieldChecks.h"
#include "data/WeatherText.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace norvanta {

const std::array<const char*, wvCount> WeatherValueNames = {
    "latitude",         "longitude",        "time zone",        "elevation",
    "cooling dry bulb", "cooling wet bulb", "heating dry bulb", "wind speed",
    "maximum dry bulb", "minimum dry bulb", "dry-bulb range"};

namespace {

// The readings of a DESIGN CONDITIONS line. The 2009 and 2013 handbooks share one; the 2017
// handbook keeps their positions but ends Cooling with the extreme maximum wet bulb (where they
// have an hours count) and drops that wet bulb from Extremes, so the means sit one field earlier;
// the 2021 handbook also adds the wind shelter factor after WD_DB996, moving Cooling and
// Extremes one field on. Fields count from the keyword (field 0).
struct TDesignReading {
    const char* Name;
    size_t Heating, Cooling, Extremes;
    size_t MinFields, Fields; // 2017 lines are seen with and without a last, empty field
    // Where each of the seven design values of a place stands, in the order of kDesignSources.
    std::array<size_t, 7> Values;
    size_t CoolingLast; // the hours count (HoursAtEnd) or the extreme maximum wet bulb
    bool HoursAtEnd;
    size_t ExtremeWetBulb; // WBmax in Extremes; 0 for none
    size_t WindShelter;    // WSF in Heating; 0 for none
};

// Where each value of a place comes from, by the tables' own names.
struct TDesignSource {
    TWeatherValue Value;
    const char* Field;
};
constexpr TDesignSource kDesignSources[] = {
    {wvCoolingDryBulb, "DB004"}, {wvCoolingWetBulb, "WB_DB004"}, {wvHeatingTemperature, "DB996"},
    {wvWindSpeed, "WS_DB996"},   {wvMaxDryBulb, "DBmax_mean"},   {wvMinDryBulb, "DBmin_mean"},
    {wvDryBulbRange, "DBR"},
};

constexpr TDesignReading kReadings[] = {
    {"2009/2013", 4, 20, 53, 70, 70, {23, 24, 6, 18, 59, 58, 22}, 52, true, 57, 0},
    {"2017", 4, 20, 53, 69, 70, {23, 24, 6, 18, 58, 57, 22}, 52, false, 0, 0},
    {"2021", 4, 21, 54, 70, 70, {24, 25, 6, 18, 59, 58, 23}, 53, false, 0, 20},
};
constexpr size_t kDesignFieldCount = 70;

// The reading a handbook year names: 2009 and 2013 share the first.
int ReadingOfYear(std::string_view year) {
    if (year == "2009" || year == "2013")
        return 0;
    if (year == "2017")
        return 1;
    if (year == "2021")
        return 2;
    return -1;
}

// The handbook year a design-conditions title names ("Climate Design Data 2013 ASHRAE Handbook",
// "2021 ASHRAE Handbook -- Fundamentals ..."): the first four-digit number beside "ASHRAE";
// empty when there is none.
std::string TitleYear(std::string_view title) {
    for (size_t i = 0; i + 4 <= title.size(); ++i) {
        const bool digits = std::all_of(title.begin() + i, title.begin() + i + 4,
                                        [](char c) { return c >= '0' && c <= '9'; });
        const bool alone = (i == 0 || title[i - 1] < '0' || title[i - 1] > '9') &&
                           (i + 4 == title.size() || title[i + 4] < '0' || title[i + 4] > '9');
        if (digits && alone && ReadingOfYear(title.substr(i, 4)) >= 0)
            return std::string(title.substr(i, 4));
    }
    return {};
}

// The file's text in a message, as program text.
std::string Quoted(std::string_view text) {
    return "'" + AnsiToUtf8(WeatherTextToAnsi(text).Ansi) + "'";
}

// A number text as the source line can carry it, or an error naming `what`.
std::string NumberText(std::string_view text, const std::string& what) {
    text = TrimControl(text);
    float value;
    if (text.empty())
        throw EWeatherFileError(what + " is empty");
    switch (TryStrToFloat(text, value)) {
    case TFloatResult::Ok:
        return std::string(text);
    case TFloatResult::Overflow:
        throw EWeatherFileError(what + " is out of range: " + Quoted(text));
    default:
        throw EWeatherFileError(what + " is not a number: " + Quoted(text));
    }
}

// The number text of `value`, or an error naming `what` when it is no number or lies outside the
// range the value can take.
std::string ValueText(std::string_view text, const std::string& what, TWeatherValue value) {
    std::string number = NumberText(text, what);
    float v = 0;
    TryStrToFloat(number, v);
    if (const std::string fault = ValueRangeFault(value, v); !fault.empty())
        throw EWeatherFileError(what + " " + Quoted(number) + " " + fault);
    return number;
}

std::vector<std::string_view> SplitTrimmed(std::string_view line, char delimiter) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        size_t end = line.find(delimiter, start);
        fields.push_back(TrimControl(line.substr(start, end - start)));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return fields;
}

bool IsKeyword(std::string_view line, std::string_view keyword) {
    std::string_view first = TrimControl(line.substr(0, line.find(',')));
    return SameText(first, keyword);
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
               return AnsiUpperChar(static_cast<unsigned char>(a)) ==
                      AnsiUpperChar(static_cast<unsigned char>(b));
           }) != text.end();
}

// Whether `a` and `b` are the same text, case ignored, a blank, an underscore and `separator`
// counting alike.
bool SameName(std::string_view a, std::string_view b, char separator) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] == separator || a[i] == '_' ? ' ' : a[i];
        const char y = b[i] == separator || b[i] == '_' ? ' ' : b[i];
        if (AnsiUpperChar(static_cast<unsigned char>(x)) !=
            AnsiUpperChar(static_cast<unsigned char>(y)))
            return false;
    }
    return true;
}

// The name a .stat file's Location line or a .ddy file's Site:Location gives, CITY STATE COUNTRY
// (or CITY COUNTRY) with the parts joined by `separator`, split into the place's city, state and
// country. `minParts` is the fewest parts that name a country at all when no country name or
// code is found at the end. With the LOCATION of the station's .epw (`companion`), its state and
// country are the place's and are cut off the end where they stand (the country also as its
// English name), and a city that is the companion's, a blank for a separator, is written as the
// companion writes it (underscores kept where it has them). Without one, the country is the country
// name or ISO code the text ends with, else its last part, and the state is the part before it
// ("-": none).
void SplitLocationName(std::string_view text, char separator, size_t minParts,
                       const TWeatherPlace* companion, TWeatherPlace& place) {
    auto trimmed = [&](std::string_view t) {
        while (!t.empty() && (t.back() == separator || t.back() == ' '))
            t.remove_suffix(1);
        while (!t.empty() && (t.front() == separator || t.front() == ' '))
            t.remove_prefix(1);
        return t;
    };
    std::string_view rest = trimmed(TrimControl(text));
    // Cuts `word` off the end of the rest when it stands there as a whole part.
    auto cut = [&](std::string_view word) {
        word = TrimControl(word);
        if (word.empty() || word.size() > rest.size())
            return false;
        const size_t at = rest.size() - word.size();
        if ((at > 0 && rest[at - 1] != separator) || !SameName(rest.substr(at), word, separator))
            return false;
        rest = trimmed(rest.substr(0, at));
        return true;
    };
    if (companion) {
        place.Country = companion->Country;
        place.State = companion->State;
        const std::string english = CountryNameOfCode(companion->Country);
        if (!cut(companion->Country) && !cut(english))
            cut(rest.substr(rest.size() - CountryAtEnd(rest, separator)));
        const std::string_view state = TrimControl(companion->State);
        cut(state.empty() ? std::string_view("-") : state);
        if (SameName(rest, TrimControl(companion->City), separator)) {
            place.City = TrimControl(companion->City);
            return;
        }
    } else {
        const size_t parts =
            static_cast<size_t>(std::count(rest.begin(), rest.end(), separator)) + 1;
        size_t country = CountryAtEnd(rest, separator);
        if (country == 0 && parts >= minParts)
            country = rest.size() - (rest.rfind(separator) + 1);
        if (country > 0 && country < rest.size()) {
            place.Country = rest.substr(rest.size() - country);
            rest = trimmed(rest.substr(0, rest.size() - country));
            const size_t blank = rest.rfind(separator);
            if (blank != std::string_view::npos) {
                const std::string_view state = rest.substr(blank + 1);
                place.State = state == "-" ? std::string_view() : state;
                rest = trimmed(rest.substr(0, blank));
            }
        }
    }
    // A separator inside the city is a blank of its name.
    place.City = rest;
    std::replace(place.City.begin(), place.City.end(), separator, ' ');
}

void ReadLocation(std::string_view line, TWeatherPlace& place) {
    static constexpr const char* names[] = {
        "LOCATION",   "city",     "state or province", "country",   "source",
        "WMO number", "latitude", "longitude",         "time zone", "elevation"};
    auto fields = SplitTrimmed(line, ',');
    while (fields.size() > std::size(names) && fields.back().empty())
        fields.pop_back(); // a trailing comma
    if (fields.size() > std::size(names))
        throw EWeatherFileError("LOCATION has " + std::to_string(fields.size()) +
                                " fields where it has " + std::to_string(std::size(names)) +
                                ": a comma too many shifts every field after it");
    if (fields.size() < std::size(names))
        throw EWeatherFileError("LOCATION is truncated: field " + std::to_string(fields.size()) +
                                " (" + names[fields.size()] + ") is missing");
    if (fields[1].empty())
        throw EWeatherFileError("LOCATION field 1 (city) is empty");
    place.City = fields[1];
    place.State = fields[2];
    place.Country = fields[3];
    for (int i = 0; i < 4; ++i)
        place.Values[wvLatitude + i] = ValueText(
            fields[6 + i], "LOCATION field " + std::to_string(6 + i) + " (" + names[6 + i] + ")",
            static_cast<TWeatherValue>(wvLatitude + i));
}

// How a message names field `at` of the design conditions: on an .epw's DESIGN CONDITIONS line
// by its number, in a .stat file's tables by its group row and column.
using TFieldNamer = std::string (*)(const std::vector<std::string_view>& fields, size_t at);

std::string EpwFieldName(const std::vector<std::string_view>&, size_t at) {
    return "DESIGN CONDITIONS field " + std::to_string(at);
}

std::string StatFieldName(const std::vector<std::string_view>& fields, size_t at) {
    size_t group = 0;
    for (size_t i = 0; i <= at && i < fields.size(); ++i)
        if (fields[i] == "Heating" || fields[i] == "Cooling" || fields[i] == "Extremes")
            group = i;
    if (group == 0)
        return "the design conditions' field " + std::to_string(at);
    return std::string(fields[group]) + " column " + std::to_string(at - group);
}

bool IsWholeNumber(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Why the fields do not read as `r`, or empty when they do; `texts` receives the seven values.
std::string Misfit(const TDesignReading& r, const std::vector<std::string_view>& f,
                   TFieldNamer name, std::array<std::string, 7>& texts) {
    if (f.size() < r.MinFields)
        return name(f, f.size()) + " is missing: the " + std::string(r.Name) + " layout has " +
               std::to_string(r.Fields) + " fields";
    if (f.size() > r.Fields)
        return std::to_string(f.size()) + " fields where the " + r.Name + " layout has " +
               std::to_string(r.Fields);
    const std::pair<size_t, const char*> groups[] = {
        {r.Heating, "Heating"}, {r.Cooling, "Cooling"}, {r.Extremes, "Extremes"}};
    for (const auto& [at, word] : groups)
        if (!SameText(f[at], word))
            return name(f, at) + " is " + Quoted(f[at]) + " where the " + r.Name + " layout has '" +
                   word + "'";
    std::array<float, 7> v{};
    for (size_t i = 0; i < 7; ++i) {
        const size_t at = r.Values[i];
        const std::string what = name(f, at) + " (" + kDesignSources[i].Field + ", " +
                                 WeatherValueNames[kDesignSources[i].Value] + ")";
        try {
            texts[i] = NumberText(f[at], what);
        } catch (const EWeatherFileError& e) {
            return e.Message();
        }
        TryStrToFloat(texts[i], v[i]);
        const bool wind = i == 3, range = i == 6;
        const float low = wind || range ? 0 : -90, high = wind ? 60 : range ? 40 : 60;
        if (v[i] < low || v[i] > high)
            return what + " " + Quoted(f[at]) + " lies outside " + FloatToFixed(low, 0) + " to " +
                   FloatToFixed(high, 0);
    }
    // Physical ties that a reading with the wrong positions breaks.
    auto number = [&](size_t at, float& out) {
        return TryStrToFloat(f[at], out) == TFloatResult::Ok;
    };
    float wbMax = 0;
    const size_t wbMaxAt = r.HoursAtEnd ? r.ExtremeWetBulb : r.CoolingLast;
    if (r.HoursAtEnd) {
        int32_t hours;
        if (!IsWholeNumber(f[r.CoolingLast]) || !TryStrToInt(f[r.CoolingLast], hours) ||
            hours > 2928)
            return name(f, r.CoolingLast) + " " + Quoted(f[r.CoolingLast]) +
                   " is no hours count, which ends Cooling in the " + r.Name + " layout";
    }
    if (!number(wbMaxAt, wbMax) || wbMax < -60 || wbMax > 45)
        return name(f, wbMaxAt) + " " + Quoted(f[wbMaxAt]) +
               " is no extreme maximum wet bulb, which the " + r.Name + " layout has there";
    if (wbMax < v[1])
        return name(f, wbMaxAt) + " (WBmax) " + Quoted(f[wbMaxAt]) +
               " is below the coincident wet bulb " + name(f, r.Values[1]) + " " +
               Quoted(f[r.Values[1]]);
    float shelter;
    if (r.WindShelter && (!number(r.WindShelter, shelter) || shelter <= 0 || shelter >= 2))
        return name(f, r.WindShelter) + " " + Quoted(f[r.WindShelter]) +
               " is no wind shelter factor, which the " + r.Name + " layout has there";
    if (v[1] > v[0])
        return name(f, r.Values[1]) + " (WB_DB004) " + Quoted(f[r.Values[1]]) +
               " is above its dry bulb " + name(f, r.Values[0]) + " " + Quoted(f[r.Values[0]]);
    if (v[5] >= v[4])
        return name(f, r.Values[5]) + " (DBmin_mean) " + Quoted(f[r.Values[5]]) + " is not below " +
               name(f, r.Values[4]) + " (DBmax_mean) " + Quoted(f[r.Values[4]]);
    return {};
}

// Decides the handbook edition of the design conditions (the title names a candidate, the
// positions of the group words and the values confirm it) and takes the seven design values.
void ReadDesignFields(std::vector<std::string_view> fields, TFieldNamer name,
                      TWeatherPlace& place) {
    // A trailing comma adds empty fields that belong to no layout.
    while (fields.size() > kDesignFieldCount - 1 && fields.back().empty())
        fields.pop_back();
    const std::string_view title = fields.size() > 2 ? fields[2] : std::string_view();
    const std::string year = TitleYear(title);
    const int candidate = ReadingOfYear(year);
    constexpr int readings = static_cast<int>(std::size(kReadings));
    std::array<std::string, readings> misfits;
    std::array<std::array<std::string, 7>, readings> texts;
    std::vector<int> fitting;
    for (int i = 0; i < readings; ++i)
        if ((misfits[i] = Misfit(kReadings[i], fields, name, texts[i])).empty())
            fitting.push_back(i);
    int chosen = -1;
    if (candidate >= 0 && misfits[candidate].empty())
        chosen = candidate;
    else if (fitting.size() == 1)
        chosen = fitting[0];
    if (chosen < 0 && fitting.size() > 1)
        throw EWeatherFileError(
            "the design conditions " + Quoted(title) + " read alike as the " +
            kReadings[fitting[0]].Name + " and the " + kReadings[fitting[1]].Name + " layout (" +
            name(fields, kReadings[0].CoolingLast) + " " +
            Quoted(fields[kReadings[0].CoolingLast]) +
            " may be an hours count or a wet bulb), and the title names neither");
    if (chosen < 0 && candidate >= 0)
        throw EWeatherFileError(misfits[candidate]);
    if (chosen < 0) {
        std::string all;
        for (int i = 0; i < readings; ++i)
            all += std::string(all.empty() ? "" : "; ") + "as " + kReadings[i].Name + ", " +
                   misfits[i];
        throw EWeatherFileError("the design conditions " + Quoted(title) +
                                " fit no layout of the 2009, 2013, 2017 or 2021 ASHRAE "
                                "Handbook: " +
                                all);
    }
    for (size_t i = 0; i < 7; ++i)
        place.Values[kDesignSources[i].Value] = texts[chosen][i];
    place.Layout = chosen == candidate ? year : kReadings[chosen].Name;
}

void ReadDesignConditions(std::string_view line, TWeatherPlace& place) {
    auto fields = SplitTrimmed(line, ',');
    int32_t sets = 0;
    if (fields.size() < 2)
        throw EWeatherFileError("DESIGN CONDITIONS is truncated: field 1 (number of design "
                                "conditions) is missing");
    if (!TryStrToInt(fields[1], sets))
        throw EWeatherFileError("DESIGN CONDITIONS field 1 (number of design conditions) is not "
                                "a number: " +
                                Quoted(fields[1]));
    if (sets == 0)
        throw EWeatherFileError("no design conditions (DESIGN CONDITIONS field 1 is 0)");
    if (fields.size() < 3)
        throw EWeatherFileError("DESIGN CONDITIONS is truncated: field 2 (source) is missing");
    if (sets != 1)
        throw EWeatherFileError("DESIGN CONDITIONS holds " + std::to_string(sets) +
                                " sets of design conditions; one is read");
    ReadDesignFields(std::move(fields), EpwFieldName, place);
}

[[noreturn]] void Lacking(const std::array<bool, wvCount>& have, bool name) {
    std::string list;
    if (!name)
        list = "place name";
    for (int i = 0; i < wvCount; ++i)
        if (!have[i])
            list += (list.empty() ? "" : ", ") + std::string(WeatherValueNames[i]);
    throw EWeatherFileError("does not carry every value of a place; it lacks: " + list);
}

// "Ann Htg 99.6% Condns DB" and "Annual Heating 99.6% Design Conditions DB" alike: the last word
// of a design day's name says which value it was made from.
std::string_view LastWord(std::string_view name) {
    name = TrimControl(name);
    size_t blank = name.find_last_of(" \t");
    return blank == std::string_view::npos ? name : name.substr(blank + 1);
}

// The annual extremes of a design-day file stand only in a comment line, "! ... Extreme Annual
// Temperatures, Max Drybulb=35.9°C Min Drybulb=-23.7°C"; older files swap the two labels, so the
// larger value is the maximum.
void ReadDdyExtremes(std::string_view comment, TWeatherPlace& place,
                     std::array<bool, wvCount>& have) {
    if (!ContainsNoCase(comment, "Extreme Annual Temperatures"))
        return;
    std::string texts[2];
    float values[2];
    const char* labels[2] = {"Max Drybulb=", "Min Drybulb="};
    for (int i = 0; i < 2; ++i) {
        auto at = std::search(comment.begin(), comment.end(), labels[i],
                              labels[i] + std::strlen(labels[i]), [](char a, char b) {
                                  return AnsiUpperChar(static_cast<unsigned char>(a)) ==
                                         AnsiUpperChar(static_cast<unsigned char>(b));
                              });
        if (at == comment.end())
            return; // the wet-bulb extremes share the words; they are not read
        std::string_view rest = comment.substr(at - comment.begin() + std::strlen(labels[i]));
        size_t end = 0;
        while (end < rest.size() && std::strchr("+-.0123456789", rest[end]))
            ++end;
        texts[i] =
            ValueText(rest.substr(0, end), std::string("the comment's ") + labels[i], wvMaxDryBulb);
        TryStrToFloat(texts[i], values[i]);
    }
    const int max = values[0] >= values[1] ? 0 : 1;
    place.Values[wvMaxDryBulb] = texts[max];
    place.Values[wvMinDryBulb] = texts[1 - max];
    have[wvMaxDryBulb] = have[wvMinDryBulb] = true;
}

} // namespace

void ForEachLine(std::string_view text, const std::function<bool(std::string_view)>& visit) {
    TLineSplitter lines(text, TLineBreaks::Lf);
    for (std::string_view line; lines.Next(line);)
        if (!visit(line))
            return;
}

TWeatherFileKind WeatherFileKind(std::string_view fileName) {
    size_t dot = fileName.rfind('.');
    size_t slash = fileName.rfind('/');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string_view ext = fileName.substr(dot + 1);
        if (SameText(ext, "epw"))
            return TWeatherFileKind::Epw;
        if (SameText(ext, "ddy"))
            return TWeatherFileKind::Ddy;
        if (SameText(ext, "stat"))
            return TWeatherFileKind::Stat;
    }
    throw EWeatherFileError("not a weather file (.epw, .ddy or .stat)");
}

size_t EpwHeaderEnd(std::string_view start) {
    TLineSplitter lines(start, TLineBreaks::Lf);
    std::string_view line;
    for (int count = 0; count < 8; ++count) {
        if (!lines.Next(line) || !lines.Broken())
            return 0;
        if (IsKeyword(line, "DATA PERIODS"))
            break;
    }
    return lines.Position();
}

TWeatherPlace ParseEpwHeader(std::string_view text) {
    std::string_view location, design;
    int lines = 0;
    ForEachLine(text, [&](std::string_view line) {
        if (IsKeyword(line, "LOCATION") && location.empty())
            location = line;
        else if (IsKeyword(line, "DESIGN CONDITIONS") && design.empty())
            design = line;
        return ++lines < 8 && !IsKeyword(line, "DATA PERIODS");
    });
    if (location.empty())
        throw EWeatherFileError("no LOCATION line among the header lines");
    if (design.empty())
        throw EWeatherFileError("no DESIGN CONDITIONS line among the header lines");
    TWeatherPlace place;
    ReadLocation(location, place);
    ReadDesignConditions(design, place);
    return place;
}

TWeatherPlace ParseDdy(std::string_view text, const TWeatherPlace* companion) {
    // The design-day file is in the input format of the simulation engine: "!" starts a comment,
    // ";" ends an object and "," separates its fields.
    std::string body;
    body.reserve(text.size());
    TWeatherPlace place;
    std::array<bool, wvCount> have{};
    ForEachLine(text, [&](std::string_view line) {
        const size_t comment = line.find('!');
        body.append(line.substr(0, comment));
        body += ' ';
        if (comment != std::string_view::npos && !have[wvMaxDryBulb])
            ReadDdyExtremes(line.substr(comment), place, have);
        return true;
    });
    bool haveName = false;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find(';', start);
        std::string_view object = std::string_view(body).substr(
            start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? body.size() : end + 1;
        auto fields = SplitTrimmed(object, ',');
        auto number = [&](size_t at, TWeatherValue value, const char* what) {
            std::string where = std::string(fields[0]) + " " + Quoted(fields[1]) + " field " +
                                std::to_string(at) + " (" + what + ")";
            if (fields.size() <= at)
                throw EWeatherFileError(where + " is missing");
            place.Values[value] = ValueText(fields[at], where, value);
            have[value] = true;
        };
        if (SameText(fields[0], "Site:Location") && fields.size() >= 2 && !haveName) {
            std::string_view name = fields[1];
            constexpr std::string_view suffix = " Design_Conditions";
            if (name.size() > suffix.size() &&
                SameText(name.substr(name.size() - suffix.size()), suffix))
                name.remove_suffix(suffix.size());
            // The converter names the place CITY_STATE_COUNTRY or CITY_COUNTRY; the city itself
            // may hold "_" too, which it keeps.
            SplitLocationName(name, '_', 2, companion, place);
            haveName = !place.City.empty();
            number(2, wvLatitude, "latitude");
            number(3, wvLongitude, "longitude");
            number(4, wvTimeZone, "time zone");
            number(5, wvAltitude, "elevation");
        } else if (SameText(fields[0], "SizingPeriod:DesignDay") && fields.size() >= 2) {
            std::string_view name = fields[1];
            std::string_view last = LastWord(name);
            bool heating = ContainsNoCase(name, "Htg") || ContainsNoCase(name, "Heating");
            bool cooling = ContainsNoCase(name, "Clg") || ContainsNoCase(name, "Cooling");
            if (heating && ContainsNoCase(name, "99.6%") && SameText(last, "DB") &&
                !have[wvHeatingTemperature]) {
                number(5, wvHeatingTemperature, "Maximum Dry-Bulb Temperature");
                number(16, wvWindSpeed, "Wind Speed");
            } else if (cooling && ContainsNoCase(name, ".4%") && !ContainsNoCase(name, "1.4%") &&
                       (SameText(last, "DB=>MWB") || SameText(last, "DB/MCWB")) &&
                       !have[wvCoolingDryBulb]) {
                number(5, wvCoolingDryBulb, "Maximum Dry-Bulb Temperature");
                number(6, wvDryBulbRange, "Daily Dry-Bulb Temperature Range");
                if (fields.size() > 10 && SameText(fields[9], "Wetbulb"))
                    number(10, wvCoolingWetBulb, "Wetbulb or DewPoint at Maximum Dry-Bulb");
            }
        }
    }
    if (!haveName || std::find(have.begin(), have.end(), false) != have.end())
        Lacking(have, haveName);
    place.Layout = "ddy";
    return place;
}

namespace {

// "{N 41° 58'}" or "{S 75° 36.33'}": decimal degrees with the precision the file gives (two
// decimals for whole minutes, one more per decimal of the minutes); false when the text is not
// of that form.
bool ReadDegreesMinutes(std::string_view& rest, std::string& out) {
    size_t open = rest.find('{');
    if (open == std::string_view::npos)
        return false;
    rest.remove_prefix(open + 1);
    rest = TrimControl(rest);
    if (rest.empty())
        return false;
    char hemisphere = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(rest[0])));
    if (hemisphere != 'N' && hemisphere != 'S' && hemisphere != 'E' && hemisphere != 'W')
        return false;
    int numbers[2] = {0, 0};
    int decimals = 0;
    double fraction = 0;
    size_t i = 1;
    for (int k = 0; k < 2; ++k) {
        while (i < rest.size() && (rest[i] < '0' || rest[i] > '9') && rest[i] != '}')
            ++i;
        if (i >= rest.size() || rest[i] == '}')
            return false;
        int digits = 0;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && digits < 4) {
            numbers[k] = numbers[k] * 10 + (rest[i++] - '0');
            ++digits;
        }
    }
    if (i + 1 < rest.size() && rest[i] == '.' && rest[i + 1] >= '0' && rest[i + 1] <= '9') {
        double scale = 1;
        for (++i; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && decimals < 4; ++i) {
            scale /= 10;
            fraction += (rest[i] - '0') * scale;
            ++decimals;
        }
    }
    size_t close = rest.find('}', i);
    if (close == std::string_view::npos || numbers[1] >= 60)
        return false;
    rest.remove_prefix(close + 1);
    double value = numbers[0] + (numbers[1] + fraction) / 60.0;
    if (hemisphere == 'S' || hemisphere == 'W')
        value = -value;
    out = FloatToFixed(value, 2 + decimals);
    return true;
}

} // namespace

TWeatherPlace ParseStat(std::string_view text, const TWeatherPlace* companion) {
    TWeatherPlace place;
    std::array<bool, wvCount> have{};
    std::string_view sourceText;
    bool haveSource = false;
    // The design-condition rows; the header rows above them name fields (2009, 2013) or only
    // groups (2017 on), so the rows are read by position, as the DESIGN CONDITIONS line of an
    // .epw holds the same values.
    std::array<std::vector<std::string_view>, 3> rows;
    static constexpr const char* groups[] = {"Heating", "Cooling", "Extremes"};
    ForEachLine(text, [&](std::string_view line) {
        std::string_view trimmed = TrimControl(line);
        if (trimmed.substr(0, 8) == "Location" && trimmed.find("--") != std::string_view::npos &&
            place.City.empty()) {
            // "Chicago Ohare Intl Ap IL USA", "TOKYO HYAKURI - JPN": the place name, then the
            // state or province ("-" for none) and the country.
            SplitLocationName(trimmed.substr(trimmed.find("--") + 2), ' ', 3, companion, place);
        } else if (trimmed.find("{GMT") != std::string_view::npos && !have[wvTimeZone]) {
            std::string_view rest = trimmed;
            std::string latitude, longitude;
            if (ReadDegreesMinutes(rest, latitude) && ReadDegreesMinutes(rest, longitude)) {
                place.Values[wvLatitude] = ValueText(latitude, "the latitude {...}", wvLatitude);
                place.Values[wvLongitude] =
                    ValueText(longitude, "the longitude {...}", wvLongitude);
                have[wvLatitude] = have[wvLongitude] = true;
            }
            std::string_view zone = trimmed.substr(trimmed.find("{GMT") + 4);
            zone = zone.substr(0, zone.find_first_of("Hh}"));
            place.Values[wvTimeZone] = ValueText(zone, "time zone {GMT ...}", wvTimeZone);
            have[wvTimeZone] = true;
        } else if (trimmed.substr(0, 9) == "Elevation" &&
                   trimmed.find("--") != std::string_view::npos && !have[wvAltitude]) {
            std::string_view rest = TrimControl(trimmed.substr(trimmed.find("--") + 2));
            size_t unit = rest.find('m');
            std::string number = NumberText(rest.substr(0, unit), "Elevation");
            if (ContainsNoCase(rest, "below") && number[0] != '-')
                number = "-" + (number[0] == '+' ? number.substr(1) : number);
            place.Values[wvAltitude] = ValueText(number, "Elevation", wvAltitude);
            have[wvAltitude] = true;
        } else if (trimmed.find("Design Conditions from \"") != std::string_view::npos &&
                   !haveSource) {
            sourceText = trimmed.substr(trimmed.find('"') + 1);
            sourceText = sourceText.substr(0, sourceText.find('"'));
            haveSource = true;
        } else if (!trimmed.empty()) {
            auto row = SplitTrimmed(trimmed, '\t');
            for (size_t g = 0; g < 3; ++g)
                if (row[0] == groups[g] && rows[g].empty()) {
                    while (row.size() > 1 && row.back().empty())
                        row.pop_back();
                    rows[g] = std::move(row);
                    break;
                }
        }
        return true;
    });
    const bool designRows =
        std::any_of(rows.begin(), rows.end(), [](auto& r) { return !r.empty(); });
    if (designRows && !haveSource)
        throw EWeatherFileError("the design conditions name no source (\"Design Conditions "
                                "from ...\"), so their layout is unknown");
    if (std::all_of(rows.begin(), rows.end(), [](auto& r) { return !r.empty(); })) {
        std::vector<std::string_view> fields = {"DESIGN CONDITIONS", "1", sourceText, ""};
        for (const auto& row : rows)
            fields.insert(fields.end(), row.begin(), row.end());
        ReadDesignFields(std::move(fields), StatFieldName, place);
        for (TWeatherValue v : {wvCoolingDryBulb, wvCoolingWetBulb, wvHeatingTemperature,
                                wvWindSpeed, wvMaxDryBulb, wvMinDryBulb, wvDryBulbRange})
            have[v] = true;
    } else {
        // A missing table: name the values it would have given.
        if (!rows[0].empty())
            have[wvHeatingTemperature] = have[wvWindSpeed] = true;
        if (!rows[1].empty())
            have[wvCoolingDryBulb] = have[wvCoolingWetBulb] = have[wvDryBulbRange] = true;
        if (!rows[2].empty())
            have[wvMaxDryBulb] = have[wvMinDryBulb] = true;
    }
    if (place.City.empty() || std::find(have.begin(), have.end(), false) != have.end())
        Lacking(have, !place.City.empty());
    return place;
}

TWeatherPlace ParseEpwLocation(std::string_view text) {
    std::string_view location;
    int lines = 0;
    ForEachLine(text, [&](std::string_view line) {
        if (IsKeyword(line, "LOCATION"))
            location = line;
        return location.empty() && ++lines < 8;
    });
    if (location.empty())
        throw EWeatherFileError("no LOCATION line among the header lines");
    TWeatherPlace place;
    ReadLocation(location, place);
    return place;
}

TWeatherPlace ParseWeatherFile(TWeatherFileKind kind, std::string_view text,
                               const TWeatherPlace* companion) {
    switch (kind) {
    case TWeatherFileKind::Ddy:
        return ParseDdy(text, companion);
    case TWeatherFileKind::Stat:
        return ParseStat(text, companion);
    default:
        return ParseEpwHeader(text);
    }
}

} // namespace norvanta
