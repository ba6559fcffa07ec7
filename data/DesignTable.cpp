#include "data/DesignTable.h"

#include "base/Ansi.h"
#include "base/NumberText.h"
#include "base/Strings.h"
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

// The columns read, by their names in the seventh header row of the 2009 and 2013 layout and in
// the header row of the 2021 layout (nullptr: that layout has no such column).
enum TColumn {
    cCountry,
    cState,
    cStation,
    cWmo,
    cLat,
    cLong,
    cTimeZone,
    cElev,
    cPeriod,
    cColdestMonth,
    cDB996,
    cDB990,
    cWS_DB996,
    cWD_DB996,
    cHottestMonth,
    cDBR,
    cDB004,
    cWB_DB004,
    cDB010,
    cWB_DB010,
    cDB020,
    cWB_DB020,
    cWS_DB004,
    cWD_DB004,
    cDBmax,
    cDBmin,
    cColumnCount
};
struct TColumnNames {
    const char* Seven; // 2009 and 2013
    const char* One;   // 2021
};
constexpr TColumnNames kColumnNames[cColumnCount] = {
    {"Country", "Country"},
    {"ProvState", "State/Province"},
    {"Station", "Station"},
    {"WMO#", "WMO"},
    {"Lat", "Latitude"},
    {"Long", "Longitude"},
    {"TZ", nullptr},
    {"Elev", nullptr},
    {"Period", nullptr},
    {"ColdestMonth", nullptr},
    {"DB996", "Heating DB 99.6%"},
    {"DB990", "Heating DB 99%"},
    {"WS_DB996", nullptr},
    {"WD_DB996", nullptr},
    {"HottestMonth", nullptr},
    {"DBR", nullptr},
    {"DB004", "Cooling DB 0.4%"},
    {"WB_DB004", "Cooling MCWB 0.4%"},
    {"DB010", "Cooling DB 1%"},
    {"WB_DB010", "Cooling MCWB 1%"},
    {"DB020", "Cooling DB 2%"},
    {"WB_DB020", "Cooling MCWB 2%"},
    {"WS_DB004", nullptr},
    {"WD_DB004", nullptr},
    {"DBmax_mean", nullptr},
    {"DBmin_mean", nullptr},
};

// The origin fields that take a column's number as it stands.
constexpr std::pair<TColumn, TOriginField> kOriginColumns[] = {
    {cColdestMonth, ofColdestMonth}, {cHottestMonth, ofHottestMonth},
    {cWS_DB996, ofHeatingWind},      {cWD_DB996, ofHeatingWindDirection},
    {cWS_DB004, ofCoolingWind},      {cWD_DB004, ofCoolingWindDirection},
    {cDB996, ofHeating996},          {cDB990, ofHeating990},
    {cDB004, ofCooling004},          {cWB_DB004, ofCoolingWetBulb004},
    {cDB010, ofCooling010},          {cWB_DB010, ofCoolingWetBulb010},
    {cDB020, ofCooling020},          {cWB_DB020, ofCoolingWetBulb020},
};

// The column of each value of a place at the given percentiles.
std::array<TColumn, wvCount> ValueColumns(const TPercentiles& p) {
    const bool heating99 = p.Heating == "99";
    const TColumn dry = p.Cooling == "1" ? cDB010 : p.Cooling == "2" ? cDB020 : cDB004;
    const TColumn wet = p.Cooling == "1" ? cWB_DB010 : p.Cooling == "2" ? cWB_DB020 : cWB_DB004;
    return {cLat,      cLong,  cTimeZone, cElev, dry, wet, heating99 ? cDB990 : cDB996,
            cWS_DB996, cDBmax, cDBmin,    cDBR};
}

bool FieldNamesRow(const std::vector<std::string>& fields, bool oneRow) {
    int found = 0;
    for (const std::string& f : fields)
        for (TColumn c : {cCountry, cStation, cWmo, cDB996, cDB004}) {
            const char* name = oneRow ? kColumnNames[c].One : kColumnNames[c].Seven;
            found += f == name;
        }
    return found >= 5;
}

