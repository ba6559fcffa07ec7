/*
 * Answers, for a list of names, which places they mean and where those came from. The place table
 * and the origins are loaded once, then each name is resolved to positions in the table, either as
 * an exact key or through a search by name. Positions are what the report needs, since both the
 * record and its source line are fetched by them.
 */
#include "actions/OriginReport.h"

#include "actions/PlaceLookup.h"
#include "actions/PlaceOrigins.h"
#include "actions/PlaceTable.h"
#include "base/Ansi.h"
#include "base/NumberText.h"
#include "data/OriginFile.h"
#include "data/OriginText.h"

namespace norvanta {

namespace {

// "R,S,NAME" as one place's key; false for any other text.
bool ExactKey(const std::string& text, TLocationRecord& record) {
    // Only the first two commas separate, so the name may hold more: "4,2,Paris, Orly" gives
    // region 4, sub-region 2 and the name "Paris, Orly". Text whose first two parts are not
    // numbers is searched for as a name instead.
    const size_t a = text.find(',');
    const size_t b = a == std::string::npos ? a : text.find(',', a + 1);
    if (b == std::string::npos)
        return false;
    int32_t region, subRegion;
    if (!TryStrToInt(text.substr(0, a), region) ||
        !TryStrToInt(text.substr(a + 1, b - a - 1), subRegion))
        return false;
    record.RegionNumber = region;
    record.SubRegionNumber = subRegion;
    record.PlaceName = Utf8ToAnsi(text.substr(b + 1));
    return true;
}

} // namespace

std::string OriginReport(const TPath& programFolder, const std::vector<std::string>& names,
                         bool& allFound) {
    const TPath sourcePath = programFolder + "Norvanta.csv";
    const TPlaceTable source = TPlaceTable::Load(sourcePath);
    const TOriginTable origins = ReadOriginsIfAny(OriginFileName(sourcePath));
    // The names are looked for among the places read once, not in the file again for each.
    const TPlaceReader readSource = [&](const std::function<void(const TLocationRecord&)>& each) {
        for (const TPlaceEntry& place : source.Places())
            each(place.Record);
    };
    std::string out;
    allFound = true;
    for (const std::string& name : names) {
        std::vector<int64_t> places;
        TLocationRecord key;
        if (ExactKey(name, key)) {
            // A well-formed key that matches no place is reported as missing; it is not tried
            // again as a name.
            if (const int64_t p = source.Find(key); p >= 0)
                places.push_back(p);
        } else {
            for (const TLocationRecord& r : FindPlacesByName(readSource, Utf8ToAnsi(name), 10))
                if (const int64_t p = source.Find(r); p >= 0)
                    places.push_back(p);
        }
        if (places.empty()) {
            // One miss makes allFound false for the whole call, but the names after it are still
            // reported.
            out += name + ": no such place\n";
            allFound = false;
            continue;
        }
        for (int64_t p : places) {
            const TLocationRecord& r = source.Places()[static_cast<size_t>(p)].Record;
            out += std::to_string(r.RegionNumber) + "," + std::to_string(r.SubRegionNumber) + "," +
                   AnsiToUtf8(r.PlaceName) + "\n";
            out += OriginDetails(origins.Find(r.RegionNumber, r.SubRegionNumber, r.PlaceName),
                                 source.SourceLine(static_cast<size_t>(p)));
        }
    }
    return out;
}

} // namespace norvanta
