// The master source of a merge: its bytes, and the few of its places that the merge looks at,
// found in one pass over the bytes instead of a record in memory for each of its places.
#pragma once

#include "data/LocationRecord.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace norvanta {

class TMergeMaster {
public:
    struct TPlace {
        int64_t Line = 0; // from 1
        // The line's bytes in Text, without its line break.
        size_t Begin = 0;
        size_t End = 0;
    };

    // `fileName` names the source in errors.
    TMergeMaster(std::string text, std::string fileName);

    const std::string& FileName() const { return FFileName; }
    const std::string& Text() const { return FText; }

    // Finds, in one pass, the first place of each record's key (as TPlaceTable::Find finds it)
    // and the last place of each record's sub-region; the places that TPlaceTable::FromSource
    // with TSourceRead::Keys reads are the places here.
    void FindPlaces(const std::vector<const TLocationRecord*>& records);

    // The places found, in file order.
    const std::vector<TPlace>& Places() const { return FPlaces; }
    // The first place of `record`'s key, or -1; the record was given to FindPlaces.
    int64_t Find(const TLocationRecord& record) const;
    // The last place of `record`'s sub-region, or -1; the record was given to FindPlaces.
    int64_t LastOfSubRegion(const TLocationRecord& record) const;

    // The place's line converted (raising the conversion error with the context "FILE, line N").
    TLocationRecord WholeRecord(size_t place) const;
    // The place's source line as the file holds it.
    std::string SourceLine(size_t place) const;

private:
    std::string FFileName;
    std::string FText;
    std::vector<TPlace> FPlaces;
    std::unordered_map<std::string, int64_t> FFirstOfKey;
    std::unordered_map<uint64_t, int64_t> FLastOfSubRegion;
};

} // namespace norvanta
