// Every place of an installed +All.wdb with the names of its region and sub-region, searchable by
// name and by distance: what the Select Location dialog's find line looks through. Read once, off
// the window's thread, then only read from.
#pragma once

#include "base/Path.h"
#include "data/NameIndex.h"
#include "data/SpatialIndex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvanta {

struct TCataloguePlace {
    std::string Name; // Windows-1252, as the record holds it
    int32_t RegionNumber;
    int32_t SubRegionNumber;
    float Latitude;
    float Longitude;
    float Altitude;
};

class TPlaceCatalogue {
public:
    TPlaceCatalogue() = default;

    // Reads every record of `databaseFile` and the region and sub-region names of the region
    // index `regionIndexFile` (a missing index gives no names), and builds both indexes. Raises
    // what opening and reading the database raise (EInOutError).
    static TPlaceCatalogue Read(const TPath& databaseFile, const TPath& regionIndexFile);

    const std::vector<TCataloguePlace>& Places() const { return FPlaces; }
    // The name of a place's region and of its sub-region in that region; empty when the index
    // names none.
    std::string RegionName(const TCataloguePlace& place) const;
    std::string SubRegionName(const TCataloguePlace& place) const;

    // Up to `limit` places whose names fit, best first (TNameIndex::Search); the words of a
    // place's sub-region and region count as words of its name, after it.
    std::vector<TNameHit> FindByName(const TNameQuery& query, std::size_t limit) const;
    // Up to `count` places nearest the point, nearest first (TSpatialIndex::Nearest).
    std::vector<TNeighbour> FindNearest(double latitude, double longitude, std::size_t count) const;

private:
    struct TName {
        int32_t Region;
        int32_t SubRegion; // 0 for the region itself
        std::string Name;
        bool operator<(const TName& other) const {
            return Region != other.Region ? Region < other.Region : SubRegion < other.SubRegion;
        }
    };
    std::string FindName(int32_t region, int32_t subRegion) const;

    std::vector<TCataloguePlace> FPlaces;
    std::vector<TName> FNames; // sorted by region, then sub-region
    TNameIndex FNameIndex;
    TSpatialIndex FSpatialIndex;
};

} // namespace norvanta
