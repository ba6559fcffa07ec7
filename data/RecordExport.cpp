#include "data/RecordExport.h"

#include "base/Ansi.h"
#include "base/NumberText.h"

#include <cmath>

namespace norvanta {

namespace {

constexpr const char* kFieldNames[] = {
    "RegionNumber", "SubRegionNumber", "PlaceName",      "Latitude",       "Longitude",
    "TimeZone",     "Altitude",        "CoolingDryBulb", "CoolingWetBulb", "HeatingTemperature",
    "WindSpeed",    "MaxDryBulb",      "MinDryBulb",     "DryBulbRange"};

// The eleven numbers in record order, with the index of their name in kFieldNames.
struct TNumber {
    int Name;
    float Value;
};

void Numbers(const TLocationRecord& r, TNumber (&out)[11]) {
    const float values[] = {r.Latitude,       r.Longitude,      r.TimeZone,           r.Altitude,
                            r.CoolingDryBulb, r.CoolingWetBulb, r.HeatingTemperature, r.WindSpeed,
                            r.MaxDryBulb,     r.MinDryBulb,     r.DryBulbRange};
    for (int i = 0; i < 11; ++i)
        out[i] = {3 + i, values[i]};
}

void AppendJsonNumber(std::string& out, float value) {
    // FloatToShortText gives "-0" and exponents such as "1e-45", which are JSON numbers as well.
    if (std::isfinite(value))
        out += FloatToShortText(value);
    else
        out += "null";
}

void AppendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            AppendHexDigits(out, c, 2);
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

} // namespace

std::string CsvHeader() {
    std::string header;
    for (const char* name : kFieldNames) {
        if (!header.empty())
            header += ',';
        header += name;
    }
    return header + "\r\n";
}

void AppendCsvRow(std::string& out, const TLocationRecord& r) {
    out += std::to_string(r.RegionNumber);
    out += ',';
    out += std::to_string(r.SubRegionNumber);
    out += ',';
    std::string name = AnsiToUtf8(r.PlaceName);
    // A spreadsheet takes a cell that begins like a formula for one: such a name is written as
    // text by a leading apostrophe.
    if (!name.empty() && std::string_view("=+-@\t\r").find(name.front()) != std::string_view::npos)
        name.insert(0, 1, '\'');
    if (name.find_first_of(",\"\r\n") != std::string::npos) {
        out += '"';
        for (char c : name) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    } else {
        out += name;
    }
    TNumber numbers[11];
    Numbers(r, numbers);
    for (const TNumber& n : numbers) {
        out += ',';
        if (std::isfinite(n.Value))
            out += FloatToShortText(n.Value);
    }
    out += "\r\n";
}

std::string GeoJsonBegin() {
    return "{\"type\":\"FeatureCollection\",\"features\":[\n";
}

std::string GeoJsonSeparator() {
    return ",\n";
}

std::string GeoJsonEnd() {
    return "\n]}\n";
}

void AppendGeoJsonFeature(std::string& out, const TLocationRecord& r) {
    out += "{\"type\":\"Feature\",\"geometry\":";
    if (std::isfinite(r.Latitude) && std::isfinite(r.Longitude) && std::fabs(r.Latitude) <= 90 &&
        std::fabs(r.Longitude) <= 180) {
        out += "{\"type\":\"Point\",\"coordinates\":[";
        AppendJsonNumber(out, r.Longitude);
        out += ',';
        AppendJsonNumber(out, r.Latitude);
        out += "]}";
    } else {
        out += "null";
    }
    out += ",\"properties\":{\"RegionNumber\":";
    out += std::to_string(r.RegionNumber);
    out += ",\"SubRegionNumber\":";
    out += std::to_string(r.SubRegionNumber);
    out += ",\"PlaceName\":";
    AppendJsonString(out, AnsiToUtf8(r.PlaceName));
    TNumber numbers[11];
    Numbers(r, numbers);
    for (const TNumber& n : numbers) {
        out += ",\"";
        out += kFieldNames[n.Name];
        out += "\":";
        AppendJsonNumber(out, n.Value);
    }
    out += "}}";
}

} // namespace norvanta
