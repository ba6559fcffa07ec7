#include "data/NeighbourCheck.h"

#include "base/Ansi.h"
#include "base/HugePages.h"
#include "base/NumberText.h"
#include "base/Parallel.h"
#include "base/Strings.h"
#include "data/Median.h"
#include "data/SpatialIndex.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

namespace norvanta {

namespace {

using TPlace = TCheckedPlaces::TPlace;

struct TField {
    float TPlace::*Member;
    const char* Name;
};

constexpr TField kTemperatures[] = {
    {&TPlace::CoolingDryBulb, "cooling dry bulb"}, {&TPlace::CoolingWetBulb, "cooling wet bulb"},
    {&TPlace::HeatingTemperature, "heating"},      {&TPlace::MaxDryBulb, "maximum dry bulb"},
    {&TPlace::MinDryBulb, "minimum dry bulb"},
};

// Fewer places are compared on one thread: a second would cost more than it saves.
constexpr size_t kTwoThreadsFrom = 20000;

// The threads for work on `count` places: every usable core for a large source, else one.
unsigned ThreadsForPlaces(size_t count) {
    return count >= kTwoThreadsFrom ? std::min(UsableCores(), 16u) : 1;
}

bool OnGlobe(const TPlace& r) {
    return std::isfinite(r.Latitude) && std::isfinite(r.Longitude) && std::fabs(r.Latitude) <= 90 &&
           std::fabs(r.Longitude) <= 180;
}

// A value as the record holds it, in the shortest text that reads back to it.
std::string Value(float value) {
    return FloatToShortText(value);
}

std::string Fixed(double value, int decimals) {
    return FloatToFixed(value, decimals);
}

std::string Km(double km) {
    return Fixed(km, 0) + " km";
}

// Hours between a time zone and the sun's time at a longitude, a whole day taken off either
// way: 12 at longitude -178 is 0.1 h off, not 23.9.
double ZoneOffset(double zone, double longitude) {
    const double offset = std::fmod(zone - longitude / 15, 24);
    return offset > 12 ? offset - 24 : offset < -12 ? offset + 24 : offset;
}

struct TWarning {
    int64_t Line;
    // Warnings of one line keep the order the check made them in: those of the comparison with
    // the neighbours first, by place, then those of the sub-regions (Place SubRegions).
    size_t Place;
    std::string Text;
};
constexpr size_t SubRegions = SIZE_MAX;

// Every bit of `v`'s lower 16 at every second place: 0b1011 gives 0b1000101.
uint32_t SpreadBits(uint32_t v) {
    v &= 0xFFFF;
    v = (v | (v << 8)) & 0x00FF00FF;
    v = (v | (v << 4)) & 0x0F0F0F0F;
    v = (v | (v << 2)) & 0x33333333;
    return (v | (v << 1)) & 0x55555555;
}

// The places in the order of a Z-curve over latitude and longitude (positions in `places`),
// places not on the globe last and places at one point in line order. A source is mostly in the
// order of its regions, not of the map; the comparison reads each place's neighbours, and with
// near places near in memory a million of them are read from the cache instead of one at a time
// from memory.
std::vector<uint32_t> MapOrder(const TCheckedPlaces& places) {
    std::vector<uint64_t> keys;
    ReserveLarge(keys, places.Size());
    keys.resize(places.Size());
    // Each thread sorts its part, and the parts are merged.
    const unsigned parts = ThreadsFor(places.Size(), kTwoThreadsFrom);
    InParts(places.Size(), parts, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const TPlace& r = places[i];
            uint64_t cell = 0xFFFFFFFF;
            if (OnGlobe(r)) {
                const auto y = static_cast<uint32_t>((r.Latitude + 90.0) / 180.0 * 65535.0);
                const auto x = static_cast<uint32_t>((r.Longitude + 180.0) / 360.0 * 65535.0);
                cell = SpreadBits(y) << 1 | SpreadBits(x);
            }
            keys[i] = cell << 32 | i;
        }
        std::sort(keys.begin() + static_cast<ptrdiff_t>(begin),
                  keys.begin() + static_cast<ptrdiff_t>(end));
    });
    if (parts == 2)
        std::inplace_merge(keys.begin(), keys.begin() + static_cast<ptrdiff_t>(keys.size() / 2),
                           keys.end());
    std::vector<uint32_t> order;
    ReserveLarge(order, keys.size());
    for (const uint64_t key : keys)
        order.push_back(static_cast<uint32_t>(key));
    return order;
}

