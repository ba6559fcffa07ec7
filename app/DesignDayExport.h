// The work of "Export design days": places as EnergyPlus design days (data/DesignDays), their
// record's values completed from their origin (data/OriginFile) where the source carried more:
// the coldest and hottest month, the coincident winds and their directions, the values at other
// percentiles. norvanta-db export and the Select Location dialog share it.
#pragma once

#include "data/DesignDays.h"
#include "data/LocationRecord.h"
#include "data/OriginFile.h"
#include "data/Path.h"

#include <string>
#include <vector>

namespace norvanta {

// The percentiles asked for: heating "99.6" or "99", cooling "0.4", "1" or "2".
struct TDesignPercentiles {
    std::string Heating = "99.6";
    std::string Cooling = "0.4";
};

// Whether the texts are percentiles the export knows.
bool KnownHeatingPercentile(const std::string& text);
bool KnownCoolingPercentile(const std::string& text);

// The writer's place for `record` with its origin (nullptr: none known). The place's own values
// stand for its own percentiles (the origin's heating and cooling percentile; 99.6 and 0.4 when it
// names none); another percentile comes from the origin's column for it. Returns false, with
// `why` (UTF-8) naming the value and the reason, when the origin does not carry it.
bool DesignDayPlaceOf(const TLocationRecord& record, const TPlaceOrigin* origin,
                      const TDesignPercentiles& percentiles, TDesignDayPlace& place,
                      std::string& why);

// Appends the design days of `record`, with its origin from `origins` (by region, sub-region and
// name), to `out`. Returns false and appends nothing when a percentile cannot be had; `refusal`
// (UTF-8) then says "NAME (R,S): why".
bool AppendPlaceDesignDays(std::string& out, const TLocationRecord& record,
                           const TOriginTable& origins, const TDesignPercentiles& percentiles,
                           std::string& refusal);

// The origins of the places of a program folder: its Norvanta.origin, or none when there is no
// such file. A file that exists but cannot be read raises EInOutError naming it; lines that
// cannot be used are passed over (data/OriginFile).
TOriginTable ReadOriginsOf(const TPath& originFile);

// Writes `text` to `path` as a new file renamed into place, so a reader never sees half of it
// and a failure leaves the old file as it was. Raises EInOutError with the reason and the file.
void WriteDesignDayFile(const TPath& path, const std::string& text);

// A file name for the place's design days: its name with the characters a file name cannot
// hold ("/", NUL, control characters) made blanks, and ".ddy" after it.
std::string DesignDayFileName(const std::string& ansiPlaceName);

} // namespace norvanta
