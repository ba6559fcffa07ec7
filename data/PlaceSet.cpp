#include "data/PlaceSet.h"

#include "base/Ansi.h"
#include "base/Hash.h"
#include "base/HugePages.h"
#include "data/LocationRecord.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace norvanta {

namespace {

constexpr uint64_t kUpper = ~uint64_t(0xFFFFFFFF);

} // namespace

uint64_t TPlaceSet::Hash(std::string_view key) {
    return HashBytes(key);
}

void PlaceKey(int32_t region, int32_t subRegion, std::string_view name, std::string& key) {
    // AnsiUpperChar of every byte, looked up.
    static const std::array<char, 256> upper = [] {
        std::array<char, 256> table{};
        for (int c = 0; c < 256; ++c)
            table[c] = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(c)));
        return table;
    }();
    const std::string_view kept = TrimControl(name.substr(0, std::min(name.size(), kPlaceNameMax)));
    key.resize(8 + kept.size());
    std::memcpy(key.data(), &region, 4);
    std::memcpy(key.data() + 4, &subRegion, 4);
    for (size_t i = 0; i < kept.size(); ++i)
        key[8 + i] = upper[static_cast<unsigned char>(kept[i])];
}

void TPlaceSet::Reserve(size_t places) {
    size_t slots = 1024;
    while (slots < places * 2 && slots < (size_t(1) << 31))
        slots *= 2;
    if (slots > FSlots.size()) {
        ReserveLarge(FPlaces, places);
        // Keys of some 24 bytes: a region, a sub-region and a name of 16 letters.
        FKeys.reserve(places * 24);
        PreferHugePages(FKeys.data(), FKeys.capacity());
        Grow(slots);
    }
}

int64_t TPlaceSet::FirstLine(std::string_view key, int64_t line) {
    return FirstLine(key, Hash(key), line);
}

void TPlaceSet::Expect(uint64_t hash) const {
    if (!FSlots.empty())
        __builtin_prefetch(&FSlots[hash & (FSlots.size() - 1)]);
}

int64_t TPlaceSet::FirstLine(std::string_view key, uint64_t hash, int64_t line) {
    if ((FPlaces.size() + 1) * 2 > FSlots.size())
        Grow(std::max<size_t>(FSlots.size() * 2, 1024));
    const uint64_t tag = hash & kUpper;
    const size_t mask = FSlots.size() - 1;
    size_t slot = hash & mask;
    for (; FSlots[slot] != 0; slot = (slot + 1) & mask) {
        // Keys whose hashes differ in their upper half are told apart without reading the key.
        if ((FSlots[slot] & kUpper) != tag)
            continue;
        const TPlace& place = FPlaces[(FSlots[slot] & ~kUpper) - 1];
        if (std::string_view(FKeys).substr(place.Offset, place.Length) == key)
            return place.Line;
    }
    FPlaces.push_back({hash, FKeys.size(), key.size(), line});
    FKeys.append(key);
    FSlots[slot] = tag | FPlaces.size();
    return line;
}

void TPlaceSet::Grow(size_t size) {
    std::vector<uint64_t> slots;
    ReserveLarge(slots, size);
    slots.resize(size, 0);
    for (size_t i = 0; i < FPlaces.size(); ++i) {
        size_t slot = FPlaces[i].Hash & (size - 1);
        while (slots[slot] != 0)
            slot = (slot + 1) & (size - 1);
        slots[slot] = (FPlaces[i].Hash & kUpper) | (i + 1);
    }
    FSlots.swap(slots);
}

void TPlacePositions::Reserve(size_t places) {
    size_t slots = 1024;
    while (slots < places * 2 && slots < (size_t(1) << 31))
        slots *= 2;
    if (slots > FSlots.size())
        Grow(slots);
}

void TPlacePositions::Expect(uint64_t hash) const {
    if (!FSlots.empty())
        __builtin_prefetch(&FSlots[(hash >> 32) & (FSlots.size() - 1)]);
}

void TPlacePositions::Grow(size_t size) {
    std::vector<uint64_t> slots;
    ReserveLarge(slots, size);
    slots.resize(size, 0);
    for (const uint64_t taken : FSlots) {
        if (taken == 0)
            continue;
        size_t slot = (taken >> 32) & (size - 1);
        while (slots[slot] != 0)
            slot = (slot + 1) & (size - 1);
        slots[slot] = taken;
    }
    FSlots.swap(slots);
}

} // namespace norvanta
