// The part of `norvanta-db check` that judges a place by the places around it: a value that is
// plausible alone can still be wrong for where the place lies (a heating temperature 10 K too
// warm, a time zone three hours off, a longitude whose sign was lost). Each place is compared with
// its nearest places, temperatures brought to its altitude with the standard lapse rate, by median
// and median absolute deviation, so that one wrong neighbour does not move the yardstick. Places
// with too few neighbours are not judged: an island or a place alone is not wrong for being alone.
#pragma once

#include "data/LocationRecord.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

struct TCheckedPlace {
    int64_t Line = 0; // of the source, from 1
    TLocationRecord Record;
};

// The limits of the comparison; the defaults are those the check uses.
struct TNeighbourLimits {
    size_t Neighbours = 8;        // compared with at most this many nearest places
    double RadiusKm = 300;        // within this distance
    size_t MinNeighbours = 3;     // fewer: not judged
    double LapseRate = 0.0065;    // K per metre of altitude
    double TemperatureFloorK = 8; // a temperature this far off its neighbours' median at the least
    double Spread = 5;            // and this many times their spread (1.4826 x the MAD)
    double WindRatio = 6;         // a wind speed this many times their median at the least
    double WindFloor = 15;        // and this many m/s above it
    double ZoneFromLongitude = 2; // hours between time zone and longitude / 15 before a zone is odd
    double ZoneAnywhere = 3.5;    // hours no zone on earth lies from longitude / 15
    double GapFloorK = 3.5;       // heating above minimum dry bulb by this much more than around
    double FarKm = 250;           // a place this far from its sub-region ...
    double MirrorNearKm = 300;    // ... whose mirrored coordinates lie this close to it
};

// Calls `warn` with the line and the text (Windows-1252, as the names) of each warning, in line
// order. Places whose coordinates are not on the globe take part in no comparison.
void CheckNeighbours(const std::vector<TCheckedPlace>& places,
                     const std::function<void(int64_t line, std::string text)>& warn,
                     const TNeighbourLimits& limits = {});

// The places of a source as the comparison keeps them, in 64 bytes each: the line and the
// figures of each, the names one after the other beside them.
class TCheckedPlaces {
public:
    struct TPlace {
        int64_t Line; // of the source, from 1
        int32_t RegionNumber;
        int32_t SubRegionNumber;
        float Latitude;
        float Longitude;
        float TimeZone;
        float Altitude;
        float CoolingDryBulb;
        float CoolingWetBulb;
        float HeatingTemperature;
        float WindSpeed;
        float MaxDryBulb;
        float MinDryBulb;
        float DryBulbRange;
        uint32_t NameAt; // where its name begins in the names
    };

    static_assert(sizeof(TPlace) == 64);

    // Room for `places` places without moving them.
    void Reserve(size_t places);
    // Appends a place (raises std::length_error past 4 GiB of names).
    void Add(int64_t line, const TLocationRecord& record);

    size_t Size() const { return FPlaces.size(); }
    const TPlace& operator[](size_t i) const { return FPlaces[i]; }
    std::string_view Name(size_t i) const;

    // Puts place order[k] at position k, for every k; `order` (a permutation) is used up.
    void PutInOrder(std::vector<uint32_t>& order);

private:
    std::vector<TPlace> FPlaces;
    std::string FNames;
};

// The same for places kept so, taken over and put in the order of the map where they are: a
// large source is compared without a second copy of its places.
void CheckNeighbours(TCheckedPlaces&& places,
                     const std::function<void(int64_t line, std::string text)>& warn,
                     const TNeighbourLimits& limits = {});

} // namespace norvanta
