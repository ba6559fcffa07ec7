// Reads the yearly design-conditions table (CSV) that the weather converter of the building-
// simulation field ships for the 2009 and 2013 handbooks: seven header rows (title, groups,
// percentiles, sub-columns, codes, units, then the field names) and one station per row. The
// columns are found by their names in the seventh row, so a table with columns added or moved
// still reads.
#pragma once

#include "data/WeatherFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

struct TDesignTable {
    std::string Edition;               // "2009" or "2013", from the title
    std::vector<TWeatherPlace> Places; // Country is the ISO 3166 three-letter code
    // One note per station left out for a missing or damaged value, naming the station and the
    // value: "station 'JAN MAYEN' (WMO 10010): DB004 is 'N/A'" (UTF-8).
    std::vector<std::string> Skipped;
};

// Whether a file's first bytes are those of such a table: its seventh row names the fields.
bool IsDesignTable(std::string_view start);

// Raises EWeatherFileError for a table whose title names no handbook year that is read, or whose
// field names lack a column the import needs (naming it).
TDesignTable ParseDesignTable(std::string_view text);

} // namespace norvanta