class TNeighbourChecker {
public:
    TNeighbourChecker(TCheckedPlaces&& places, const TNeighbourLimits& limits)
        : FPlaces(std::move(places)), FLimits(limits) {
        {
            std::vector<uint32_t> order = MapOrder(FPlaces);
            FPlaces.PutInOrder(order);
        }
        // Made from the places where they are: a copy of their points would be the largest
        // thing the comparison holds while the index is made.
        FIndex = TSpatialIndex(FPlaces.Size(), [this](size_t i) { return Point(Place(i)); });
        FNearGroup.assign(FPlaces.Size(), false);
        FNearAny.assign(FPlaces.Size(), false);
    }

    std::vector<TWarning> Run() {
        CompareWithNeighbours();
        CheckSubRegions();

        std::stable_sort(FWarnings.begin(), FWarnings.end(),
                         [](const TWarning& a, const TWarning& b) {
                             return a.Line < b.Line || (a.Line == b.Line && a.Place < b.Place);
                         });
        return std::move(FWarnings);
    }

private:
    void CompareWithNeighbours() {
        // In map order, the order the places are kept in, which keeps near places together, so
        // that each search finds the tree and the neighbours' figures where the previous one left
        // them. A large source is compared on every usable core, each thread taking the next run
        // of places as it gets done (parts of the map are denser than others), each with warnings
        // of its own; the sort below puts them in line order.
        constexpr size_t kRun = 4096;
        std::atomic<size_t> next{0};
        const size_t count = FPlaces.Size();
        const unsigned threads = ThreadsForPlaces(count);
        std::vector<TWork> works(threads);
        const auto compareRuns = [&](TWork& work) {
            for (size_t begin; (begin = next.fetch_add(kRun)) < count;)
                Compare(begin, std::min(count, begin + kRun), work);
        };
        {
            std::vector<std::jthread> others;
            for (unsigned thread = 1; thread < threads; ++thread)
                others.emplace_back([&, thread] { compareRuns(works[thread]); });
            compareRuns(works[0]);
        }
        for (TWork& work : works)
            FWarnings.insert(FWarnings.end(), std::make_move_iterator(work.Warnings.begin()),
                             std::make_move_iterator(work.Warnings.end()));
    }

    static std::pair<double, double> Point(const TPlace& r) {
        if (!OnGlobe(r))
            return {NAN, NAN};
        return {r.Latitude, r.Longitude};
    }

    // What one thread of the comparison with the neighbours needs of its own.
    struct TWork {
        std::vector<TNeighbour> Near;
        std::vector<double> Values;
        std::vector<TWarning> Warnings;
    };

    // Compares the places [begin, end) with their neighbours; writes nothing but their own
    // entries of FNearGroup and FNearAny, and `work`.
    void Compare(size_t begin, size_t end, TWork& work) {
        std::vector<TNeighbour>& near = work.Near;
        for (size_t i = begin; i < end; ++i) {
            // A place off the globe is not in the index and has no neighbours to be judged by.
            if (!OnGlobe(Place(i)))
                continue;
            Neighbours(i, near);
            // Three places close by settle that the place is not far from the rest, which
            // spares most places a search of their sub-region.
            int group = 0, any = 0;
            for (const TNeighbour& n : near)
                if (n.Km <= FLimits.FarKm) {
                    ++any;
                    const TPlace& o = Place(n.Index);
                    group += o.RegionNumber == Place(i).RegionNumber &&
                             o.SubRegionNumber == Place(i).SubRegionNumber;
                }
            FNearGroup[i] = group >= 3;
            FNearAny[i] = any >= 3;
            if (near.size() >= FLimits.MinNeighbours) {
                // One fault, one warning: a heating or minimum figure far off its neighbours'
                // says already what their difference would.
                if (!CheckTemperatures(i, near, work))
                    CheckHeatingAboveMinimum(i, near, work);
                CheckWind(i, near, work);
            }
            CheckTimeZone(i, near, work);
        }
    }

