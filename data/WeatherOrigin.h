// What a weather file (.epw, .ddy, .stat) says of where its place came from, for the origin file,
// and the place's values at other design percentiles than the ones its file is read at.
#pragma once

#include "data/DesignTable.h"
#include "data/OriginFile.h"
#include "data/WeatherFile.h"

#include <string>
#include <string_view>

namespace norvanta {

// The origin of `place`, read from `text` by ParseWeatherFile: source kind, edition (the layout
// read), the station number (an .epw's LOCATION field 5, a .stat file's "WMO Station"), and for an
// .epw the DESIGN CONDITIONS title, coldest and hottest month, the coincident winds and the
// heating and cooling values at every percentile; the percentiles are 99.6 and 0.4, the values a
// place takes from such a file. File, key, date and line are left to the caller. Never fails:
// what cannot be read stays empty.
TPlaceOrigin WeatherFileOrigin(TWeatherFileKind kind, std::string_view text,
                               const TWeatherPlace& place);

// Puts into `place` the heating, cooling dry-bulb and wet-bulb values of its origin at
// `percentiles`, and records them in the origin; false, with `why` naming what is missing
// ("the file carries no 99 % heating value"), when the origin lacks them.
bool TakePercentiles(TWeatherPlace& place, TPlaceOrigin& origin, const TPercentiles& percentiles,
                     std::string& why);

// A station number as the sources are compared by it: blanks and leading zeros removed, so that
// the 2021 table's "028670" is the 2013 table's "28670".
std::string StationKey(std::string_view station);

// A place's name set apart by its station number: "PUDASJARVI 28670", the name cut (and its
// blanks at the end removed) so that the whole stays within the 30 characters of a name.
std::string NameWithStation(const std::string& name, const std::string& station);

} // namespace norvanta