std::string Utf8Of(std::string_view text) {
    return AnsiToUtf8(WeatherTextToAnsi(text).Ansi);
}

bool IsMissing(std::string_view text) {
    return text.empty() || text == "N/A" || text == "N_A";
}

// A coordinate of the 2021 layout ("70.940N", "8.668W") as a signed number text; a plain number
// stays as it is. Empty for anything else.
std::string SignedCoordinate(const std::string& text, char positive, char negative) {
    if (text.empty())
        return {};
    const char last = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(text.back())));
    float number;
    if (last != positive && last != negative)
        return TryStrToFloat(text, number) == TFloatResult::Ok ? text : std::string();
    std::string digits =
        std::string(TrimControl(std::string_view(text).substr(0, text.size() - 1)));
    if (digits.empty() || digits[0] == '-' || digits[0] == '+' ||
        TryStrToFloat(digits, number) != TFloatResult::Ok)
        return {};
    return last == negative ? "-" + digits : digits;
}

} // namespace

bool IsHeatingPercentile(std::string_view text) {
    return text == "99.6" || text == "99";
}

bool IsCoolingPercentile(std::string_view text) {
    return text == "0.4" || text == "1" || text == "2";
}

std::array<TOriginField, 3> PercentileFields(const TPercentiles& p) {
    const bool one = p.Cooling == "1", two = p.Cooling == "2";
    return {p.Heating == "99" ? ofHeating990 : ofHeating996,
            one   ? ofCooling010
            : two ? ofCooling020
                  : ofCooling004,
            one   ? ofCoolingWetBulb010
            : two ? ofCoolingWetBulb020
                  : ofCoolingWetBulb004};
}

bool IsDesignTable(std::string_view start) {
    int row = 0;
    bool is = false;
    std::vector<std::string> fields;
    ForEachLine(start, [&](std::string_view line) {
        ++row;
        if (row == 1) {
            SplitCsv(line, fields);
            is = FieldNamesRow(fields, true);
            return !is;
        }
        if (row < kHeaderRows)
            return true;
        SplitCsv(line, fields);
        is = FieldNamesRow(fields, false);
        return false;
    });
    return is;
}

