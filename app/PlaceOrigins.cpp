#include "app/PlaceOrigins.h"

#include "data/Errors.h"
#include "data/OriginText.h"
#include "platform/SaveFile.h"

namespace norvanta {

TPlaceOrigins TPlaceOrigins::Load(const TPath& programFolder) {
    TPlaceOrigins result;
    const TPath sourcePath = programFolder + "Norvanta.csv";
    const TPath originPath = OriginFileName(sourcePath);
    std::string bytes;
    if (ReadWholeFile(originPath, bytes) != 0 || bytes.empty())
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
    result.FOrigins = TOriginTable::Parse(std::move(bytes), FileNameOf(originPath));
    result.FHasOriginFile = true;
    return result;
}

std::string TPlaceOrigins::Summary(int32_t region, int32_t subRegion,
                                   const std::string& name) const {
    const TPlaceOrigin* origin = FOrigins.Find(region, subRegion, name);
    if (!origin)
        return OriginSummary(nullptr, {});
    TLocationRecord key;
    key.RegionNumber = region;
    key.SubRegionNumber = subRegion;
    key.PlaceName = name;
    const int64_t place = FSource->Find(key);
    // A place the source no longer holds as it did has no line of its own: edited since.
    return OriginSummary(origin,
                         place < 0 ? std::string_view() : FSource->SourceLine(size_t(place)));
}

} // namespace norvanta
