// Great-circle distance and the nearest-point index, checked against comparing every point.
#include "data/SpatialIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <sched.h>

using namespace norvanta;

namespace {

constexpr double HalfCircumference = std::numbers::pi * EarthRadiusKm;
constexpr double KmPerDegree = HalfCircumference / 180.0;

std::vector<TNeighbour> BruteForce(const std::vector<std::pair<double, double>>& points,
                                   double latitude, double longitude, std::size_t count,
                                   double maxKm) {
    std::vector<TNeighbour> all;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double km = GreatCircleKm(latitude, longitude, points[i].first, points[i].second);
        if (km <= maxKm) {
            all.push_back({i, km});
        }
    }
    const auto closer = [](const TNeighbour& a, const TNeighbour& b) {
        return a.Km < b.Km || (a.Km == b.Km && a.Index < b.Index);
    };
    const std::size_t kept = std::min(count, all.size());
    std::partial_sort(all.begin(), all.begin() + kept, all.end(), closer);
    all.resize(kept);
    return all;
}

// Points spread over the sphere, with crowds where the coordinates wrap: at both poles, on both
// sides of the date line, and repeated points that tie in distance.
std::vector<std::pair<double, double>> RandomPoints(std::mt19937& random, std::size_t count) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> longitude(-180.0, 180.0);
    std::uniform_real_distribution<double> near(0.0, 0.5);
    std::vector<std::pair<double, double>> points;
    while (points.size() < count) {
        switch (points.size() % 6) {
        case 0:
        case 1:
            // Uniform on the sphere.
            points.push_back(
                {std::asin(unit(random)) * 180.0 / std::numbers::pi, longitude(random)});
            break;
        case 2:
            points.push_back({90.0 - near(random), longitude(random)});
            break;
        case 3:
            points.push_back({-90.0 + near(random), longitude(random)});
            break;
        case 4:
            points.push_back({unit(random) * 60.0,
                              unit(random) < 0 ? -180.0 + near(random) : 180.0 - near(random)});
            break;
        case 5:
            points.push_back(points[random() % points.size()]);
            break;
        }
    }
    return points;
}

struct DistanceCase {
    const char* what;
    double lat1, lon1, lat2, lon2;
    double km;
};

TEST(SpatialIndex, GreatCircleDistances) {
    const DistanceCase cases[] = {
        {"same point", 12.5, 45.25, 12.5, 45.25, 0.0},
        {"one degree of the equator", 0, 10, 0, 11, KmPerDegree},
        {"one degree of a meridian", 10, 7, 11, 7, KmPerDegree},
        {"across the date line", 0, 179.5, 0, -179.5, KmPerDegree},
        {"the date line from both sides", 20, 180, 20, -180, 0.0},
        {"north pole at any longitude", 90, 0, 90, 123, 0.0},
        {"south pole at any longitude", -90, -170, -90, 35, 0.0},
        {"pole to pole", 90, 0, -90, 0, HalfCircumference},
        {"over the pole", 89, 0, 89, 180, 2 * KmPerDegree},
        {"antipodes", 10, 20, -10, -160, HalfCircumference},
        {"antipodes on the equator", 0, 0, 0, 180, HalfCircumference},
        // Rounding takes the haversine of these just past 1.
        {"antipodes near the poles", -88.91278, -179.7236, 88.91278, -179.7236 + 180,
         HalfCircumference},
        {"London to Paris", 51.5074, -0.1278, 48.8566, 2.3522, 343.556},
        {"Sydney to Oslo", -33.87, 151.21, 59.91, 10.75, 15949.81},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double km = GreatCircleKm(c.lat1, c.lon1, c.lat2, c.lon2);
        EXPECT_NEAR(km, c.km, c.km > 300 ? 0.1 : 1e-6);
        EXPECT_DOUBLE_EQ(km, GreatCircleKm(c.lat2, c.lon2, c.lat1, c.lon1));
    }
    EXPECT_TRUE(std::isnan(GreatCircleKm(NAN, 0, 0, 0)));
}

