#include "data/WeatherOrigin.h"

#include "base/Ansi.h"
#include "base/NumberText.h"
#include "base/Strings.h"
#include "data/LocationRecord.h"
#include "data/SourceLine.h"

#include <vector>

namespace norvanta {

namespace {

constexpr std::string_view KindName(TWeatherFileKind kind) {
    return kind == TWeatherFileKind::Epw ? "epw" : kind == TWeatherFileKind::Ddy ? "ddy" : "stat";
}

bool StartsWithNoCase(std::string_view line, std::string_view word) {
    return line.size() >= word.size() && SameText(line.substr(0, word.size()), word);
}

std::vector<std::string> CommaFields(std::string_view line) {
    std::vector<std::string> fields;
    size_t pos = 0;
    for (;;) {
        const size_t comma = line.find(',', pos);
        fields.emplace_back(TrimControl(line.substr(pos, comma - pos)));
        if (comma == std::string_view::npos)
            return fields;
        pos = comma + 1;
    }
}

bool IsNumber(const std::string& text) {
    float value;
    return TryStrToFloat(text, value) == TFloatResult::Ok;
}

// The fields of an .epw DESIGN CONDITIONS line after its Heating and Cooling words. Every edition
// keeps their order there (the 2021 wind shelter factor comes after the ones read).
void ReadDesignConditions(const std::vector<std::string>& f, TPlaceOrigin& origin) {
    if (f.size() > 2)
        origin[ofTitle] = f[2];
    struct TAt {
        const char* Group;
        size_t Offset;
        TOriginField Field;
    };
    static constexpr TAt fields[] = {
        {"Heating", 1, ofColdestMonth},
        {"Heating", 2, ofHeating996},
        {"Heating", 3, ofHeating990},
        {"Heating", 14, ofHeatingWind},
        {"Heating", 15, ofHeatingWindDirection},
        {"Cooling", 1, ofHottestMonth},
        {"Cooling", 3, ofCooling004},
        {"Cooling", 4, ofCoolingWetBulb004},
        {"Cooling", 5, ofCooling010},
        {"Cooling", 6, ofCoolingWetBulb010},
        {"Cooling", 7, ofCooling020},
        {"Cooling", 8, ofCoolingWetBulb020},
        {"Cooling", 15, ofCoolingWind},
        {"Cooling", 16, ofCoolingWindDirection},
    };
    for (const TAt& at : fields) {
        size_t group = 0;
        while (group < f.size() && f[group] != at.Group)
            ++group;
        if (group + at.Offset < f.size() && IsNumber(f[group + at.Offset]))
            origin[at.Field] = f[group + at.Offset];
    }
}

} // namespace

TPlaceOrigin WeatherFileOrigin(TWeatherFileKind kind, std::string_view text,
                               const TWeatherPlace& place) {
    TPlaceOrigin origin;
    origin[ofSource] = std::string(KindName(kind));
    origin[ofEdition] = place.Layout == "2009/2013" || place.Layout == "ddy" ? "" : place.Layout;
    ForEachLine(text, [&](std::string_view line) {
        const std::string_view trimmed = TrimLeftControl(line);
        if (kind == TWeatherFileKind::Epw && StartsWithNoCase(trimmed, "LOCATION,")) {
            const std::vector<std::string> f = CommaFields(trimmed);
            if (f.size() > 5)
                origin[ofStation] = f[5];
        } else if (kind == TWeatherFileKind::Epw &&
                   StartsWithNoCase(trimmed, "DESIGN CONDITIONS,")) {
            ReadDesignConditions(CommaFields(trimmed), origin);
            return false;
        } else if (kind == TWeatherFileKind::Stat && origin[ofStation].empty()) {
            const size_t at = trimmed.find("WMO Station");
            if (at != std::string_view::npos) {
                std::string_view rest = TrimLeftControl(trimmed.substr(at + 11));
                size_t digits = 0;
                while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
                    ++digits;
                origin[ofStation] = std::string(rest.substr(0, digits));
            }
        }
        return true;
    });
    // Whatever else a file carries, the place's own values are those at 99.6 and 0.4.
    if (origin[ofHeating996].empty())
        origin[ofHeating996] = place.Values[wvHeatingTemperature];
    if (origin[ofCooling004].empty())
        origin[ofCooling004] = place.Values[wvCoolingDryBulb];
    if (origin[ofCoolingWetBulb004].empty())
        origin[ofCoolingWetBulb004] = place.Values[wvCoolingWetBulb];
    origin[ofHeatingPercentile] = "99.6";
    origin[ofCoolingPercentile] = "0.4";
    return origin;
}

std::string StationKey(std::string_view station) {
    station = TrimControl(station);
    while (station.size() > 1 && station.front() == '0')
        station.remove_prefix(1);
    return std::string(station);
}

std::string NameWithStation(const std::string& name, const std::string& station) {
    const std::string suffix = " " + station;
    std::string_view kept = name;
    if (kept.size() + suffix.size() > kPlaceNameMax)
        kept = TrimControl(
            kept.substr(0, kPlaceNameMax > suffix.size() ? kPlaceNameMax - suffix.size() : 0));
    return std::string(kept) + suffix;
}

bool TakePercentiles(TWeatherPlace& place, TPlaceOrigin& origin, const TPercentiles& percentiles,
                     std::string& why) {
    const auto [heating, dry, wet] = PercentileFields(percentiles);
    std::string lacking;
    if (origin[heating].empty())
        lacking = percentiles.Heating + " % heating value";
    if (origin[dry].empty() || origin[wet].empty())
        lacking += (lacking.empty() ? "" : " and no ") + percentiles.Cooling + " % cooling values";
    if (!lacking.empty()) {
        why = "the file carries no " + lacking;
        return false;
    }
    place.Values[wvHeatingTemperature] = origin[heating];
    place.Values[wvCoolingDryBulb] = origin[dry];
    place.Values[wvCoolingWetBulb] = origin[wet];
    origin[ofHeatingPercentile] = percentiles.Heating;
    origin[ofCoolingPercentile] = percentiles.Cooling;
    return true;
}

} // namespace norvanta