    // A warning of the comparison with the neighbours.
    void Warn(TWork& work, size_t i, std::string text) const {
        work.Warnings.push_back({Place(i).Line, i, std::move(text)});
    }

    // A warning of the sub-regions' check.
    void WarnOfSubRegion(std::vector<TWarning>& warnings, size_t i, std::string text) const {
        warnings.push_back({Place(i).Line, SubRegions, std::move(text)});
    }

    void Neighbours(size_t i, std::vector<TNeighbour>& near) const {
        const TPlace& r = Place(i);
        FIndex.NearestRoughly(r.Latitude, r.Longitude, FLimits.Neighbours + 1, FLimits.RadiusKm,
                              near);
        std::erase_if(near, [i](const TNeighbour& n) { return n.Index == i; });
        if (near.size() > FLimits.Neighbours)
            near.resize(FLimits.Neighbours);
    }

    // "7 neighbours (median M; Oslo 22 km, Drammen 35 km, Asker 41 km, ...)" without the median.
    // The distances named are worked out anew, exactly: the search gives them to a metre.
    std::string NeighbourList(size_t i, const std::vector<TNeighbour>& near) const {
        const TPlace& r = Place(i);
        std::string list;
        const size_t named = std::min<size_t>(near.size(), 3);
        for (size_t k = 0; k < named; ++k) {
            if (k > 0)
                list += ", ";
            list += std::string(TrimControl(Name(near[k].Index)));
            list += ' ';
            const TPlace& n = Place(near[k].Index);
            list += Km(GreatCircleKm(r.Latitude, r.Longitude, n.Latitude, n.Longitude));
        }
        if (near.size() > named)
            list += ", ...";
        return list;
    }

    std::string Against(size_t i, const std::vector<TNeighbour>& near, double median,
                        int decimals) const {
        return "its " + std::to_string(near.size()) + " neighbours (median " +
               Fixed(median, decimals) + "; " + NeighbourList(i, near) + ")";
    }

    // Whether the heating or the minimum dry bulb was warned of.
    bool CheckTemperatures(size_t i, const std::vector<TNeighbour>& near, TWork& work) const {
        const TPlace& r = Place(i);
        std::vector<double>& values = work.Values;
        bool coldest = false;
        for (size_t f = 0; f < std::size(kTemperatures); ++f) {
            const TField& field = kTemperatures[f];
            // Every temperature brought to sea level, the median then to this place's altitude.
            Gather(near, values,
                   [&](const TPlace& n) { return static_cast<float>(SeaLevel(n, f)); });
            // Within the floor, the spread cannot make a warning: most figures stop there.
            double median = Median(values);
            double expected = median - FLimits.LapseRate * r.Altitude;
            double off = r.*field.Member - expected;
            if (std::fabs(off) <= FLimits.TemperatureFloorK ||
                std::fabs(off) <= FLimits.Spread * Spread(values, median))
                continue;
            // The figures the warning names are not rounded to single precision, which can move
            // a median printed to a tenth.
            for (size_t k = 0; k < near.size(); ++k)
                values[k] = SeaLevel(Place(near[k].Index), f);
            median = Median(values);
            expected = median - FLimits.LapseRate * r.Altitude;
            off = r.*field.Member - expected;
            Warn(work, i,
                 std::string(field.Name) + ' ' + Value(r.*field.Member) + " is " +
                     Fixed(std::fabs(off), 1) + " K " + (off > 0 ? "above " : "below ") +
                     Against(i, near, expected, 1));
            coldest |=
                field.Member == &TPlace::HeatingTemperature || field.Member == &TPlace::MinDryBulb;
        }
        return coldest;
    }