TEST(SpatialIndex, NearestEqualsComparingEveryPoint) {
    std::mt19937 random(20261216);
    const auto points = RandomPoints(random, 10000);
    const TSpatialIndex index(points);
    ASSERT_EQ(index.Size(), points.size());

    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> longitude(-180.0, 180.0);
    const std::size_t counts[] = {1, 5, 10, 100};
    for (int q = 0; q < 600; ++q) {
        double latitude = std::asin(unit(random)) * 180.0 / std::numbers::pi;
        double lon = longitude(random);
        switch (q % 6) {
        case 1:
            latitude = q % 12 == 1 ? 90.0 : -90.0;
            break;
        case 2:
            lon = q % 12 == 2 ? 180.0 : -180.0;
            break;
        case 3: {
            // The antipode of a point: every other point is nearer than it.
            const auto& p = points[random() % points.size()];
            latitude = -p.first;
            lon = p.second > 0 ? p.second - 180.0 : p.second + 180.0;
            break;
        }
        case 4:
            std::tie(latitude, lon) = points[random() % points.size()];
            break;
        default:
            break;
        }
        const std::size_t count = counts[q % 4];
        const double maxKm =
            q % 5 == 0 ? 1000.0 * (q % 7) : std::numeric_limits<double>::infinity();
        SCOPED_TRACE(testing::Message() << "query " << q << " at " << latitude << ", " << lon
                                        << ", count " << count << ", within " << maxKm);
        const auto expected = BruteForce(points, latitude, lon, count, maxKm);
        const auto actual = index.Nearest(latitude, lon, count, maxKm);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(actual[i].Index, expected[i].Index) << "answer " << i;
            ASSERT_EQ(actual[i].Km, expected[i].Km) << "answer " << i;
        }
    }
}

// The rough search gives the answers of the exact one, but where two distances differ by less than
// its metre, with distances a metre off at the most.
TEST(SpatialIndex, TheRoughSearchAgreesToAMetre) {
    std::mt19937 random(1217);
    const auto points = RandomPoints(random, 20000);
    const TSpatialIndex index(points);
    std::vector<TNeighbour> rough;
    for (std::size_t q = 0; q < 3000; ++q) {
        const auto [latitude, lon] = points[(q * 7919) % points.size()];
        const std::size_t count = q % 3 == 0 ? 40 : 9;
        const double maxKm = q % 2 ? 300.0 : std::numeric_limits<double>::infinity();
        SCOPED_TRACE(testing::Message() << "query " << q << ", count " << count);
        const auto exact = index.Nearest(latitude, lon, count, maxKm);
        index.NearestRoughly(latitude, lon, count, maxKm, rough);
        ASSERT_EQ(rough.size(), exact.size());
        for (std::size_t i = 0; i < exact.size(); ++i) {
            ASSERT_NEAR(rough[i].Km, exact[i].Km, 0.001) << "answer " << i;
            if (rough[i].Index != exact[i].Index) {
                const double other = GreatCircleKm(latitude, lon, points[rough[i].Index].first,
                                                   points[rough[i].Index].second);
                ASSERT_NEAR(other, exact[i].Km, 0.002) << "answer " << i;
            }
        }
    }
    // A limit three metres short of a point keeps it out, three metres past it takes it in.
    const TSpatialIndex line({{0, 300.003 / KmPerDegree}, {0, 299.997 / KmPerDegree}});
    line.NearestRoughly(0, 0, 5, 300, rough);
    ASSERT_EQ(rough.size(), 1u);
    EXPECT_EQ(rough[0].Index, 1u);
}

