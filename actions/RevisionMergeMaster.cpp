#include "actions/RevisionMergeMaster.h"

#include "actions/PlaceTable.h"
#include "base/Errors.h"
#include "data/PlaceSet.h"
#include "data/SourceLine.h"

#include <algorithm>

namespace norvanta {

namespace {

uint64_t SubRegionKey(int32_t region, int32_t subRegion) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(region)) << 32) |
           static_cast<uint32_t>(subRegion);
}

} // namespace

TMergeMaster::TMergeMaster(std::string text, std::string fileName)
    : FFileName(std::move(fileName)), FText(std::move(text)) {}

void TMergeMaster::FindPlaces(const std::vector<const TLocationRecord*>& records) {
    // By key and by sub-region: the place found (Line 0 until then).
    std::unordered_map<std::string, TPlace> first;
    std::unordered_map<uint64_t, TPlace> last;
    for (const TLocationRecord* r : records) {
        first.emplace(PlaceKeyOf(*r), TPlace{});
        last.emplace(SubRegionKey(r->RegionNumber, r->SubRegionNumber), TPlace{});
    }
    std::string key;
    const std::string_view all = FText;
    ForEachLine(all, [&](size_t begin, size_t end, int64_t number) {
        int32_t region = 0, subRegion = 0;
        std::string_view name;
        if (!TryLineToKey(all.substr(begin, end - begin), region, subRegion, name))
            return;
        // Every key looked for is of a sub-region looked for: the other lines end here.
        const auto sub = last.find(SubRegionKey(region, subRegion));
        if (sub == last.end())
            return;
        sub->second = {number, begin, end};
        PlaceKey(region, subRegion, name, key);
        const auto at = first.find(key);
        if (at != first.end() && at->second.Line == 0)
            at->second = {number, begin, end};
    });
    // The places found, each once, in file order; the two tables give their indexes.
    FPlaces.clear();
    for (const auto& [_, place] : first)
        if (place.Line != 0)
            FPlaces.push_back(place);
    for (const auto& [_, place] : last)
        if (place.Line != 0)
            FPlaces.push_back(place);
    const auto byBegin = [](const TPlace& a, const TPlace& b) { return a.Begin < b.Begin; };
    std::sort(FPlaces.begin(), FPlaces.end(), byBegin);
    FPlaces.erase(std::unique(FPlaces.begin(), FPlaces.end(),
                              [](const TPlace& a, const TPlace& b) { return a.Begin == b.Begin; }),
                  FPlaces.end());
    const auto indexOf = [&](const TPlace& place) -> int64_t {
        if (place.Line == 0)
            return -1;
        return std::lower_bound(FPlaces.begin(), FPlaces.end(), place, byBegin) - FPlaces.begin();
    };
    FFirstOfKey.clear();
    FLastOfSubRegion.clear();
    for (const auto& [k, place] : first)
        FFirstOfKey.emplace(k, indexOf(place));
    for (const auto& [k, place] : last)
        FLastOfSubRegion.emplace(k, indexOf(place));
}

int64_t TMergeMaster::Find(const TLocationRecord& record) const {
    const auto it = FFirstOfKey.find(PlaceKeyOf(record));
    return it == FFirstOfKey.end() ? -1 : it->second;
}

int64_t TMergeMaster::LastOfSubRegion(const TLocationRecord& record) const {
    const auto it =
        FLastOfSubRegion.find(SubRegionKey(record.RegionNumber, record.SubRegionNumber));
    return it == FLastOfSubRegion.end() ? -1 : it->second;
}

TLocationRecord TMergeMaster::WholeRecord(size_t place) const {
    const TPlace& p = FPlaces[place];
    TLocationRecord record;
    try {
        TStrings fields;
        SplitFields(std::string_view(FText).substr(p.Begin, p.End - p.Begin), ',', fields);
        FieldsToRecord(fields, record);
    } catch (Exception& e) {
        e.SetContext(FFileName + ", line " + std::to_string(p.Line));
        throw;
    }
    return record;
}

std::string TMergeMaster::SourceLine(size_t place) const {
    const TPlace& p = FPlaces[place];
    return FText.substr(p.Begin, p.End - p.Begin);
}

} // namespace norvanta
