// The origins of the places of a program folder's Norvanta.csv, read once and then looked up one
// place at a time: what the Select Location dialog shows under the figures of the place shown.
#pragma once

#include "actions/PlaceTable.h"
#include "base/Path.h"
#include "data/OriginFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

class TPlaceOrigins {
public:
    // Reads Norvanta.origin beside `programFolder`'s Norvanta.csv, and Norvanta.csv only when
    // there is an origin file. Never raises: a missing, empty or unreadable origin file, or an
    // unreadable Norvanta.csv (the lines the origins are checked against), means none
    // (HasOriginFile false).
    static TPlaceOrigins Load(const TPath& programFolder);

    // Whether the folder has an origin file that is not empty and a Norvanta.csv beside it (an
    // origin file whose first line names no key columns included: no place has a known origin).
    bool HasOriginFile() const { return FHasOriginFile; }

    // The origin of the place as one line (OriginSummary): "From table x.csv, edition 2021,
    // station 028670, 99.6 %/0.4 %, zone 6A, 2027-01-04; as imported", "...; edited by hand
    // since" when its line in Norvanta.csv differs from the one recorded, "No known origin" for
    // a place without one. UTF-8. `name` is Windows-1252, as a record holds it.
    std::string Summary(int32_t region, int32_t subRegion, const std::string& name) const;

private:
    bool FHasOriginFile = false;
    TOriginTable FOrigins;
    std::optional<TPlaceTable> FSource;
};

// The origins in `originFile` (Norvanta.origin); none when it is missing, empty or cannot be read.
TOriginTable ReadOriginsIfAny(const TPath& originFile);

// The edition each record's origin names, in the order of `records`: empty for a record of no
// known origin or whose origin names none. Reads only the edition of each line of `programFolder`'s
// Norvanta.origin; all empty when there is no such file or it cannot be read.
std::vector<std::string> PlaceEditions(const TPath& programFolder,
                                       const std::vector<TLocationRecord>& records);

} // namespace norvanta
