// The places of the program folder's source that the check doubts, one per line however many
// warnings the line draws: what the window's status line counts after a build and what the map
// of the Select Location dialog marks and lists. Needs no window.
#pragma once

#include "data/PlaceWarning.h"

#include <string>
#include <vector>

namespace norvanta {

// The lines of `programFolder`/Norvanta.csv that draw a warning of CheckSource (checked against
// its Regions.idx when there is one), in line order, each with its record and its first warning;
// empty when the source cannot be read. Reads the source once.
std::vector<TPlaceWarning> PlaceWarnings(const std::string& programFolder);

} // namespace norvanta