// Thousands of places at one point (a generated source, places given 0, 0 for "unknown"): the
// answers there are the lowest indexes, and points that differ below single precision are still
// told apart by their exact distance.
TEST(SpatialIndex, CrowdsAtOnePoint) {
    std::mt19937 random(7);
    const double oslo = 59.9, justNorth = 59.9 + 1e-9; // one point in single precision
    std::vector<std::pair<double, double>> points = RandomPoints(random, 3000);
    // The points just north come first: a search at Oslo must pass over their lower indexes.
    for (int i = 0; i < 6000; ++i) {
        points.push_back(i < 3000 ? std::pair(justNorth, 10.7) : std::pair(oslo, 10.7));
        if (i % 7 == 0)
            points.push_back({0, 0});
    }
    const TSpatialIndex index(points);
    const std::pair<double, double> queries[] = {
        {oslo, 10.7}, {justNorth, 10.7}, {90, 0},    {59.8, 10.6},
        {0, 0},       {0.001, -0.001},   {-60, -170}};
    for (const auto& [latitude, lon] : queries)
        for (const std::size_t count : {1, 9, 100, 2500, 5000}) {
            SCOPED_TRACE(testing::Message() << latitude << ", " << lon << ", count " << count);
            const auto expected = BruteForce(points, latitude, lon, count, 1e9);
            const auto actual = index.Nearest(latitude, lon, count);
            ASSERT_EQ(actual.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(actual[i].Index, expected[i].Index) << "answer " << i;
                ASSERT_EQ(actual[i].Km, expected[i].Km) << "answer " << i;
            }
        }
}

// Sets this thread's cores (which the index's threads take as theirs) for the life of the object.
class TCores {
public:
    explicit TCores(int cores) {
        sched_getaffinity(0, sizeof FSaved, &FSaved);
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0, set = 0; cpu < CPU_SETSIZE && set < cores; ++cpu)
            if (CPU_ISSET(cpu, &FSaved)) {
                CPU_SET(cpu, &some);
                ++set;
            }
        sched_setaffinity(0, sizeof some, &some);
    }
    ~TCores() { sched_setaffinity(0, sizeof FSaved, &FSaved); }

private:
    cpu_set_t FSaved;
};

// An index large enough to be built on several threads, from a function over places kept
// elsewhere (in single precision, some off the globe), answers exactly as one built on a single
// core from a copy of the points: the same neighbours in the same order, ties included, at the
// poles, across the date line and in crowds at one point.
TEST(SpatialIndex, ALargeIndexFromAPointFunctionAnswersAsOneCoreDoes) {
    std::mt19937 random(38);
    struct TPlace {
        float Latitude, Longitude;
    };
    std::vector<TPlace> places;
    for (const auto& [latitude, lon] : RandomPoints(random, 120000))
        places.push_back({static_cast<float>(latitude), static_cast<float>(lon)});
    for (std::size_t i = 0; i < places.size(); i += 997)
        places[i].Latitude = NAN;
    // The poles exactly, the date line from both sides, and crowds of one point in both halves.
    for (std::size_t i = 1; i < places.size(); i += 1009) {
        places[i].Latitude = i % 2 ? 90.0f : -90.0f;
        places[i + 1] = {places[i + 2].Latitude, 180.0f};
        places[i + 3] = {places[i + 2].Latitude, -180.0f};
    }
    for (const std::size_t first : {std::size_t{5000}, places.size() - 4000})
        for (std::size_t i = first; i < first + 3000; i += 10)
            places[i] = {59.9f, 10.75f};
    std::vector<std::pair<double, double>> points;
    for (const TPlace& p : places)
        points.push_back({p.Latitude, p.Longitude});

    const TSpatialIndex onAll(places.size(), [&places](std::size_t i) {
        return std::pair<double, double>(places[i].Latitude, places[i].Longitude);
    });
    const TSpatialIndex onOne = [&] {
        const TCores one(1);
        return TSpatialIndex(points);
    }();
    ASSERT_EQ(onAll.Size(), places.size());
    std::vector<TNeighbour> all, one;
    for (std::size_t q = 0; q < 4000; ++q) {
        const auto [latitude, lon] =
            q % 1000 == 1 ? points[5000] : points[(q * 7919 + q / 3) % points.size()];
        const std::size_t count = q % 4 == 0 ? 40 : 9;
        SCOPED_TRACE(testing::Message() << "query " << q << " at " << latitude << ", " << lon);
        onAll.NearestRoughly(latitude, lon, count, 300, all);
        onOne.NearestRoughly(latitude, lon, count, 300, one);
        ASSERT_EQ(all.size(), one.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            ASSERT_EQ(all[i].Index, one[i].Index) << "answer " << i;
            ASSERT_EQ(all[i].Km, one[i].Km) << "answer " << i;
            // Points at one place tie, and the lower index goes first.
            if (i > 0 && points[all[i].Index] == points[all[i - 1].Index]) {
                ASSERT_LT(all[i - 1].Index, all[i].Index) << "answer " << i;
            }
        }
        if (q % 40 == 0 || q % 1000 == 1) {
            const auto expected = BruteForce(points, latitude, lon, count, 300);
            onAll.Nearest(latitude, lon, count, 300, all);
            ASSERT_EQ(all.size(), expected.size());
            for (std::size_t i = 0; i < all.size(); ++i) {
                ASSERT_EQ(all[i].Index, expected[i].Index) << "answer " << i;
                ASSERT_EQ(all[i].Km, expected[i].Km) << "answer " << i;
            }
        }
    }
}

