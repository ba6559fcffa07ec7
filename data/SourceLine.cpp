#include "SourceLine.h"

#include "Ansi.h"
#include "Errors.h"
#include "NumberText.h"

#include <cmath>

namespace norvanta {

namespace {

std::string_view TrimLeftControl(std::string_view text) {
    size_t b = 0;
    while (b < text.size() && static_cast<unsigned char>(text[b]) <= 32)
        ++b;
    return text.substr(b);
}

} // namespace

void SplitFields(std::string_view line, char delimiter, TStrings& list) {
    // The list's strings are reused rather than rebuilt: the build calls this a million times.
    size_t count = 0;
    auto append = [&](std::string_view field) {
        if (count < list.size())
            list[count].assign(field);
        else
            list.emplace_back(field);
        ++count;
    };
    std::string_view rest = TrimControl(line);
    for (size_t pos; (pos = rest.find(delimiter)) != std::string_view::npos;) {
        append(rest.substr(0, pos));
        rest = TrimControl(rest.substr(pos + 1));
    }
    if (!rest.empty())
        append(rest);
    list.resize(count);
}

void FieldsToRecord(const TStrings& fields, TLocationRecord& record) {
    auto field = [&](size_t index) -> const std::string& {
        if (index >= fields.size())
            throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
        return fields[index];
    };
    record.RegionNumber = StrToInt(field(0));
    record.SubRegionNumber = StrToInt(field(1));
    const std::string& name = field(2);
    record.PlaceName.assign(name, 0, kPlaceNameMax);
    float* floats[] = {&record.Latitude,           &record.Longitude,      &record.TimeZone,
                       &record.Altitude,           &record.CoolingDryBulb, &record.CoolingWetBulb,
                       &record.HeatingTemperature, &record.WindSpeed,      &record.MaxDryBulb,
                       &record.MinDryBulb,         &record.DryBulbRange};
    for (size_t k = 0; k < 11; ++k)
        *floats[k] = StrToFloat(field(3 + k));
}

std::string NthField(int n, char delimiter, std::string_view text) {
    std::string_view result;
    std::string_view rest = TrimControl(text);
    int i = 1;
    for (; i <= n && !rest.empty(); ++i) {
        size_t pos = rest.find(delimiter);
        if (pos != std::string_view::npos) {
            result = rest.substr(0, pos);
            rest = rest.substr(pos + 1);
        } else {
            result = rest;
            rest = {};
            if (i < n)
                result = {};
        }
        rest = TrimLeftControl(rest);
    }
    if (i <= n)
        return {};
    return std::string(result);
}

std::string FormatHemisphere(float value, std::string_view positive, std::string_view negative,
                             std::string_view pattern) {
    std::string out = FormatFixed(pattern, {std::fabs(static_cast<double>(value))});
    out.append(value >= 0 ? positive : negative);
    return out;
}

} // namespace norvanta
