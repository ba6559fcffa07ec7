// The work of norvanta-db's find and nearest: the places of a database or source file that best
// fit a typed name, or that lie nearest a point, each printable as its source line.
#pragma once

#include "base/Path.h"
#include "data/LocationRecord.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

// Calls `each` with every place of `file`: a location database when its name ends in ".wdb"
// (any case), else a source file in the Norvanta.csv format, blank lines skipped. Raises what
// opening and reading raise (EInOutError), and for a source line that does not convert what
// FieldsToRecord raises, with the file and line as its context.
void ReadPlaces(const TPath& file, const std::function<void(const TLocationRecord&)>& each);

// Up to `count` places of `file` whose names fit `ansiQuery` (TNameQuery), best first
// (RankedBefore, the position being the record's).
std::vector<TLocationRecord> FindPlacesByName(const TPath& file, std::string_view ansiQuery,
                                              std::size_t count);
// The same among the places that `read` gives `each`, in their order: for places already read.
using TPlaceReader = std::function<void(const std::function<void(const TLocationRecord&)>& each)>;
std::vector<TLocationRecord> FindPlacesByName(const TPlaceReader& read, std::string_view ansiQuery,
                                              std::size_t count);

struct TNearPlace {
    double Km;
    TLocationRecord Record;
};

// Up to `count` places of `file` nearest the point (degrees), nearest first by GreatCircleKm,
// ties to the earlier record; places whose coordinates are not numbers are left out.
std::vector<TNearPlace> FindNearestPlaces(const TPath& file, double latitude, double longitude,
                                          std::size_t count);

// The record as a source line, CR LF at its end: the region and sub-region numbers, the name as
// it is, and each value in the shortest text that reads back to it. Building it again gives the
// same record.
std::string PlaceSourceLine(const TLocationRecord& record);

} // namespace norvanta
