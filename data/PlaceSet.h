// The places of a source, each once: a place is its region number, its sub-region number and its
// name as a record keeps it (the first 30 characters, blanks around them removed), names compared
// without regard to case as the program compares them. The check finds a place twice with it, and
// the import a place already there.
#pragma once

#include <algorithm>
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

// The same set for places the caller keeps in a list of its own: only each place's position in
// that list is kept (a slot of 8 bytes: the upper half of the key's hash, the position + 1), and
// the caller tells whether the place at a position has a key. A million places cost 16 MB.
class TPlacePositions {
public:
    // Room for about `places` places without growing on the way.
    void Reserve(size_t places);
    // Announces a lookup of `hash` (TPlaceSet::Hash), as TPlaceSet::Expect.
    void Expect(uint64_t hash) const;

    // The position of the first place whose key hashes to `hash` and for which `same(position)`
    // is true; a place not seen before is recorded at `position`, which is then returned.
    // Positions are below 2^32 - 1.
    template <class TSame> size_t FirstPosition(uint64_t hash, size_t position, TSame&& same) {
        if ((FCount + 1) * 2 > FSlots.size())
            Grow(std::max<size_t>(FSlots.size() * 2, 1024));
        const uint64_t tag = hash & kUpper;
        const size_t mask = FSlots.size() - 1;
        size_t slot = (hash >> 32) & mask;
        for (; FSlots[slot] != 0; slot = (slot + 1) & mask) {
            // Keys whose hashes differ in their upper half are told apart without a comparison.
            if ((FSlots[slot] & kUpper) == tag && same((FSlots[slot] & ~kUpper) - 1))
                return (FSlots[slot] & ~kUpper) - 1;
        }
        FSlots[slot] = tag | (position + 1);
        ++FCount;
        return position;
    }

private:
    static constexpr uint64_t kUpper = ~uint64_t(0xFFFFFFFF);
    void Grow(size_t size);

    // Free: 0. A key's first slot comes from the upper half of its hash, which the slot keeps,
    // so that growing places the slots anew without the keys.
    std::vector<uint64_t> FSlots;
    size_t FCount = 0;
};

} // namespace norvanta
