#include "data/WeatherFile.h"

#include "data/Ansi.h"
#include "data/NumberText.h"
#include "data/WeatherText.h"

#include <algorithm>
#include <vector>

namespace norvanta {

const std::array<const char*, wvCount> WeatherValueNames = {
    "latitude",         "longitude",        "time zone",        "elevation",
    "cooling dry bulb", "cooling wet bulb", "heating dry bulb", "wind speed",
    "maximum dry bulb", "minimum dry bulb", "dry-bulb range"};

namespace {

// The fields of the DESIGN CONDITIONS line of the 2009 and 2013 handbook layouts, from the
// keyword (field 0) on, as the EPW data dictionary names them.
constexpr const char* kDesignFields[] = {
    "DESIGN CONDITIONS", "number of design conditions", "source", "(empty)",
    // Heating group.
    "Heating", "ColdestMonth", "DB996", "DB990", "DP996", "HR_DP996", "DB_DP996", "DP990",
    "HR_DP990", "DB_DP990", "WS004c", "DB_WS004c", "WS010c", "DB_WS010c", "WS_DB996", "WD_DB996",
    // Cooling group.
    "Cooling", "HottestMonth", "DBR", "DB004", "WB_DB004", "DB010", "WB_DB010", "DB020", "WB_DB020",
    "WB004", "DB_WB004", "WB010", "DB_WB010", "WB020", "DB_WB020", "WS_DB004", "WD_DB004", "DP004",
    "HR_DP004", "DB_DP004", "DP010", "HR_DP010", "DB_DP010", "DP020", "HR_DP020", "DB_DP020",
    "EN004", "DB_EN004", "EN010", "DB_EN010", "EN020", "DB_EN020", "Hrs_8-4_&_DB",
    // Extremes group.
    "Extremes", "WS010", "WS025", "WS050", "WBmax", "DBmin_mean", "DBmax_mean", "DBmin_stddev",
    "DBmax_stddev", "DBmin05years", "DBmax05years", "DBmin10years", "DBmax10years", "DBmin20years",
    "DBmax20years", "DBmin50years", "DBmax50years"};
constexpr size_t kDesignFieldCount = std::size(kDesignFields);
static_assert(kDesignFieldCount == 70);

// The design-condition layouts we know, recognised by the source text the line carries.
struct TDesignLayout {
    const char* Year;
    const char* SourceText;
};
constexpr TDesignLayout kDesignLayouts[] = {
    {"2009", "Climate Design Data 2009 ASHRAE Handbook"},
    {"2013", "Climate Design Data 2013 ASHRAE Handbook"},
};

// Where each of the design values comes from, by the tables' own names.
struct TDesignSource {
    TWeatherValue Value;
    const char* Field;
};
constexpr TDesignSource kDesignSources[] = {
    {wvCoolingDryBulb, "DB004"}, {wvCoolingWetBulb, "WB_DB004"}, {wvHeatingTemperature, "DB996"},
    {wvWindSpeed, "WS_DB996"},   {wvMaxDryBulb, "DBmax_mean"},   {wvMinDryBulb, "DBmin_mean"},
    {wvDryBulbRange, "DBR"},
};

size_t DesignFieldIndex(std::string_view name) {
    for (size_t i = 0; i < kDesignFieldCount; ++i)
        if (name == kDesignFields[i])
            return i;
    return kDesignFieldCount;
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

// Calls `visit` with each line of `text` (without its line break) until it returns false.
template <typename F> void ForEachLine(std::string_view text, F visit) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? nl : nl - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!visit(line))
            return;
        if (nl == std::string_view::npos)
            return;
        pos = nl + 1;
    }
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

const TDesignLayout* FindLayout(std::string_view sourceText) {
    for (const auto& layout : kDesignLayouts)
        if (SameText(TrimControl(sourceText), layout.SourceText))
            return &layout;
    return nullptr;
}

std::string UnknownLayout(std::string_view sourceText) {
    return "unknown design conditions layout " + Quoted(sourceText) +
           " (the 2009 and 2013 ASHRAE Handbook layouts are read)";
}

void ReadLocation(std::string_view line, TWeatherPlace& place) {
    static constexpr const char* names[] = {
        "LOCATION",   "city",     "state or province", "country",   "source",
        "WMO number", "latitude", "longitude",         "time zone", "elevation"};
    auto fields = SplitTrimmed(line, ',');
    if (fields.size() < std::size(names))
        throw EWeatherFileError("LOCATION is truncated: field " + std::to_string(fields.size()) +
                                " (" + names[fields.size()] + ") is missing");
    if (fields[1].empty())
        throw EWeatherFileError("LOCATION field 1 (city) is empty");
    place.City = fields[1];
    place.State = fields[2];
    place.Country = fields[3];
    for (int i = 0; i < 4; ++i)
        place.Values[wvLatitude + i] = NumberText(
            fields[6 + i], "LOCATION field " + std::to_string(6 + i) + " (" + names[6 + i] + ")");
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
    const TDesignLayout* layout = FindLayout(fields[2]);
    if (!layout)
        throw EWeatherFileError(UnknownLayout(fields[2]));
    if (sets != 1)
        throw EWeatherFileError("DESIGN CONDITIONS holds " + std::to_string(sets) +
                                " sets of design conditions; one is read");
    // A trailing comma adds empty fields that belong to no layout.
    while (fields.size() > kDesignFieldCount && fields.back().empty())
        fields.pop_back();
    if (fields.size() < kDesignFieldCount)
        throw EWeatherFileError("DESIGN CONDITIONS is truncated: field " +
                                std::to_string(fields.size()) + " (" +
                                kDesignFields[fields.size()] + ") is missing");
    if (fields.size() > kDesignFieldCount)
        throw EWeatherFileError(UnknownLayout(fields[2]) + ": " + std::to_string(fields.size()) +
                                " fields where the " + layout->Year + " layout has " +
                                std::to_string(kDesignFieldCount));
    for (const char* group : {"Heating", "Cooling", "Extremes"}) {
        size_t at = DesignFieldIndex(group);
        if (!SameText(fields[at], group))
            throw EWeatherFileError(UnknownLayout(fields[2]) + ": field " + std::to_string(at) +
                                    " is " + Quoted(fields[at]) + " where the " + layout->Year +
                                    " layout has '" + group + "'");
    }
    for (const auto& source : kDesignSources) {
        size_t at = DesignFieldIndex(source.Field);
        place.Values[source.Value] =
            NumberText(fields[at], "DESIGN CONDITIONS field " + std::to_string(at) + " (" +
                                       source.Field + ", " + WeatherValueNames[source.Value] + ")");
    }
    place.Layout = layout->Year;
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

} // namespace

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
    size_t pos = 0;
    for (int lines = 0; lines < 8; ++lines) {
        size_t nl = start.find('\n', pos);
        if (nl == std::string_view::npos)
            return 0;
        std::string_view line = start.substr(pos, nl - pos);
        pos = nl + 1;
        if (IsKeyword(line, "DATA PERIODS"))
            break;
    }
    return pos;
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

TWeatherPlace ParseDdy(std::string_view text) {
    // The design-day file is in the input format of the simulation engine: "!" starts a comment,
    // ";" ends an object and "," separates its fields.
    std::string body;
    body.reserve(text.size());
    ForEachLine(text, [&](std::string_view line) {
        body.append(line.substr(0, line.find('!')));
        body += ' ';
        return true;
    });
    TWeatherPlace place;
    std::array<bool, wvCount> have{};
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
            place.Values[value] = NumberText(fields[at], where);
            have[value] = true;
        };
        if (SameText(fields[0], "Site:Location") && fields.size() >= 2 && !haveName) {
            std::string_view name = fields[1];
            constexpr std::string_view suffix = " Design_Conditions";
            if (name.size() > suffix.size() &&
                SameText(name.substr(name.size() - suffix.size()), suffix))
                name.remove_suffix(suffix.size());
            // The converter names the place CITY_STATE_COUNTRY.
            auto parts = SplitTrimmed(name, '_');
            if (parts.size() == 3) {
                place.City = parts[0];
                place.State = parts[1];
                place.Country = parts[2];
            } else {
                place.City = name;
            }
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

// "{N 41° 58'}": decimal degrees with two decimals; false when the text is not of that form.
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
    size_t i = 1;
    for (int& n : numbers) {
        while (i < rest.size() && (rest[i] < '0' || rest[i] > '9') && rest[i] != '}')
            ++i;
        if (i >= rest.size() || rest[i] == '}')
            return false;
        int digits = 0;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && digits < 4) {
            n = n * 10 + (rest[i++] - '0');
            ++digits;
        }
    }
    size_t close = rest.find('}', i);
    if (close == std::string_view::npos || numbers[1] >= 60)
        return false;
    rest.remove_prefix(close + 1);
    double value = numbers[0] + numbers[1] / 60.0;
    if (hemisphere == 'S' || hemisphere == 'W')
        value = -value;
    out = FloatToFixed(value, 2);
    return true;
}

} // namespace

