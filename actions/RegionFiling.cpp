#include "actions/RegionFiling.h"

#include "actions/WeatherImport.h"
#include "base/Ansi.h"
#include "base/NumberText.h"
#include "base/Strings.h"
#include "data/CountryNames.h"
#include "data/WeatherText.h"
#include "suite/RegionIndex.h"

#include <algorithm>

namespace norvanta {

namespace {

std::vector<TEntry> Entries(TCustomIniFile& index, const std::string& section) {
    std::vector<TEntry> entries;
    for (const std::string& name : ReadRegionEntries(index, section))
        entries.push_back({name, ReadEntryNumber(index, section, name)});
    return entries;
}

// The first entry in file order whose name is `given` (case ignored), else the first whose number
// it is: a name that reads as a number still names its own entry.
const TEntry* Find(const std::vector<TEntry>& entries, std::string_view given) {
    for (const TEntry& e : entries)
        if (AnsiSameText(e.Name, given))
            return &e;
    int32_t number;
    if (TryStrToInt(given, number))
        for (const TEntry& e : entries)
            if (e.Number == number)
                return &e;
    return nullptr;
}

std::string Choices(const std::vector<TEntry>& entries) {
    if (entries.empty())
        return "none";
    std::string list;
    for (const TEntry& e : entries)
        list +=
            (list.empty() ? "" : ", ") + AnsiToUtf8(e.Name) + " (" + std::to_string(e.Number) + ")";
    return list;
}

// Messages are UTF-8: program text is converted.
std::string QuotedAnsi(std::string_view text) {
    return "'" + AnsiToUtf8(text) + "'";
}

// One more than the highest number among the entries (1 for none).
int32_t NextNumber(const std::vector<TEntry>& entries) {
    int32_t highest = 0;
    for (const TEntry& e : entries)
        highest = std::max(highest, e.Number);
    return highest + 1;
}

} // namespace

std::string IndexWithEntries(std::string index, const std::vector<TIndexEntry>& added) {
    for (const TIndexEntry& e : added)
        index = SetIniValue(index, e.Section, e.Name, std::to_string(e.Number));
    return index;
}

// Whether a program text holds a letter of Windows-1252.
bool HasLetter(std::string_view ansi) {
    return std::any_of(ansi.begin(), ansi.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               (c >= 0xC0 && c != 0xD7 && c != 0xF7) || c == 0x83 || c == 0x8A || c == 0x8C ||
               c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
    });
}

TRegionFiling::TRegionFiling(const std::string& region, const std::string& subRegion,
                             bool addRegions, TCustomIniFile& index)
    : FSubRegion(subRegion), FAddRegions(addRegions), FIndex(index),
      FRegions(Entries(index, AllRegionsSection)) {
    if (region.empty())
        return;
    const TEntry* found = Find(FRegions, region);
    if (!found)
        throw EWeatherImportError("region " + QuotedAnsi(region) +
                                  " is not in Regions.idx; the regions are: " + Choices(FRegions));
    FGivenRegion = *found;
}

// The place's region; false with `why` when it has none.
bool TRegionFiling::Region(const TWeatherPlace& place, TEntry& region, std::string& why) {
    if (FGivenRegion) {
        region = *FGivenRegion;
        return true;
    }
    const std::string country = WeatherTextToAnsi(place.Country).Ansi;
    const std::string english = WeatherTextToAnsi(CountryNameOfCode(country)).Ansi;
    const TEntry* found = Find(FRegions, country);
    if (!found && !english.empty())
        found = Find(FRegions, english);
    if (!found && FAddRegions && !country.empty()) {
        const std::string newName = SafeRegionName(english.empty() ? country : english);
        if (!(found = Find(FRegions, newName)) && HasLetter(newName)) {
            FRegions.push_back({newName, NextNumber(FRegions)});
            FAdded.push_back({AllRegionsSection, newName, FRegions.back().Number});
            // Its section lists all its places, as every region's does.
            FAdded.push_back({newName, AllRegionsSection, 0});
            found = &FRegions.back();
        }
    }
    if (!found) {
        why = (country.empty() ? std::string("the file names no country")
                               : "no region of Regions.idx is named " + QuotedAnsi(country) +
                                     (english.empty() ? "" : " or " + QuotedAnsi(english)) +
                                     " (the file's country)") +
              "; name one of them as the region, or add the missing ones with "
              "--add-regions: " +
              Choices(FRegions);
        return false;
    }
    region = *found;
    return true;
}

// The place's sub-region in `region`; false with `why` when it has none.
bool TRegionFiling::SubRegion(const TWeatherPlace& place, const TEntry& region, TEntry& subRegion,
                              std::string& why) {
    std::vector<TEntry>& subRegions = SubRegionsOf(region);
    if (!FSubRegion.empty()) {
        const TEntry* found = Find(subRegions, FSubRegion);
        if (!found) {
            why = "sub-region " + QuotedAnsi(FSubRegion) + " is not in region " +
                  QuotedAnsi(region.Name) +
                  " of Regions.idx; its sub-regions are: " + Choices(subRegions);
            return false;
        }
        subRegion = *found;
        return true;
    }
    // IWEC files write "-" for no state. With --add-regions, a place without one is filed in no
    // sub-region (0), as the source has it, never in one made up for it.
    std::string state = WeatherTextToAnsi(place.State).Ansi;
    if (TrimControl(state) == "-")
        state.clear();
    if (TrimControl(state).empty() && FAddRegions) {
        subRegion = {"0 (none)", 0};
        return true;
    }
    const std::string wanted = SafeRegionName(state);
    const TEntry* found = wanted.empty() ? nullptr : Find(subRegions, wanted);
    if (!found && FAddRegions && HasLetter(wanted)) {
        subRegions.push_back({wanted, NextNumber(subRegions)});
        FAdded.push_back({region.Name, wanted, subRegions.back().Number});
        found = &subRegions.back();
    }
    if (!found) {
        why = (state.empty() ? std::string("the file names no state or province")
                             : "no sub-region of region " + QuotedAnsi(region.Name) + " is named " +
                                   QuotedAnsi(state) + " (the file's state or province)") +
              "; name one of them as the sub-region: " + Choices(subRegions);
        return false;
    }
    subRegion = *found;
    return true;
}

// The sub-regions of a region by its number, read once.
std::vector<TEntry>& TRegionFiling::SubRegionsOf(const TEntry& region) {
    auto it = FSubRegionsOf.find(region.Number);
    if (it == FSubRegionsOf.end())
        it = FSubRegionsOf.emplace(region.Number, Entries(FIndex, region.Name)).first;
    return it->second;
}

} // namespace norvanta
