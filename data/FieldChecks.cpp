#include "data/FieldChecks.h"

#include "base/Ansi.h"
#include "base/NumberText.h"

#include <charconv>
#include <cmath>

namespace norvanta {

namespace {

struct TRange {
    double Low, High, Step; // Step 0: any value
};

constexpr TRange kRanges[] = {
    {-90, 90, 0}, {-180, 180, 0}, {-14, 14, 0.25}, {-500, 9000, 0}, {-90, 70, 0}, {-90, 70, 0},
    {-90, 70, 0}, {0, 75, 0},     {-90, 70, 0},    {-90, 70, 0},    {0, 70, 0},
};

std::string Number(double value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

} // namespace

std::string ValueRangeFault(int field, double value) {
    if (field < 0 || field >= static_cast<int>(std::size(kRanges)))
        return {};
    const TRange& r = kRanges[field];
    if (!(value >= r.Low && value <= r.High))
        return "lies outside " + Number(r.Low) + " to " + Number(r.High);
    if (r.Step > 0 && value / r.Step != std::nearbyint(value / r.Step))
        return "is not a multiple of " + Number(r.Step);
    return {};
}

int ControlCharacterIn(std::string_view ansi) {
    for (char ch : ansi) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127 || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)
            return c;
    }
    return -1;
}

std::string ControlCharacterFault(std::string_view ansi) {
    const int c = ControlCharacterIn(ansi);
    if (c < 0)
        return {};
    std::string text = " holds the control character 0x";
    AppendHexDigits(text, static_cast<uint32_t>(c), 2);
    return text;
}

std::string RecordFault(const TLocationRecord& r) {
    if (std::string fault = ControlCharacterFault(r.PlaceName); !fault.empty())
        return "the place name '" + AnsiToUtf8(r.PlaceName) + "'" + fault;
    static constexpr const char* names[] = {
        "latitude",         "longitude",        "time zone",           "altitude",
        "cooling dry bulb", "cooling wet bulb", "heating temperature", "wind speed",
        "maximum dry bulb", "minimum dry bulb", "dry-bulb range"};
    const float values[] = {r.Latitude,       r.Longitude,      r.TimeZone,           r.Altitude,
                            r.CoolingDryBulb, r.CoolingWetBulb, r.HeatingTemperature, r.WindSpeed,
                            r.MaxDryBulb,     r.MinDryBulb,     r.DryBulbRange};
    for (int i = 0; i < 11; ++i)
        if (std::string fault = ValueRangeFault(i, values[i]); !fault.empty())
            return std::string("the ") + names[i] + " " + FloatToShortText(values[i]) + " " + fault;
    return {};
}

} // namespace norvanta
