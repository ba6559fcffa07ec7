#include "data/SourceLine.h"

#include "base/Ansi.h"
#include "base/Errors.h"
#include "base/NumberText.h"

#include <cmath>

namespace norvanta {

void SplitFields(std::string_view line, char delimiter, TStrings& list) {
    // The build calls this a million times: one pass over the bytes, and the list's strings are
    // reused rather than rebuilt. The end of the line is trimmed once; trimming the rest again
    // after each delimiter could only remove more at its front.
    std::string_view trimmed = TrimControl(line);
    const char* p = trimmed.data();
    const char* const end = p + trimmed.size();
    size_t count = 0;
    auto append = [&](const char* from, const char* to) {
        if (count < list.size()) {
            // clear + append copies straight into the kept storage; assign takes a slower path.
            list[count].clear();
            list[count].append(from, static_cast<size_t>(to - from));
        } else
            list.emplace_back(from, static_cast<size_t>(to - from));
        ++count;
    };
    while (p < end) {
        const char* q = p;
        while (q < end && *q != delimiter)
            ++q;
        if (q == end) {
            append(p, end);
            break;
        }
        append(p, q);
        p = q + 1;
        while (p < end && static_cast<unsigned char>(*p) <= 32)
            ++p;
    }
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
