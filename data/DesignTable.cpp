#include "data/DesignTable.h"

#include "data/Ansi.h"
#include "data/NumberText.h"
#include "data/Strings.h"
#include "data/WeatherText.h"

#include <array>

namespace norvanta {

namespace {

constexpr int kHeaderRows = 7;

// The fields of one CSV row: "," separates, a field in quotation marks may hold commas and
// doubled quotation marks.
void SplitCsv(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(std::string(TrimControl(field)));
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(std::string(TrimControl(field)));
}

// The columns the import reads, by their names in the seventh header row.
enum TColumn {
    cCountry,
    cState,
    cStation,
    cWmo,
    cLat,
    cLong,
    cTimeZone,
    cElev,
    cDB004,
    cWB_DB004,
    cDB996,
    cWS_DB996,
    cDBmax,
    cDBmin,
    cDBR,
    cColumnCount
};
constexpr const char* kColumnNames[cColumnCount] = {
    "Country", "ProvState", "Station", "WMO#",     "Lat",        "Long",       "TZ", "Elev",
    "DB004",   "WB_DB004",  "DB996",   "WS_DB996", "DBmax_mean", "DBmin_mean", "DBR"};

bool FieldNamesRow(const std::vector<std::string>& fields) {
    int found = 0;
    for (const std::string& f : fields)
        for (const char* name : {"Country", "Station", "WMO#", "DB996", "DB004"})
            found += f == name;
    return found >= 5;
}

std::string Utf8Of(std::string_view text) {
    return AnsiToUtf8(WeatherTextToAnsi(text).Ansi);
}

} // namespace

bool IsDesignTable(std::string_view start) {
    int row = 0;
    bool is = false;
    std::vector<std::string> fields;
    ForEachLine(start, [&](std::string_view line) {
        if (++row < kHeaderRows)
            return true;
        SplitCsv(line, fields);
        is = FieldNamesRow(fields);
        return false;
    });
    return is;
}

TDesignTable ParseDesignTable(std::string_view text) {
    TDesignTable table;
    std::array<size_t, cColumnCount> at{};
    size_t needed = 0;
    int row = 0;
    std::vector<std::string> fields;
    ForEachLine(text, [&](std::string_view line) {
        ++row;
        if (row == 1) {
            SplitCsv(line, fields);
            for (const char* year : {"2009", "2013"})
                if (fields[0].find(year) != std::string::npos &&
                    fields[0].find("ASHRAE") != std::string::npos)
                    table.Edition = year;
            if (table.Edition.empty())
                throw EWeatherFileError("the design-conditions table's title '" +
                                        Utf8Of(fields[0]) +
                                        "' names neither the 2009 nor the 2013 ASHRAE Handbook");
            return true;
        }
        if (row < kHeaderRows)
            return true;
        SplitCsv(line, fields);
        if (row == kHeaderRows) {
            for (int c = 0; c < cColumnCount; ++c) {
                size_t i = 0;
                while (i < fields.size() && fields[i] != kColumnNames[c])
                    ++i;
                if (i == fields.size())
                    throw EWeatherFileError("the design-conditions table has no column '" +
                                            std::string(kColumnNames[c]) +
                                            "' among the field names of its seventh row");
                at[c] = i;
                needed = std::max(needed, i + 1);
            }
            return true;
        }
        if (TrimControl(line).empty())
            return true;
        const std::string station = fields.size() > at[cStation] ? fields[at[cStation]] : "";
        const std::string wmo = fields.size() > at[cWmo] ? fields[at[cWmo]] : "";
        auto skip = [&](const std::string& why) {
            table.Skipped.push_back("station '" + Utf8Of(station) + "' (WMO " + Utf8Of(wmo) +
                                    "): " + why + "; not imported");
        };
        if (fields.size() < needed) {
            skip("the row ends after " + std::to_string(fields.size()) + " fields");
            return true;
        }
        TWeatherPlace place;
        place.City = station;
        place.State = fields[at[cState]];
        place.Country = fields[at[cCountry]];
        place.Layout = table.Edition;
        static constexpr std::pair<TColumn, TWeatherValue> values[] = {
            {cLat, wvLatitude},
            {cLong, wvLongitude},
            {cTimeZone, wvTimeZone},
            {cElev, wvAltitude},
            {cDB004, wvCoolingDryBulb},
            {cWB_DB004, wvCoolingWetBulb},
            {cDB996, wvHeatingTemperature},
            {cWS_DB996, wvWindSpeed},
            {cDBmax, wvMaxDryBulb},
            {cDBmin, wvMinDryBulb},
            {cDBR, wvDryBulbRange},
        };
        for (const auto& [column, value] : values) {
            const std::string& v = fields[at[column]];
            float number;
            if (TryStrToFloat(v, number) != TFloatResult::Ok) {
                skip(std::string(kColumnNames[column]) + " is '" + Utf8Of(v) + "'");
                return true;
            }
            place.Values[value] = v;
        }
        table.Places.push_back(std::move(place));
        return true;
    });
    if (row < kHeaderRows)
        throw EWeatherFileError("the design-conditions table ends within its seven header rows");
    return table;
}

} // namespace norvanta