    // Puts into `values` one figure of each neighbour, as `figure` reads it from its record.
    template <class TFigure>
    void Gather(const std::vector<TNeighbour>& near, std::vector<double>& values,
                TFigure&& figure) const {
        values.resize(near.size());
        for (size_t k = 0; k < near.size(); ++k)
            values[k] = figure(Place(near[k].Index));
    }

    // Temperature f of kTemperatures of a record brought to sea level.
    double SeaLevel(const TPlace& r, size_t f) const {
        return r.*kTemperatures[f].Member + FLimits.LapseRate * r.Altitude;
    }

    void CheckWind(size_t i, const std::vector<TNeighbour>& near, TWork& work) const {
        const TPlace& r = Place(i);
        std::vector<double>& values = work.Values;
        Gather(near, values, [](const TPlace& n) { return n.WindSpeed; });
        const double median = Median(values);
        if (median > 0 && r.WindSpeed > FLimits.WindRatio * median &&
            r.WindSpeed > median + FLimits.WindFloor)
            Warn(work, i,
                 "wind speed " + Value(r.WindSpeed) + " is " + Fixed(r.WindSpeed / median, 0) +
                     " times the wind speed of " + Against(i, near, median, 1));
    }

    void CheckTimeZone(size_t i, const std::vector<TNeighbour>& near, TWork& work) const {
        const TPlace& r = Place(i);
        const double solar = r.Longitude / 15;
        const double offset = std::fabs(ZoneOffset(r.TimeZone, r.Longitude));
        if (offset <= FLimits.ZoneFromLongitude)
            return;
        const std::string fromLongitude =
            Fixed(offset, 1) + " h from longitude / 15 (" + Fixed(solar, 1) + ")";
        std::vector<double> zones;
        if (near.size() >= FLimits.MinNeighbours)
            Gather(near, zones, [](const TPlace& n) { return n.TimeZone; });
        // A neighbour that keeps the same zone makes it a zone of the area.
        const bool shared = std::any_of(zones.begin(), zones.end(), [&r](double zone) {
            return std::fabs(zone - r.TimeZone) < 0.5;
        });
        if (!zones.empty() && !shared)
            Warn(work, i,
                 "time zone " + Value(r.TimeZone) + " is unlike that of " +
                     Against(i, near, Median(zones), 2) + " and " + fromLongitude);
        // No place keeps a zone so far from its sun's time, whatever its neighbours keep. (A
        // value that is no zone at all is the line check's to name.)
        else if (offset > FLimits.ZoneAnywhere && r.TimeZone >= -12 && r.TimeZone <= 14 &&
                 r.TimeZone * 4 == std::round(r.TimeZone * 4))
            Warn(work, i, "time zone " + Value(r.TimeZone) + " is " + fromLongitude);
    }

    // The heating temperature against the coldest temperature of the record: how far the one
    // lies above the other is a matter of the climate, and so much the same for neighbours. A
    // heating figure with digits swapped or a minimum with its minus sign lost stands out here
    // where each alone would still be plausible.
    void CheckHeatingAboveMinimum(size_t i, const std::vector<TNeighbour>& near,
                                  TWork& work) const {
        const TPlace& r = Place(i);
        std::vector<double>& values = work.Values;
        Gather(near, values, [](const TPlace& n) {
            return static_cast<float>(n.HeatingTemperature - n.MinDryBulb);
        });
        const double median = Median(values);
        const double gap = r.HeatingTemperature - r.MinDryBulb;
        // (As the floor alone when the spread is no number.)
        if (gap - median > FLimits.GapFloorK &&
            !(gap - median <= FLimits.Spread * Spread(values, median)))
            Warn(work, i,
                 "heating " + Value(r.HeatingTemperature) + " is " + Fixed(gap, 1) +
                     " K above the minimum dry bulb " + Value(r.MinDryBulb) + ", " +
                     Fixed(gap - median, 1) + " K more than for " + Against(i, near, median, 1));
    }

