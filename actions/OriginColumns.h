// The origin's columns that `dump --format csv --origin` adds after a record's 14: the handbook
// edition, the station, the period of record, the percentiles of the place's heating and cooling
// values and its climate zone, empty where the origin does not say or the place has none.
#pragma once

#include "data/OriginFile.h"

#include <string>

namespace norvanta {

// ",Edition,Station,Period,HeatingPercentile,CoolingPercentile,ClimateZone", to follow the
// record's header names (without their line break).
std::string OriginCsvHeader();

// The six columns, each after a comma, quoted as RFC 4180 asks where a value holds a comma, a
// quote or a line break; all empty for `origin` nullptr.
void AppendOriginCsvColumns(std::string& out, const TPlaceOrigin* origin);

} // namespace norvanta
