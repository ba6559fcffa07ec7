/*
 * Scans the master's text for the places a set of records asks about, then answers lookups from
 * two tables. FindPlaces has to run first: it fills FPlaces with byte ranges in file order, and
 * both tables hold indexes into it, or -1 where nothing was found. WholeRecord and SourceLine take
 * such an index and cut the line out of FText again. No method here changes FText after
 * construction, which keeps those ranges valid.
 */
#include "actions/RevisionMergeMaster.h"

#include "actions/PlaceTable.h"
#include "base/Parallel.h"
#include "data/PlaceSet.h"

#include <algorithm>

namespace norvanta {

namespace {

// The unsigned casts keep a negative sub-region from sign-extending over the region's half; region
// 2, sub-region 5 gives 0x200000005.
uint64_t SubRegionKey(int32_t region, int32_t subRegion) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(region)) << 32) |
           static_cast<uint32_t>(subRegion);
}

} // namespace

TMergeMaster::TMergeMaster(std::string text, std::string fileName)
    : FFileName(std::move(fileName)), FText(std::move(text)) {}

void TMergeMaster::FindPlaces(const std::vector<const TLocationRecord*>& records) {
    // The keys and sub-regions asked for, numbered.
    std::unordered_map<std::string, size_t> keys;
    std::unordered_map<uint64_t, size_t> subRegions;
    for (const TLocationRecord* r : records) {
        // A key already present keeps its number, so the numbers run from 0 without gaps, as the
        // indexes of First and Last need.
        keys.emplace(PlaceKeyOf(*r), keys.size());
        subRegions.emplace(SubRegionKey(r->RegionNumber, r->SubRegionNumber), subRegions.size());
    }
    // The text up to a Ctrl-Z in parts that end after a line feed, read on the cores at once:
    // each part finds its own first place of each key and last of each sub-region, with its line
    // numbers counted from its start (Line 0: none found).
    const std::string_view all =
        std::string_view(FText).substr(0, std::min(FText.find('\x1A'), FText.size()));
    const unsigned parts = all.size() >= (size_t(4) << 20) ? std::min(UsableCores(), 8u) : 1;
    std::vector<size_t> bounds{0};
    for (unsigned part = 1; part < parts; ++part) {
        // Searching from the previous bound at the earliest keeps the bounds in order when one
        // long line spans several cuts; the parts after it may then be empty. With 8 MiB in 2
        // parts, the search starts at byte 4194304.
        const size_t lf = all.find('\n', std::max(bounds.back(), all.size() * part / parts));
        bounds.push_back(lf == std::string_view::npos ? all.size() : lf + 1);
    }
    bounds.push_back(all.size());
    struct TPart {
        std::vector<TPlace> First, Last;
        int64_t Lines = 0;
    };
    std::vector<TPart> found(parts);
    // No lock is needed: each part writes only its own element of `found`, and the shared maps are
    // only looked up.
    InNumberedParts(parts, parts, [&](unsigned part, size_t, size_t) {
        TPart& mine = found[part];
        mine.First.resize(keys.size());
        mine.Last.resize(subRegions.size());
        const size_t base = bounds[part];
        const std::string_view text = all.substr(base, bounds[part + 1] - base);
        std::string key;
        ForEachLine(text, [&](size_t begin, size_t end, int64_t number) {
            // Set before the early returns, so that lines giving no place still count towards the
            // line numbers of later parts.
            mine.Lines = number;
            int32_t region = 0, subRegion = 0;
            std::string_view name;
            if (!TryLineToKey(text.substr(begin, end - begin), region, subRegion, name))
                return;
            // Every key looked for is of a sub-region looked for: the other lines end here.
            const auto sub = subRegions.find(SubRegionKey(region, subRegion));
            if (sub == subRegions.end())
                return;
            const TPlace place{number, base + begin, base + end};
            // Overwritten by each later place, which leaves the last one; First is written only
            // while its Line is 0.
            mine.Last[sub->second] = place;
            PlaceKey(region, subRegion, name, key);
            const auto at = keys.find(key);
            if (at != keys.end() && mine.First[at->second].Line == 0)
                mine.First[at->second] = place;
        });
    });
    // The whole text's first and last: the earliest part's first, the latest part's last.
    std::vector<TPlace> first(keys.size()), last(subRegions.size());
    int64_t linesBefore = 0;
    for (TPart& part : found) {
        for (size_t k = 0; k < first.size(); ++k)
            if (first[k].Line == 0 && part.First[k].Line != 0) {
                first[k] = part.First[k];
                first[k].Line += linesBefore;
            }
        for (size_t k = 0; k < last.size(); ++k)
            if (part.Last[k].Line != 0) {
                last[k] = part.Last[k];
                last[k].Line += linesBefore;
            }
        linesBefore += part.Lines;
    }

    // The places found, each once, in file order; the two tables give their indexes.
    FPlaces.clear();
    for (const std::vector<TPlace>* places : {&first, &last})
        for (const TPlace& place : *places)
            if (place.Line != 0)
                FPlaces.push_back(place);
    const auto byBegin = [](const TPlace& a, const TPlace& b) { return a.Begin < b.Begin; };
    std::sort(FPlaces.begin(), FPlaces.end(), byBegin);
    // One line can be both the first of its key and the last of its sub-region; Begin identifies
    // it, so one entry stays.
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
    for (const auto& [k, id] : keys)
        FFirstOfKey.emplace(k, indexOf(first[id]));
    for (const auto& [k, id] : subRegions)
        FLastOfSubRegion.emplace(k, indexOf(last[id]));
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

// `place` must be an index into Places(), so the caller has to handle a -1 from Find first.
TLocationRecord TMergeMaster::WholeRecord(size_t place) const {
    const TPlace& p = FPlaces[place];
    return LineToRecord(std::string_view(FText).substr(p.Begin, p.End - p.Begin), FFileName,
                        p.Line);
}

std::string TMergeMaster::SourceLine(size_t place) const {
    const TPlace& p = FPlaces[place];
    return FText.substr(p.Begin, p.End - p.Begin);
}

} // namespace norvanta
