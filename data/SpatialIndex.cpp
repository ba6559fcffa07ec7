#include "data/SpatialIndex.h"

#include "base/HugePages.h"
#include "base/Parallel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <stdexcept>
#include <thread>

namespace norvanta {

namespace {

constexpr double RadiansPerDegree = std::numbers::pi / 180.0;
// Ranges this small are scanned rather than split further.
constexpr std::size_t LeafSize = 16;
// Fewer points are indexed on one thread: a second would cost more than it saves.
constexpr std::size_t kThreadsFrom = 50000;
// The index of a node whose point has a coordinate that is not finite, while building.
constexpr uint32_t NoPoint = UINT32_MAX;

bool Closer(const TNeighbour& a, const TNeighbour& b) {
    return a.Km < b.Km || (a.Km == b.Km && a.Index < b.Index);
}

// The squared chord between two points of the unit sphere that are `km` apart on the earth, made
// larger by more than the rounding of the nodes' single-precision coordinates (about 1e-7), so
// that no point the exact distance would keep is pruned.
double ChordSquaredAbove(double km) {
    const double chord =
        km < std::numbers::pi * EarthRadiusKm ? 2.0 * std::sin(km / (2.0 * EarthRadiusKm)) : 2.0;
    const double above = chord * (1.0 + 1e-9) + 1e-6;
    return above * above;
}

// The haversine formula with the cosines of the latitudes given, so that the index works them
// out once per point; the same operations in the same order as GreatCircleKm always did.
double HaversineKm(double phi1, double cosPhi1, double lon1, double phi2, double cosPhi2,
                   double lon2) {
    const double sinHalfDPhi = std::sin((phi2 - phi1) / 2.0);
    const double sinHalfDLambda = std::sin((lon2 - lon1) * RadiansPerDegree / 2.0);
    double a = sinHalfDPhi * sinHalfDPhi + cosPhi1 * cosPhi2 * sinHalfDLambda * sinHalfDLambda;
    // Rounding can carry a just past 1 for antipodes; asin would give NaN.
    a = std::clamp(a, 0.0, 1.0);
    return 2.0 * EarthRadiusKm * std::asin(std::sqrt(a));
}

} // namespace

double GreatCircleKm(double lat1, double lon1, double lat2, double lon2) {
    const double phi1 = lat1 * RadiansPerDegree;
    const double phi2 = lat2 * RadiansPerDegree;
    return HaversineKm(phi1, std::cos(phi1), lon1, phi2, std::cos(phi2), lon2);
}

// A search ranks the points by their chord to the query as the single-precision tree gives it,
// which needs no trigonometry. An exact search then works out the great-circle distance of the
// points that may be answers: those whose chord lies within the rounding of the nodes
// (ChordSquaredAbove's margin) of the `Count`th nearest chord; the exact distances decide the order
// and the ties. A rough search keeps the order of the chords.
struct TSpatialIndex::TSearch {
    struct TCandidate {
        std::size_t Position; // in FNodes
        uint32_t Index;
        double ChordSquared;
    };
    static constexpr std::size_t kSortedUpTo = 16;

    static bool Nearer(const TCandidate& a, const TCandidate& b) {
        return a.ChordSquared < b.ChordSquared ||
               (a.ChordSquared == b.ChordSquared && a.Index < b.Index);
    }

    double Xyz[3];
    std::size_t Count;
    bool Exact;
    // More than kSortedUpTo answers: the Count nearest so far, as a heap whose top is the
    // farthest of them.
    std::vector<TCandidate>& Heap;
    // Exact: every point that lay within the limit when it was met, in the order met.
    std::vector<TCandidate>& Candidates;
    double LimitChordSquared;
    // Up to kSortedUpTo answers: the nearest so far, sorted nearest first. A place found by moving
    // the farther ones back costs less than a heap's reordering.
    TCandidate Sorted[kSortedUpTo] = {};
    std::size_t SortedSize = 0;

    void Offer(std::size_t position, uint32_t index, double chordSquared) {
        const TCandidate candidate{position, index, chordSquared};
        if (Exact) {
            Candidates.push_back(candidate);
        }
        double limit;
        if (Count <= kSortedUpTo) {
            if (SortedSize == Count) {
                if (!Nearer(candidate, Sorted[Count - 1]))
                    return;
            } else {
                ++SortedSize;
            }
            std::size_t k = SortedSize - 1;
            for (; k > 0 && Nearer(candidate, Sorted[k - 1]); --k)
                Sorted[k] = Sorted[k - 1];
            Sorted[k] = candidate;
            if (SortedSize < Count)
                return;
            limit = Sorted[Count - 1].ChordSquared;
        } else {
            if (Heap.size() < Count) {
                Heap.push_back(candidate);
                std::push_heap(Heap.begin(), Heap.end(), Nearer);
            } else if (Nearer(candidate, Heap.front())) {
                std::pop_heap(Heap.begin(), Heap.end(), Nearer);
                Heap.back() = candidate;
                std::push_heap(Heap.begin(), Heap.end(), Nearer);
            } else {
                return;
            }
            if (Heap.size() < Count)
                return;
            limit = Heap.front().ChordSquared;
        }
        if (Exact) {
            const double above = std::sqrt(limit) * (1.0 + 1e-9) + 1e-6;
            limit = above * above;
        }
        LimitChordSquared = std::min(LimitChordSquared, limit);
    }