TEST(SpatialIndex, AllPointsWhenAskedForMore) {
    const std::vector<std::pair<double, double>> points = {{0, 0},   {0, 1},  {0, 1},
                                                           {-90, 0}, {90, 0}, {0, 180}};
    const TSpatialIndex index(points);
    const auto all = index.Nearest(0, 0.25, 100);
    ASSERT_EQ(all.size(), points.size());
    const std::size_t order[] = {0, 1, 2, 3, 4, 5};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].Index, order[i]) << "answer " << i;
    }
    EXPECT_NEAR(all.back().Km, HalfCircumference - 0.25 * KmPerDegree, 1e-6);
}

TEST(SpatialIndex, LimitsAndOddInput) {
    const std::vector<std::pair<double, double>> points = {
        {0, 0}, {NAN, 0}, {0, 2}, {0, INFINITY}, {0, 3}};
    const TSpatialIndex index(points);
    EXPECT_EQ(index.Size(), 5u);

    // Points that are not finite are never answers.
    const auto all = index.Nearest(0, 0, 10);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Index, 0u);
    EXPECT_EQ(all[1].Index, 2u);
    EXPECT_EQ(all[2].Index, 4u);

    // The distance limit includes a point exactly at it.
    const double twoDegrees = GreatCircleKm(0, 0, 0, 2);
    EXPECT_EQ(index.Nearest(0, 0, 10, twoDegrees).size(), 2u);
    EXPECT_EQ(index.Nearest(0, 0, 10, std::nextafter(twoDegrees, 0.0)).size(), 1u);
    EXPECT_EQ(index.Nearest(0, 0, 10, 0.0).size(), 1u);

    EXPECT_TRUE(index.Nearest(0, 0, 0).empty());
    EXPECT_TRUE(index.Nearest(0, 0, 10, -1.0).empty());
    EXPECT_TRUE(index.Nearest(0, 0, 10, NAN).empty());
    EXPECT_TRUE(index.Nearest(NAN, 0, 10).empty());
    EXPECT_TRUE(index.Nearest(0, INFINITY, 10).empty());

    const TSpatialIndex empty;
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_TRUE(empty.Nearest(0, 0, 10).empty());
    EXPECT_TRUE(TSpatialIndex(std::vector<std::pair<double, double>>{}).Nearest(0, 0, 10).empty());
}

} // namespace
