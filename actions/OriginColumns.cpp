/*
 * Writes selected origin fields as extra CSV columns, with one table driving both the header and
 * the rows so that their order cannot drift apart.
 */
#include "actions/OriginColumns.h"

namespace norvanta {

namespace {

constexpr std::pair<const char*, TOriginField> kColumns[] = {
    {"Edition", ofEdition},
    {"Station", ofStation},
    {"Period", ofPeriod},
    {"HeatingPercentile", ofHeatingPercentile},
    {"CoolingPercentile", ofCoolingPercentile},
    {"ClimateZone", ofClimateZone},
};

} // namespace

std::string OriginCsvHeader() {
    std::string header;
    for (const auto& [name, field] : kColumns)
        header += std::string(",") + name;
    return header;
}

void AppendOriginCsvColumns(std::string& out, const TPlaceOrigin* origin) {
    for (const auto& [name, field] : kColumns) {
        // The comma is written even without an origin, so each row keeps the header's number of
        // columns.
        out += ',';
        if (origin == nullptr)
            continue;
        const std::string& value = (*origin)[field];
        if (value.find_first_of(",\"\r\n") == std::string::npos) {
            out += value;
            continue;
        }
        out += '"';
        for (char c : value) {
            // A quote inside a quoted value is doubled: a"b is written as "a""b".
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
}

} // namespace norvanta
