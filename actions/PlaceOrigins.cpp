/*
 * Joins each place of Norvanta.csv to what the origin file records about it. Load keeps the
 * origins together with a keys-only table of the source, and Summary looks a place up in both, so
 * that the recorded origin can be set against the line as it stands now. PlaceEditions works apart
 * from that state: it reads the origin file afresh and matches editions to records by place key.
 */
#include "actions/PlaceOrigins.h"

#include "base/Errors.h"
#include "data/OriginText.h"
#include "data/PlaceSet.h"
#include "platform/SaveFile.h"

#include <unordered_map>

namespace norvanta {

TPlaceOrigins TPlaceOrigins::Load(const TPath& programFolder) {
    TPlaceOrigins result;
    const TPath sourcePath = programFolder + "Norvanta.csv";
    TOriginTable origins = ReadOriginsIfAny(OriginFileName(sourcePath));
    if (origins.Text().empty())
        return result;
    std::string source;
    if (ReadWholeFile(sourcePath, source) != 0)
        return result;
    try {
        result.FSource =
            TPlaceTable::FromSource(std::move(source), "Norvanta.csv", TSourceRead::Keys);
        // Built here, off the window's thread, and never again.
        result.FSource->BuildIndex();
    } catch (const Exception&) {
        return result;
    }
    // Set only after the source is loaded and indexed. Each earlier return leaves the origins
    // empty, so Summary finds no origin and does not reach for an FSource that may not be there.
    result.FOrigins = std::move(origins);
    result.FHasOriginFile = true;
    return result;
}

std::string TPlaceOrigins::Summary(int32_t region, int32_t subRegion,
                                   const std::string& name) const {
    const TPlaceOrigin* origin = FOrigins.Find(region, subRegion, name);
    if (!origin)
        return OriginSummary(nullptr, {});
    // Find compares only the region, sub-region and name, so the numbers of this key do not
    // matter.
    TLocationRecord key;
    key.RegionNumber = region;
    key.SubRegionNumber = subRegion;
    key.PlaceName = name;
    const int64_t place = FSource->Find(key);
    // A place the source no longer holds as it did has no line of its own: edited since.
    return OriginSummary(origin,
                         place < 0 ? std::string_view() : FSource->SourceLine(size_t(place)));
}

TOriginTable ReadOriginsIfAny(const TPath& originFile) {
    std::string bytes;
    if (ReadWholeFile(originFile, bytes) != 0)
        return {};
    return TOriginTable::Parse(std::move(bytes), FileNameOf(originFile));
}

std::vector<std::string> PlaceEditions(const TPath& programFolder,
                                       const std::vector<TLocationRecord>& records) {
    std::vector<std::string> editions(records.size());
    const TOriginTable origins = ReadOriginsIfAny(OriginFileName(programFolder + "Norvanta.csv"));
    std::unordered_map<std::string, std::string> byPlace;
    byPlace.reserve(origins.Size());
    std::string key;
    origins.ForEachField(ofEdition, [&](int32_t region, int32_t subRegion, const std::string& name,
                                        const std::string& value) {
        // A line without an edition does not erase one found earlier for the same place; among
        // several that name one, the last wins.
        if (value.empty())
            return;
        PlaceKey(region, subRegion, name, key);
        byPlace[key] = value;
    });
    // With no editions at all the loop ends at once, leaving every answer empty.
    for (size_t i = 0; i < records.size() && !byPlace.empty(); ++i) {
        const TLocationRecord& r = records[i];
        PlaceKey(r.RegionNumber, r.SubRegionNumber, r.PlaceName, key);
        if (const auto it = byPlace.find(key); it != byPlace.end())
            editions[i] = it->second;
    }
    return editions;
}

} // namespace norvanta