    // The `rank`th nearest place (1: the nearest) of `index` to a point, the place `self` of the
    // whole list left out; null when the index holds fewer.
    static const TNeighbour* Nearest(const TSpatialIndex& index, double lat, double lon,
                                     size_t self, const std::vector<size_t>& members,
                                     std::vector<TNeighbour>& found, size_t rank = 1) {
        found = index.Nearest(lat, lon, rank + 1);
        std::erase_if(found, [&](const TNeighbour& n) { return members[n.Index] == self; });
        return rank > 0 && found.size() >= rank ? &found[rank - 1] : nullptr;
    }

    // Coordinates judged against the other places of the sub-region: a mirrored latitude or
    // longitude, two names at one point. The sub-regions are shared out between the threads.
    void CheckSubRegions() {
        std::map<std::pair<int32_t, int32_t>, std::vector<size_t>> groups;
        std::vector<size_t>* group = nullptr;
        std::pair<int32_t, int32_t> last;
        // The places on the globe, those of one sub-region mostly one after the other in map
        // order. (Those off it mostly come last, but the point 90, 180 sorts among them.)
        for (size_t i = 0; i < FPlaces.Size(); ++i) {
            if (!OnGlobe(Place(i)))
                continue;
            const std::pair key(Place(i).RegionNumber, Place(i).SubRegionNumber);
            if (!group || key != last) {
                group = &groups[key];
                last = key;
            }
            group->push_back(i);
        }
        // Each sub-region goes to the thread with the fewest places so far.
        const unsigned threads = ThreadsForPlaces(FPlaces.Size());
        std::vector<std::vector<const std::vector<size_t>*>> shares(threads);
        std::vector<size_t> sharePlaces(threads, 0);
        for (const auto& [key, members] : groups) {
            const size_t to = static_cast<size_t>(
                std::min_element(sharePlaces.begin(), sharePlaces.end()) - sharePlaces.begin());
            shares[to].push_back(&members);
            sharePlaces[to] += members.size();
        }
        std::vector<std::vector<TWarning>> warnings(threads);
        {
            std::vector<std::jthread> others;
            for (unsigned t = 1; t < threads; ++t)
                others.emplace_back([&, t] { CheckSubRegions(shares[t], warnings[t]); });
            CheckSubRegions(shares[0], FWarnings);
        }
        for (unsigned t = 1; t < threads; ++t)
            FWarnings.insert(FWarnings.end(), std::make_move_iterator(warnings[t].begin()),
                             std::make_move_iterator(warnings[t].end()));
    }

    void CheckSubRegions(const std::vector<const std::vector<size_t>*>& groups,
                         std::vector<TWarning>& warnings) const {
        std::vector<size_t> all;
        std::vector<std::pair<double, double>> points;
        std::vector<std::pair<uint64_t, size_t>> atPoints;
        for (const std::vector<size_t>* group : groups) {
            const std::vector<size_t>& members = *group;
            CheckSamePoints(members, atPoints, warnings);
            // A sub-region of one or two places says nothing of where its places should lie: those
            // are judged against every place.
            if (members.size() < 3) {
                for (size_t i : members)
                    if (!FNearAny[i]) {
                        if (all.empty()) {
                            all.resize(FPlaces.Size());
                            for (size_t k = 0; k < all.size(); ++k)
                                all[k] = k;
                        }
                        CheckMirrors(i, FIndex, all, "of the database", warnings);
                    }
                continue;
            }
            if (std::all_of(members.begin(), members.end(),
                            [&](size_t i) { return FNearGroup[i]; }))
                continue;
            points.clear();
            for (size_t i : members)
                points.push_back(Point(Place(i)));
            const TSpatialIndex index(points);
            for (size_t i : members)
                if (!FNearGroup[i])
                    CheckMirrors(i, index, members, "of its sub-region", warnings);
        }
    }

