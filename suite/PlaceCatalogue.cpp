#include "suite/PlaceCatalogue.h"

#include "data/LocationFile.h"
#include "suite/RegionIndex.h"

#include <algorithm>

namespace norvanta {

TPlaceCatalogue TPlaceCatalogue::Read(const TPath& databaseFile, const TPath& regionIndexFile) {
    TPlaceCatalogue catalogue;
    {
        TLocationFile database = TLocationFile::Open(databaseFile);
        catalogue.FPlaces.reserve(static_cast<std::size_t>(database.Count()));
        database.Seek(0);
        TLocationRecord r;
        while (database.ReadNext(r))
            catalogue.FPlaces.push_back({r.PlaceName, r.RegionNumber, r.SubRegionNumber, r.Latitude,
                                         r.Longitude, r.Altitude});
    }
    TMemIniFile index(regionIndexFile);
    for (const std::string& region : ReadRegionEntries(index, AllRegionsSection)) {
        const int32_t number = ReadEntryNumber(index, AllRegionsSection, region);
        catalogue.FNames.push_back({number, 0, region});
        for (const std::string& subRegion : ReadRegionEntries(index, region)) {
            const int32_t subNumber = ReadEntryNumber(index, region, subRegion);
            if (subNumber != 0)
                catalogue.FNames.push_back({number, subNumber, subRegion});
        }
    }
    // The first name given a number wins, as the dialog's own lookups find it.
    std::stable_sort(catalogue.FNames.begin(), catalogue.FNames.end());

    // A place is found by the words of its name and of its sub-region and region, as the find
    // line shows them ("zealand kobenhavn"); its own name comes first, so that a word of the name
    // ranks before the same word of an area.
    std::vector<std::string> names;
    std::vector<std::pair<double, double>> points;
    names.reserve(catalogue.FPlaces.size());
    points.reserve(catalogue.FPlaces.size());
    for (const TCataloguePlace& place : catalogue.FPlaces) {
        std::string& words = names.emplace_back(place.Name);
        for (const std::string& area :
             {catalogue.SubRegionName(place), catalogue.RegionName(place)})
            if (!area.empty())
                words.append(" ").append(area);
        points.emplace_back(place.Latitude, place.Longitude);
    }
    catalogue.FNameIndex = TNameIndex(names);
    catalogue.FSpatialIndex = TSpatialIndex(points);
    return catalogue;
}

std::string TPlaceCatalogue::FindName(int32_t region, int32_t subRegion) const {
    const TName key{region, subRegion, {}};
    auto it = std::lower_bound(FNames.begin(), FNames.end(), key);
    return it != FNames.end() && !(key < *it) ? it->Name : std::string();
}

std::string TPlaceCatalogue::RegionName(const TCataloguePlace& place) const {
    return FindName(place.RegionNumber, 0);
}

std::string TPlaceCatalogue::SubRegionName(const TCataloguePlace& place) const {
    return place.SubRegionNumber == 0 ? std::string()
                                      : FindName(place.RegionNumber, place.SubRegionNumber);
}

std::vector<TNameHit> TPlaceCatalogue::FindByName(const TNameQuery& query,
                                                  std::size_t limit) const {
    return FNameIndex.Search(query, limit);
}

std::vector<TNeighbour> TPlaceCatalogue::FindNearest(double latitude, double longitude,
                                                     std::size_t count) const {
    return FSpatialIndex.Nearest(latitude, longitude, count);
}

} // namespace norvanta