TDesignTable ParseDesignTable(std::string_view text, const TPercentiles& percentiles,
                              TTableRead read) {
    TDesignTable table;
    // Where each column stands; -1 for one the table lacks.
    std::array<int, cColumnCount> at;
    at.fill(-1);
    const std::array<TColumn, wvCount> valueColumns = ValueColumns(percentiles);
    bool oneRow = false;
    int headerRows = kHeaderRows;
    int row = 0;
    std::vector<std::string> fields;

    // Finds the columns by their names in `fields`, raising for a column a place needs.
    auto findColumns = [&] {
        for (int c = 0; c < cColumnCount; ++c) {
            const char* name = oneRow ? kColumnNames[c].One : kColumnNames[c].Seven;
            for (size_t i = 0; name && i < fields.size() && at[c] < 0; ++i)
                if (fields[i] == name)
                    at[c] = static_cast<int>(i);
        }
        auto nameOf = [&](TColumn c) {
            return oneRow ? kColumnNames[c].One : kColumnNames[c].Seven;
        };
        auto noColumn = [&](TColumn c) {
            return EWeatherFileError("the design-conditions table has no column '" +
                                     std::string(nameOf(c)) + "' among the field names of its " +
                                     (oneRow ? "first" : "seventh") + " row");
        };
        for (TColumn c : {cCountry, cState, cStation, cWmo})
            if (at[c] < 0)
                throw noColumn(c);
        // A column the layout names must be there; one it has not is a value it does not carry.
        std::string lacking;
        for (int v = 0; v < wvCount; ++v) {
            const TColumn c = valueColumns[v];
            if (at[c] >= 0)
                continue;
            if (nameOf(c))
                throw noColumn(c);
            if (read == TTableRead::Complete)
                lacking += std::string(lacking.empty() ? "" : ", ") + WeatherValueNames[v];
        }
        if (!lacking.empty())
            throw EWeatherFileError("the " + table.Edition +
                                    " design-conditions table carries no " + lacking +
                                    " of a place: give it to update together with a table or "
                                    "weather files that carry them");
    };

    ForEachLine(text, [&](std::string_view line) {
        ++row;
        if (row == 1) {
            SplitCsv(line, fields);
            if (FieldNamesRow(fields, true)) {
                oneRow = true;
                headerRows = 1;
                table.Edition = "2021";
                findColumns();
                return true;
            }
            for (const char* year : {"2009", "2013"})
                if (fields[0].find(year) != std::string::npos &&
                    fields[0].find("ASHRAE") != std::string::npos)
                    table.Edition = year;
            if (table.Edition.empty())
                throw EWeatherFileError("the design-conditions table's title '" +
                                        Utf8Of(fields[0]) +
                                        "' names neither the 2009 nor the 2013 ASHRAE Handbook");
            table.Title = Utf8Of(fields[0]);
            return true;
        }
        if (row < headerRows)
            return true;
        SplitCsv(line, fields);
        if (row == headerRows) {
            findColumns();
            return true;
        }
        if (TrimControl(line).empty())
            return true;
        auto field = [&](TColumn c) -> const std::string& {
            static const std::string none;
            return at[c] >= 0 && static_cast<size_t>(at[c]) < fields.size() ? fields[at[c]] : none;
        };
        const std::string& station = field(cStation);
        const std::string& wmo = field(cWmo);
        auto skip = [&](const std::string& why) {
            table.Skipped.push_back("station '" + Utf8Of(station) + "' (WMO " + Utf8Of(wmo) +
                                    "): " + why + "; not imported");
        };
        int needed = 0;
        for (TColumn c : valueColumns)
            needed = std::max(needed, at[c] + 1);
        for (TColumn c : {cCountry, cState, cStation, cWmo})
            needed = std::max(needed, at[c] + 1);
        if (read == TTableRead::Complete && fields.size() < static_cast<size_t>(needed)) {
            skip("the row ends after " + std::to_string(fields.size()) + " fields");
            return true;
        }
        if (TrimControl(station).empty())
            return true;
        TWeatherPlace place;
        place.City = station;
        place.State = field(cState) == "N/A" ? std::string() : field(cState);
        place.Country = field(cCountry);
        place.Layout = table.Edition;
        for (int v = 0; v < wvCount; ++v) {
            const TColumn column = valueColumns[v];
            std::string value = field(column);
            if (oneRow && column == cLat)
                value = SignedCoordinate(value, 'N', 'S');
            else if (oneRow && column == cLong)
                value = SignedCoordinate(value, 'E', 'W');
            float number;
            if (TryStrToFloat(value, number) != TFloatResult::Ok) {
                if (read == TTableRead::Complete) {
                    const char* name =
                        oneRow ? kColumnNames[column].One : kColumnNames[column].Seven;
                    skip(std::string(name) + " is '" + Utf8Of(field(column)) + "'");
                    return true;
                }
                value.clear();
            }
            place.Values[v] = value;
        }
        TPlaceOrigin origin;
        origin[ofSource] = "table";
        origin[ofEdition] = table.Edition;
        origin[ofTitle] = table.Title;
        origin[ofStation] = Utf8Of(wmo);
        if (!IsMissing(field(cPeriod)))
            origin[ofPeriod] = Utf8Of(field(cPeriod));
        origin[ofHeatingPercentile] = percentiles.Heating;
        origin[ofCoolingPercentile] = percentiles.Cooling;
        for (const auto& [column, of] : kOriginColumns) {
            float number;
            if (TryStrToFloat(field(column), number) == TFloatResult::Ok)
                origin[of] = field(column);
        }
        table.Places.push_back(std::move(place));
        table.Origins.push_back(std::move(origin));
        return true;
    });
    if (row < headerRows)
        throw EWeatherFileError("the design-conditions table ends within its seven header rows");
    return table;
}

} // namespace norvanta