    // The answers by chord, nearest first (the heap's order given up).
    std::span<const TCandidate> Answers() {
        if (Count <= kSortedUpTo)
            return {Sorted, SortedSize};
        std::sort_heap(Heap.begin(), Heap.end(), Nearer);
        return Heap;
    }
};

TSpatialIndex::TSpatialIndex(const std::vector<std::pair<double, double>>& points)
    : TSpatialIndex(points.size(), [&points](std::size_t i) { return points[i]; }) {}

TSpatialIndex::TSpatialIndex(std::size_t count,
                             const std::function<std::pair<double, double>(std::size_t)>& pointAt)
    : FSize(count) {
    if (count > UINT32_MAX) {
        throw std::length_error("too many points for a spatial index");
    }
    // A large index is built on every usable core: the parts of each loop over the points, and
    // the parts of the tree below its first splits.
    const unsigned threads = count >= kThreadsFrom ? std::min(UsableCores(), 16u) : 1;
    ReserveLarge(FNodes, count);
    FNodes.resize(count);
    InParts(count, threads, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const auto [latitude, longitude] = pointAt(i);
            if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
                FNodes[i].Index = NoPoint;
                continue;
            }
            const double phi = latitude * RadiansPerDegree;
            const double lambda = longitude * RadiansPerDegree;
            const double cosPhi = std::cos(phi);
            FNodes[i] = {{static_cast<float>(cosPhi * std::cos(lambda)),
                          static_cast<float>(cosPhi * std::sin(lambda)),
                          static_cast<float>(std::sin(phi))},
                         static_cast<uint32_t>(i)};
        }
    });
    std::erase_if(FNodes, [](const TNode& n) { return n.Index == NoPoint; });
    ReserveLarge(FAxes, FNodes.size());
    FAxes.resize(FNodes.size());
    TRuns runs;
    Build(0, FNodes.size(), runs, threads);
    ReserveLarge(FExact, FNodes.size());
    FExact.resize(FNodes.size());
    InParts(FNodes.size(), threads, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const auto [latitude, longitude] = pointAt(FNodes[k].Index);
            FExact[k] = {latitude, longitude};
        }
    });
    MarkRuns(runs);
}

bool TSpatialIndex::SamePoints(std::size_t lo, std::size_t hi) const {
    const float* first = FNodes[lo].Xyz;
    return std::all_of(FNodes.begin() + lo + 1, FNodes.begin() + hi, [first](const TNode& n) {
        return n.Xyz[0] == first[0] && n.Xyz[1] == first[1] && n.Xyz[2] == first[2];
    });
}

void TSpatialIndex::MarkRuns(const TRuns& runs) {
    for (const auto& [lo, hi] : runs) {
        const TExact& first = FExact[lo];
        const bool same =
            std::all_of(FExact.begin() + lo + 1, FExact.begin() + hi, [&first](const TExact& e) {
                return e.Latitude == first.Latitude && e.Longitude == first.Longitude;
            });
        if (same) {
            // One distance for all: the first `count` by position are the answers.
            std::sort(FNodes.begin() + lo, FNodes.begin() + hi,
                      [](const TNode& a, const TNode& b) { return a.Index < b.Index; });
            FAxes[lo + (hi - lo) / 2] = SameRun;
        } else {
            // Points one single-precision vector cannot tell apart: looked at one by one.
            FAxes[lo + (hi - lo) / 2] = ScanRun;
        }
    }
}

std::size_t TSpatialIndex::Size() const {
    return FSize;
}

void TSpatialIndex::Build(std::size_t lo, std::size_t hi, TRuns& runs, unsigned threads) {
    while (hi - lo > LeafSize) {
        if (SamePoints(lo, hi)) {
            runs.push_back({static_cast<uint32_t>(lo), static_cast<uint32_t>(hi)});
            return;
        }
        float low[3] = {2, 2, 2};
        float high[3] = {-2, -2, -2};
        // The extent of a sample is enough to choose the axis; a full pass per level would
        // double the build.
        const std::size_t step = std::max<std::size_t>(1, (hi - lo) / 256);
        for (std::size_t i = lo; i < hi; i += step) {
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], FNodes[i].Xyz[axis]);
                high[axis] = std::max(high[axis], FNodes[i].Xyz[axis]);
            }
        }
        uint8_t axis = 0;
        for (uint8_t a = 1; a < 3; ++a) {
            if (high[a] - low[a] > high[axis] - low[axis]) {
                axis = a;
            }
        }
        const std::size_t mid = lo + (hi - lo) / 2;
        std::nth_element(
            FNodes.begin() + lo, FNodes.begin() + mid, FNodes.begin() + hi,
            [axis](const TNode& a, const TNode& b) { return a.Xyz[axis] < b.Xyz[axis]; });
        FAxes[mid] = axis;
        if (threads > 1) {
            TRuns upper;
            {
                std::jthread worker([&] { Build(mid + 1, hi, upper, threads / 2); });
                Build(lo, mid, runs, threads - threads / 2);
            }
            runs.insert(runs.end(), upper.begin(), upper.end());
            return;
        }
        Build(lo, mid, runs, 1);
        lo = mid + 1;
    }
}