    void CheckMirrors(size_t i, const TSpatialIndex& index, const std::vector<size_t>& members,
                      const char* where, std::vector<TWarning>& warnings) const {
        const TPlace& r = Place(i);
        std::vector<TNeighbour> found;
        // Far from the third nearest, so that two places that went wrong the same way do not
        // vouch for each other.
        const size_t rank = std::min<size_t>(3, members.size() - 1);
        const TNeighbour* home = Nearest(index, r.Latitude, r.Longitude, i, members, found, rank);
        if (!home || home->Km <= FLimits.FarKm)
            return;
        const double homeKm = home->Km;
        std::vector<TMirror> mirrors = {
            {-r.Latitude, r.Longitude, "latitude sign looks flipped"},
            {r.Latitude, -r.Longitude, "longitude sign looks flipped"},
            {-r.Latitude, -r.Longitude, "latitude and longitude signs look flipped"},
        };
        AddTranspositions(r.Latitude, true, r, mirrors);
        AddTranspositions(r.Longitude, false, r, mirrors);
        const TMirror* best = nullptr;
        double bestKm = FLimits.MirrorNearKm;
        size_t bestPlace = 0;
        for (const TMirror& m : mirrors) {
            // A mirror image close to the place itself (near the equator, the date line or the
            // prime meridian) cannot be told from it.
            if (GreatCircleKm(r.Latitude, r.Longitude, m.Latitude, m.Longitude) <= FLimits.FarKm)
                continue;
            const TNeighbour* n = Nearest(index, m.Latitude, m.Longitude, i, members, found, rank);
            // The mirror image must sit among the places as the place itself does not.
            if (n && n->Km <= bestKm && n->Km * 3 <= homeKm && FitsAt(i, m.Latitude, m.Longitude)) {
                best = &m;
                bestKm = found.front().Km;
                bestPlace = members[found.front().Index];
            }
        }
        if (best)
            WarnOfSubRegion(warnings, i,
                            std::string(best->Fault) + ": the place lies " + Km(homeKm) +
                                " from the other places " + where + ", at " +
                                Value(static_cast<float>(best->Latitude)) + ", " +
                                Value(static_cast<float>(best->Longitude)) + " it would lie " +
                                Km(bestKm) + " from " + std::string(TrimControl(Name(bestPlace))));
    }

    struct TMirror {
        double Latitude, Longitude;
        const char* Fault;
    };

    // The coordinates with two neighbouring digits of one of them swapped (a typing slip):
    // 34.68 gives 43.68, 3.468 and 34.86.
    static void AddTranspositions(float value, bool latitude, const TPlace& r,
                                  std::vector<TMirror>& mirrors) {
        const std::string text = FloatToShortText(value);
        for (size_t k = 0; k + 1 < text.size(); ++k) {
            size_t next = k + 1;
            if (text[next] == '.')
                ++next;
            if (next >= text.size() || !std::isdigit(static_cast<unsigned char>(text[k])) ||
                !std::isdigit(static_cast<unsigned char>(text[next])) || text[k] == text[next])
                continue;
            std::string swapped = text;
            std::swap(swapped[k], swapped[next]);
            float typed;
            if (TryStrToFloat(swapped, typed) != TFloatResult::Ok ||
                std::fabs(typed) > (latitude ? 90 : 180))
                continue;
            if (latitude)
                mirrors.push_back({typed, r.Longitude, "latitude digits look swapped"});
            else
                mirrors.push_back({r.Latitude, typed, "longitude digits look swapped"});
        }
    }

