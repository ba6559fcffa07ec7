// The readers of the region index (Regions.idx): section "+All" numbers the regions by name, and
// one section per region numbers its sub-regions. The index is read through any settings store:
// the main window and the build use a file-backed TIniFile (which goes to the file at each call,
// so a number read during a build is the file's current one); the Select Location dialog uses a
// TMemIniFile over the installed copy. None of these functions raises: a missing file, section
// or entry reads as empty or 0.
#pragma once

#include "suite/QvIniFiles.h"

#include <cstdint>
#include <string>

namespace norvanta {

// The table of regions.
inline constexpr const char* AllRegionsSection = "+All";

// Every section name of the index in file order, "+All" included (the region section list).
TStrings ReadRegionSections(TCustomIniFile& index);

// The number of `region`: the integer value of its name in "+All"; 0 when missing or no number.
int32_t ReadRegionNumber(TCustomIniFile& index, const std::string& region);

// The entry names of one section in file order: region names for "+All", sub-region names for
// a region's own section. Empty for a missing section.
TStrings ReadRegionEntries(TCustomIniFile& index, const std::string& section);

// The integer value of one entry of one section; 0 when missing or no number.
int32_t ReadEntryNumber(TCustomIniFile& index, const std::string& section, const std::string& name);

} // namespace norvanta