void TSpatialIndex::Search(TSearch& search, std::size_t lo, std::size_t hi) const {
    const auto offer = [&](std::size_t position) {
        const TNode& node = FNodes[position];
        const double dx = double(node.Xyz[0]) - search.Xyz[0];
        const double dy = double(node.Xyz[1]) - search.Xyz[1];
        const double dz = double(node.Xyz[2]) - search.Xyz[2];
        const double chordSquared = dx * dx + dy * dy + dz * dz;
        if (chordSquared <= search.LimitChordSquared) {
            search.Offer(position, node.Index, chordSquared);
        }
    };
    const std::size_t mid = lo + (hi - lo) / 2;
    if (hi - lo <= LeafSize || FAxes[mid] == ScanRun) {
        for (std::size_t i = lo; i < hi; ++i) {
            offer(i);
        }
        return;
    }
    if (FAxes[mid] == SameRun) {
        // Ties go to the lower index, and the run is in the order of its indexes.
        const std::size_t end = lo + std::min(hi - lo, search.Count);
        for (std::size_t i = lo; i < end; ++i) {
            offer(i);
        }
        return;
    }
    const TNode& node = FNodes[mid];
    const uint8_t axis = FAxes[mid];
    const double diff = search.Xyz[axis] - double(node.Xyz[axis]);
    const bool lowFirst = diff < 0;
    Search(search, lowFirst ? lo : mid + 1, lowFirst ? mid : hi);
    offer(mid);
    if (diff * diff <= search.LimitChordSquared) {
        Search(search, lowFirst ? mid + 1 : lo, lowFirst ? hi : mid);
    }
}

std::vector<TNeighbour> TSpatialIndex::Nearest(double latitude, double longitude, std::size_t count,
                                               double maxKm) const {
    std::vector<TNeighbour> found;
    Nearest(latitude, longitude, count, maxKm, found);
    return found;
}

void TSpatialIndex::Nearest(double latitude, double longitude, std::size_t count, double maxKm,
                            std::vector<TNeighbour>& found) const {
    Nearest(latitude, longitude, count, maxKm, true, found);
}

void TSpatialIndex::NearestRoughly(double latitude, double longitude, std::size_t count,
                                   double maxKm, std::vector<TNeighbour>& found) const {
    Nearest(latitude, longitude, count, maxKm, false, found);
}

void TSpatialIndex::Nearest(double latitude, double longitude, std::size_t count, double maxKm,
                            bool exact, std::vector<TNeighbour>& found) const {
    found.clear();
    if (count == 0 || !std::isfinite(latitude) || !std::isfinite(longitude) || !(maxKm >= 0)) {
        return;
    }
    const double phi = latitude * RadiansPerDegree;
    const double lambda = longitude * RadiansPerDegree;
    const double cosPhi = std::cos(phi);
    // Kept from search to search on each thread: a search allocates nothing once warm.
    thread_local std::vector<TSearch::TCandidate> heap;
    thread_local std::vector<TSearch::TCandidate> candidates;
    heap.clear();
    candidates.clear();
    TSearch search{{cosPhi * std::cos(lambda), cosPhi * std::sin(lambda), std::sin(phi)},
                   count,
                   exact,
                   heap,
                   candidates,
                   ChordSquaredAbove(maxKm)};
    Search(search, 0, FNodes.size());
    if (!exact) {
        for (const TSearch::TCandidate& candidate : search.Answers()) {
            const double km = 2.0 * EarthRadiusKm *
                              std::asin(std::min(1.0, std::sqrt(candidate.ChordSquared) / 2));
            if (km <= maxKm) {
                found.push_back({candidate.Index, km});
            }
        }
        return;
    }
    for (const TSearch::TCandidate& candidate : candidates) {
        if (candidate.ChordSquared > search.LimitChordSquared) {
            continue;
        }
        const TExact& exact = FExact[candidate.Position];
        const double exactPhi = exact.Latitude * RadiansPerDegree;
        const double km =
            HaversineKm(phi, cosPhi, longitude, exactPhi, std::cos(exactPhi), exact.Longitude);
        if (km <= maxKm) {
            found.push_back({candidate.Index, km});
        }
    }
    const std::size_t kept = std::min(count, found.size());
    std::partial_sort(found.begin(), found.begin() + kept, found.end(), Closer);
    found.resize(kept);
}

std::vector<std::size_t> TSpatialIndex::SpatialOrder() const {
    std::vector<std::size_t> order;
    order.reserve(FNodes.size());
    for (const TNode& node : FNodes) {
        order.push_back(node.Index);
    }
    return order;
}

} // namespace norvanta