    // Whether the place's climate and time zone would suit the point: an island far from the rest
    // of its sub-region is no less right than its mirror image, unless its values belong there.
    bool FitsAt(size_t i, double latitude, double longitude) const {
        const TPlace& r = Place(i);
        if (std::fabs(ZoneOffset(r.TimeZone, longitude)) >
            std::fabs(ZoneOffset(r.TimeZone, r.Longitude)) + 0.5)
            return false;
        std::vector<TNeighbour> near =
            FIndex.Nearest(latitude, longitude, FLimits.Neighbours + 1, FLimits.RadiusKm);
        std::erase_if(near, [i](const TNeighbour& n) { return n.Index == i; });
        if (near.empty())
            return false;
        // The design values only: the extremes of a valley or a summit stray further.
        std::vector<double> values(near.size());
        for (const float TPlace::*member : {&TPlace::HeatingTemperature, &TPlace::CoolingDryBulb}) {
            for (size_t k = 0; k < near.size(); ++k) {
                const TPlace& n = Place(near[k].Index);
                values[k] = n.*member + FLimits.LapseRate * (n.Altitude - r.Altitude);
            }
            if (std::fabs(r.*member - Median(values)) > FLimits.TemperatureFloorK)
                return false;
        }
        return true;
    }

    // Two names at one point of one sub-region: the others have the first's coordinates. (One
    // name twice in a sub-region, near or far, is a duplicate of the line check.) The members are
    // sorted by their point, the places of a point in line order. A point is named once, at the
    // line of the first other name there: "place 'B' has the coordinates ... of 'A' (line 1) in
    // the same sub-region", or for more, "5 places have ...: 'B' (line 12), 'C' (line 15),
    // 'D' (line 20) and 2 more", so that a crowd at one point gives one warning.
    void CheckSamePoints(const std::vector<size_t>& members,
                         std::vector<std::pair<uint64_t, size_t>>& atPoints,
                         std::vector<TWarning>& warnings) const {
        atPoints.clear();
        for (size_t i : members) {
            uint32_t lat, lon;
            std::memcpy(&lat, &Place(i).Latitude, 4);
            std::memcpy(&lon, &Place(i).Longitude, 4);
            atPoints.push_back({uint64_t(lat) << 32 | lon, i});
        }
        std::sort(atPoints.begin(), atPoints.end());
        for (size_t first = 0, end = 0; first < atPoints.size(); first = end) {
            end = first + 1;
            while (end < atPoints.size() && atPoints[end].first == atPoints[first].first)
                ++end;
            const TPlace& other = Place(atPoints[first].second);
            const std::string_view otherName = TrimControl(Name(atPoints[first].second));
            size_t named = 0, more = 0, at = 0;
            std::string names;
            for (size_t k = first + 1; k < end; ++k) {
                const std::string_view name = TrimControl(Name(atPoints[k].second));
                if (AnsiSameText(otherName, name))
                    continue;
                if (named == kCrowdNamed) {
                    ++more;
                    continue;
                }
                if (named == 0)
                    at = atPoints[k].second;
                names += named == 0 ? "" : ", ";
                names += QuotedText(name) + " (line " +
                         std::to_string(Place(atPoints[k].second).Line) + ")";
                ++named;
            }
            if (named == 0)
                continue;
            const TPlace& r = Place(at);
            const std::string point = " the coordinates " + Value(r.Latitude) + ", " +
                                      Value(r.Longitude) + " of " + QuotedText(otherName) +
                                      " (line " + std::to_string(other.Line) +
                                      ") in the same sub-region";
            if (named == 1) {
                WarnOfSubRegion(warnings, at,
                                "place " + QuotedText(TrimControl(Name(at))) + " has" + point);
                continue;
            }
            if (more > 0)
                names += " and " + std::to_string(more) + " more";
            else
                names.replace(names.rfind(", "), 2, " and ");
            WarnOfSubRegion(warnings, at,
                            std::to_string(named + more) + " places have" + point + ": " + names);
        }
    }

