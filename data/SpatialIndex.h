// The places nearest a point on the earth: great-circle distance on a sphere and an index that
// answers "the nearest N within so many kilometres" without looking at every place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace norvanta {

// The mean radius of the earth the distances are measured on, in kilometres.
inline constexpr double EarthRadiusKm = 6371.0;

// The great-circle distance in kilometres between two points given in degrees (latitude north,
// longitude east), by the haversine formula on a sphere of EarthRadiusKm. Exact at the poles,
// across the date line and for antipodes (half the circumference). NaN when a coordinate is NaN.
double GreatCircleKm(double lat1, double lon1, double lat2, double lon2);

// One answer of TSpatialIndex::Nearest: the position of the point in the index's input and its
// great-circle distance in kilometres.
struct TNeighbour {
    std::size_t Index;
    double Km;
};

// A fixed set of points on the earth searched for the nearest to a point. Built once (a k-d tree
// over the points as unit vectors, O(n log n)); a search visits only the parts of the tree that
// may hold a nearer point. The answers equal those of comparing every point by GreatCircleKm,
// ties in distance going to the lower index.
class TSpatialIndex {
public:
    TSpatialIndex() = default;

    // points: (latitude, longitude) in degrees; Index in results is the position in this vector.
    // A point with a coordinate that is not finite is never an answer.
    explicit TSpatialIndex(const std::vector<std::pair<double, double>>& points);
    // The same for `count` points that pointAt(i) gives, for points kept elsewhere: no copy of
    // them is made. pointAt is called from several threads at once, and only while building.
    TSpatialIndex(std::size_t count,
                  const std::function<std::pair<double, double>(std::size_t)>& pointAt);

    // The number of points given, those that are never an answer included.
    std::size_t Size() const;

    // Up to `count` nearest points, nearest first; only those within maxKm (inclusive). Nothing
    // for a point whose coordinates are not finite, for count 0 or a negative or NaN maxKm.
    std::vector<TNeighbour> Nearest(double latitude, double longitude, std::size_t count,
                                    double maxKm = std::numeric_limits<double>::infinity()) const;
    // The same into `found`, whose storage is reused: for many searches in a row.
    void Nearest(double latitude, double longitude, std::size_t count, double maxKm,
                 std::vector<TNeighbour>& found) const;

    // As Nearest, but ranked by the chord to each point as the index keeps it, in single precision,
    // and with the distance worked out from that chord: points whose distances differ by less than
    // a metre may change places, and a distance may be a metre off. It spares the exact distance of
    // every point that may be an answer, for many searches where a metre does not matter.
    void NearestRoughly(double latitude, double longitude, std::size_t count, double maxKm,
                        std::vector<TNeighbour>& found) const;

    // The positions of the answerable points in an order that keeps near points together:
    // searches made in this order find their answers in memory the previous search touched.
    std::vector<std::size_t> SpatialOrder() const;

private:
    // A point as a unit vector, in single precision to keep the tree small; the distance of an
    // answer comes from its exact coordinates.
    struct TNode {
        float Xyz[3];
        uint32_t Index;
    };
    struct TSearch;

    using TRuns = std::vector<std::pair<uint32_t, uint32_t>>;
    // Builds the tree of the nodes [lo, hi) on up to `threads` threads, adding the runs of one
    // point it leaves unsplit to `runs`.
    void Build(std::size_t lo, std::size_t hi, TRuns& runs, unsigned threads);
    // Whether the nodes [lo, hi) lie at one point (as single-precision vectors).
    bool SamePoints(std::size_t lo, std::size_t hi) const;
    // Marks the runs of one point that Build left unsplit, once the exact coordinates are known.
    void MarkRuns(const TRuns& runs);
    void Search(TSearch& search, std::size_t lo, std::size_t hi) const;
    void Nearest(double latitude, double longitude, std::size_t count, double maxKm, bool exact,
                 std::vector<TNeighbour>& found) const;

    std::size_t FSize = 0;
    // The points in tree order: the node of a range [lo, hi) is its middle, splitting the range
    // on the axis FAxes holds at the same position. A range of more than a leaf's points at one
    // point is not split (a thousand copies of one point would make a search visit them all):
    // FAxes at its middle says SameRun when their exact coordinates are one too, the
    // run then in the order of the points' indexes, or ScanRun when they are not.
    std::vector<TNode> FNodes;
    std::vector<uint8_t> FAxes;
    static constexpr uint8_t SameRun = 3;
    static constexpr uint8_t ScanRun = 4;
    // What the exact distance of a candidate needs, by position in FNodes: its coordinates as
    // given, in degrees (the latitude's radians and cosine are worked out when asked).
    struct TExact {
        double Latitude;
        double Longitude;
    };
    std::vector<TExact> FExact;
};

} // namespace norvanta
