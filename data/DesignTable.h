// Reads the yearly design-conditions tables (CSV) of the handbooks. Two layouts:
// - the table the weather converter of the building-simulation field ships for the 2009 and 2013
//   handbooks: seven header rows (title, groups, percentiles, sub-columns, codes, units, then the
//   field names) and one station per row, countries as ISO 3166 three-letter codes;
// - the 2021 table of one header row (its field names: "Heating DB 99.6%", ...), countries by
//   their English names, station numbers padded with zeros, coordinates with hemisphere letters
//   ("70.940N", "8.668W"), "N/A" for a value missing; it carries no elevation, time zone, wind,
//   extremes or range.
// The columns are found by their names, so a table with columns added or moved still reads.
#pragma once

#include "data/OriginFile.h"
#include "data/WeatherFile.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

// The design percentiles a place takes: heating "99.6" or "99", cooling "0.4", "1" or "2" (the
// cooling wet bulb is the mean coincident one of the chosen cooling dry bulb).
struct TPercentiles {
    std::string Heating = "99.6";
    std::string Cooling = "0.4";
    bool operator==(const TPercentiles&) const = default;
};

// Whether the texts are percentiles the handbooks carry.
bool IsHeatingPercentile(std::string_view text);
bool IsCoolingPercentile(std::string_view text);

// The origin columns of the heating, cooling dry-bulb and wet-bulb values at `p` (a percentile
// not known reads as 99.6 or 0.4).
std::array<TOriginField, 3> PercentileFields(const TPercentiles& p);

enum class TTableRead {
    // Only stations that carry every value of a place; the others are left out with a note.
    Complete,
    // Every station with a name; a value the table does not carry for it is empty.
    Partial,
};

struct TDesignTable {
    std::string Edition; // "2009", "2013" (from the title) or "2021" (from the layout)
    std::string Title;   // the title row's text; empty for the 2021 layout
    // Country is the ISO 3166 three-letter code or the English name, as the table writes it.
    std::vector<TWeatherPlace> Places;
    // For each place: what the table says of its origin (source, edition, title, station, period,
    // months, coincident winds, values at every percentile it carries); key and line unset.
    std::vector<TPlaceOrigin> Origins;
    // One note per station left out for a missing or damaged value, naming the station and the
    // value: "station 'JAN MAYEN' (WMO 10010): DB004 is 'N/A'; not imported" (UTF-8).
    std::vector<std::string> Skipped;
};

// Whether a file's first bytes are those of such a table: its seventh row (or for the 2021 layout
// its first) names the fields.
bool IsDesignTable(std::string_view start);

// Reads a table, the values of each place at `percentiles`. Raises EWeatherFileError for a table
// whose title names no handbook year that is read, whose field names lack a column the import
// needs (naming it), or, read Complete, a table that carries no such column at all (naming what
// it lacks).
TDesignTable ParseDesignTable(std::string_view text, const TPercentiles& percentiles = {},
                              TTableRead read = TTableRead::Complete);

} // namespace norvanta
