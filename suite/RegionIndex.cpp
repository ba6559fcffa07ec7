#include "suite/RegionIndex.h"

namespace norvanta {

TStrings ReadRegionSections(TCustomIniFile& index) {
    TStrings sections;
    index.ReadSections(sections);
    return sections;
}

int32_t ReadRegionNumber(TCustomIniFile& index, const std::string& region) {
    return index.ReadInteger(AllRegionsSection, region, 0);
}

TStrings ReadRegionEntries(TCustomIniFile& index, const std::string& section) {
    TStrings names;
    index.ReadSection(section, names);
    return names;
}

int32_t ReadEntryNumber(TCustomIniFile& index, const std::string& section,
                        const std::string& name) {
    return index.ReadInteger(section, name, 0);
}

} // namespace norvanta
