// The places of a source, each once: a place is its region number, its sub-region number and its
// name as a record keeps it (the first 30 characters, blanks around them removed), names compared
// without regard to case as the program compares them. The check finds a place twice with it, and
// the import a place already there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

// Puts into `key` the bytes that stand for the place (reusing its storage).
void PlaceKey(int32_t region, int32_t subRegion, std::string_view name, std::string& key);

// Open addressing over one array of slots and one of keys stored end to end, so that a million
// places cost a few allocations and, as a rule, one memory read per lookup.
class TPlaceSet {
public:
    // Room for about `places` places without growing on the way.
    void Reserve(size_t places);

    // The line the place of `key` first stood on; a place not seen before is recorded with
    // `line`, which is then returned.
    int64_t FirstLine(std::string_view key, int64_t line);

    // The same for a key whose Hash is known. Many lookups in a row are faster when each is
    // announced a few lookups ahead (Expect): the memory it reads is then on its way.
    static uint64_t Hash(std::string_view key);
    void Expect(uint64_t hash) const;
    int64_t FirstLine(std::string_view key, uint64_t hash, int64_t line);

private:
    struct TPlace {
        uint64_t Hash;
        size_t Offset;
        size_t Length;
        int64_t Line;
    };

    void Grow(size_t size);

    // Upper half: the upper half of the key's hash; lower half: index + 1 into FPlaces; 0: free.
    std::vector<uint64_t> FSlots;
    std::vector<TPlace> FPlaces;
    std::string FKeys;
};

} // namespace norvanta