    // The other names at one point a warning names, before "and N more".
    static constexpr size_t kCrowdNamed = 3;

    // The place at a position of the map order, which the index and every list here use.
    const TPlace& Place(size_t i) const { return FPlaces[i]; }
    std::string_view Name(size_t i) const { return FPlaces.Name(i); }

    TCheckedPlaces FPlaces; // in map order
    const TNeighbourLimits& FLimits;
    TSpatialIndex FIndex;
    std::vector<TWarning> FWarnings;
    // Whether three places of the sub-region, or any three places, lie within FarKm.
    // (Bytes rather than bits: the threads of the comparison set them side by side.)
    std::vector<uint8_t> FNearGroup;
    std::vector<uint8_t> FNearAny;
};

} // namespace

void TCheckedPlaces::Reserve(size_t places) {
    ReserveLarge(FPlaces, places);
}

void TCheckedPlaces::Add(int64_t line, const TLocationRecord& r) {
    if (FNames.size() > UINT32_MAX - r.PlaceName.size() - 6)
        throw std::length_error("too many place names to check");
    FPlaces.push_back({line, r.RegionNumber, r.SubRegionNumber, r.Latitude, r.Longitude, r.TimeZone,
                       r.Altitude, r.CoolingDryBulb, r.CoolingWetBulb, r.HeatingTemperature,
                       r.WindSpeed, r.MaxDryBulb, r.MinDryBulb, r.DryBulbRange,
                       static_cast<uint32_t>(FNames.size())});
    // Its length first, in two bytes, or in six from 65,535 bytes on.
    const size_t length = r.PlaceName.size();
    const auto put = [this](uint64_t value, int bytes) {
        for (int b = 0; b < bytes; ++b)
            FNames += static_cast<char>(value >> (8 * b) & 0xFF);
    };
    if (length < 0xFFFF) {
        put(length, 2);
    } else {
        put(0xFFFF, 2);
        put(length, 4);
    }
    FNames += r.PlaceName;
}

std::string_view TCheckedPlaces::Name(size_t i) const {
    const auto* at = reinterpret_cast<const unsigned char*>(FNames.data()) + FPlaces[i].NameAt;
    size_t length = at[0] | size_t{at[1]} << 8;
    at += 2;
    if (length == 0xFFFF) {
        length = at[0] | size_t{at[1]} << 8 | size_t{at[2]} << 16 | size_t{at[3]} << 24;
        at += 4;
    }
    return {reinterpret_cast<const char*>(at), length};
}

void TCheckedPlaces::PutInOrder(std::vector<uint32_t>& order) {
    // Each cycle of the permutation is followed, so that no second list of the places is needed.
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        const TPlace first = FPlaces[start];
        size_t k = start;
        while (order[k] != start) {
            const size_t from = order[k];
            FPlaces[k] = FPlaces[from];
            order[k] = static_cast<uint32_t>(k);
            k = from;
        }
        FPlaces[k] = first;
        order[k] = static_cast<uint32_t>(k);
    }
}

void CheckNeighbours(TCheckedPlaces&& places,
                     const std::function<void(int64_t line, std::string text)>& warn,
                     const TNeighbourLimits& limits) {
    for (TWarning& w : TNeighbourChecker(std::move(places), limits).Run())
        warn(w.Line, std::move(w.Text));
}

void CheckNeighbours(const std::vector<TCheckedPlace>& places,
                     const std::function<void(int64_t line, std::string text)>& warn,
                     const TNeighbourLimits& limits) {
    TCheckedPlaces compact;
    compact.Reserve(places.size());
    for (const TCheckedPlace& place : places)
        compact.Add(place.Line, place.Record);
    CheckNeighbours(std::move(compact), warn, limits);
}

} // namespace norvanta
