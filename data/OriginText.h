// A place's origin as text to show: the lines `norvanta-db origin` prints and the one line the
// Select Location dialog shows under the figures.
#pragma once

#include "data/OriginFile.h"

#include <string>
#include <string_view>

namespace norvanta {

// "table design-2021.csv, edition 2021, station 028670": what the source was (UTF-8).
std::string OriginSourceText(const TPlaceOrigin& origin);

// "as imported" or "edited by hand since", for a place whose line is now `current`.
std::string OriginStateText(const TPlaceOrigin& origin, std::string_view current);

// One line: "From table design-2021.csv, edition 2021, station 028670, 99.6 %/0.4 %,
// 2027-01-04; as imported". "No known origin" for no origin (nullptr).
std::string OriginSummary(const TPlaceOrigin* origin, std::string_view current);

// The lines `origin` prints for a place, each ended by a line break: "  source: ...",
// "  edition: ...", "  station: ...", "  period: ...", "  percentiles: ...", "  climate zone: ...",
// "  other values: ...", "  date: ...", then the state; a field the origin lacks is left out.
// "  no known origin\n" for no origin.
std::string OriginDetails(const TPlaceOrigin* origin, std::string_view current);

} // namespace norvanta
