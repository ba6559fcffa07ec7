// Files a place of a weather file or table under a region and sub-region of the region index:
// the ones given, else those named by the file's country and state; with --add-regions, the ones
// the index lacks are added (a region per country, named in English from its ISO code; a
// sub-region per state or province; a place without a state goes in sub-region 0, none). Import
// and update file their places so.
#pragma once

#include "data/WeatherFile.h"
#include "suite/QvIniFiles.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

// An entry of the region index: a region of [+All], or a sub-region of a region's section.
struct TEntry {
    std::string Name; // program text
    int32_t Number = 0;
};

// An entry that --add-regions adds to the region index.
struct TIndexEntry {
    std::string Section, Name;
    int32_t Number;
};

// The region index `index` with the entries `added`, written through the INI writer's rules:
// every other byte kept.
std::string IndexWithEntries(std::string index, const std::vector<TIndexEntry>& added);

// Whether a program text holds a letter of Windows-1252.
bool HasLetter(std::string_view ansi);

class TRegionFiling {
public:
    // `region` and `subRegion`: given by name (case ignored) or number, or empty for the file's
    // country and state. Raises EWeatherImportError for a given region that the index lacks,
    // listing its regions.
    TRegionFiling(const std::string& region, const std::string& subRegion, bool addRegions,
                  TCustomIniFile& index);

    // The entries to add to the index, in the order they were made.
    const std::vector<TIndexEntry>& Added() const { return FAdded; }

    // The place's region; false with `why` (UTF-8) when it has none.
    bool Region(const TWeatherPlace& place, TEntry& region, std::string& why);
    // The place's sub-region in `region`; false with `why` when it has none.
    bool SubRegion(const TWeatherPlace& place, const TEntry& region, TEntry& subRegion,
                   std::string& why);

private:
    std::vector<TEntry>& SubRegionsOf(const TEntry& region);

    std::string FSubRegion;
    bool FAddRegions;
    TCustomIniFile& FIndex;
    std::vector<TEntry> FRegions;
    std::optional<TEntry> FGivenRegion;
    std::map<int32_t, std::vector<TEntry>> FSubRegionsOf;
    std::vector<TIndexEntry> FAdded;
};

} // namespace norvanta