TWeatherPlace ParseStat(std::string_view text) {
    TWeatherPlace place;
    std::array<bool, wvCount> have{};
    std::vector<std::string_view> header;
    std::string_view sourceText;
    bool haveSource = false;
    auto take = [&](TWeatherValue value, std::string_view field, std::string_view group,
                    const std::vector<std::string_view>& row) {
        for (size_t i = 1; i < header.size() && i < row.size(); ++i)
            if (header[i] == field) {
                place.Values[value] =
                    NumberText(row[i], std::string(group) + " " + std::string(field));
                have[value] = true;
            }
    };
    ForEachLine(text, [&](std::string_view line) {
        std::string_view trimmed = TrimControl(line);
        if (trimmed.substr(0, 8) == "Location" && trimmed.find("--") != std::string_view::npos &&
            place.City.empty()) {
            place.City = TrimControl(trimmed.substr(trimmed.find("--") + 2));
        } else if (trimmed.find("{GMT") != std::string_view::npos && !have[wvTimeZone]) {
            std::string_view rest = trimmed;
            std::string latitude, longitude;
            if (ReadDegreesMinutes(rest, latitude) && ReadDegreesMinutes(rest, longitude)) {
                place.Values[wvLatitude] = latitude;
                place.Values[wvLongitude] = longitude;
                have[wvLatitude] = have[wvLongitude] = true;
            }
            std::string_view zone = trimmed.substr(trimmed.find("{GMT") + 4);
            zone = zone.substr(0, zone.find_first_of("Hh}"));
            place.Values[wvTimeZone] = NumberText(zone, "time zone {GMT ...}");
            have[wvTimeZone] = true;
        } else if (trimmed.substr(0, 9) == "Elevation" &&
                   trimmed.find("--") != std::string_view::npos && !have[wvAltitude]) {
            std::string_view rest = TrimControl(trimmed.substr(trimmed.find("--") + 2));
            size_t unit = rest.find('m');
            std::string number = NumberText(rest.substr(0, unit), "Elevation");
            if (ContainsNoCase(rest, "below") && number[0] != '-')
                number = "-" + (number[0] == '+' ? number.substr(1) : number);
            place.Values[wvAltitude] = number;
            have[wvAltitude] = true;
        } else if (trimmed.find("Design Conditions from \"") != std::string_view::npos &&
                   !haveSource) {
            sourceText = trimmed.substr(trimmed.find('"') + 1);
            sourceText = sourceText.substr(0, sourceText.find('"'));
            haveSource = true;
            if (!FindLayout(sourceText))
                throw EWeatherFileError(UnknownLayout(sourceText));
        } else if (!trimmed.empty()) {
            auto row = SplitTrimmed(trimmed, '\t');
            if (row[0] == "Design Stat") {
                header = row;
            } else if (row[0] == "Heating" && !header.empty()) {
                take(wvHeatingTemperature, "DB996", "Heating", row);
                take(wvWindSpeed, "WS_DB996", "Heating", row);
            } else if (row[0] == "Cooling" && !header.empty()) {
                take(wvDryBulbRange, "DBR", "Cooling", row);
                take(wvCoolingDryBulb, "DB004", "Cooling", row);
                take(wvCoolingWetBulb, "WB_DB004", "Cooling", row);
            } else if (row[0] == "Extremes" && !header.empty()) {
                take(wvMinDryBulb, "DBmin_mean", "Extremes", row);
                take(wvMaxDryBulb, "DBmax_mean", "Extremes", row);
            }
        }
        return true;
    });
    const bool designValues = have[wvCoolingDryBulb] || have[wvHeatingTemperature];
    if (designValues && !haveSource)
        throw EWeatherFileError("the design conditions name no source (\"Design Conditions "
                                "from ...\"), so their layout is unknown");
    if (place.City.empty() || std::find(have.begin(), have.end(), false) != have.end())
        Lacking(have, !place.City.empty());
    place.Layout = FindLayout(sourceText)->Year;
    return place;
}

TWeatherPlace ParseWeatherFile(TWeatherFileKind kind, std::string_view text) {
    switch (kind) {
    case TWeatherFileKind::Ddy:
        return ParseDdy(text);
    case TWeatherFileKind::Stat:
        return ParseStat(text);
    default:
        return ParseEpwHeader(text);
    }
}

} // namespace norvanta
