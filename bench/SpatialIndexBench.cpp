// Times the nearest-place index over a million points spread over the sphere: the build, the
// nearest 10 of random points, and checks a sample of answers against comparing every point.
#include "BenchTiming.h"
#include "data/SpatialIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <random>
#include <vector>

using namespace norvanta;

namespace {

// Processor time of this process, so that other work on a shared machine counts less.
double CpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Milliseconds(double start) {
    return CpuMilliseconds() - start;
}

} // namespace

int main() {
    constexpr std::size_t kPoints = 1000000;
    constexpr int kRuns = 5;
    constexpr int kQueries = 10000;
    constexpr int kChecked = 100;

    std::mt19937 random(1);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> longitude(-180.0, 180.0);
    std::vector<std::pair<double, double>> points(kPoints);
    for (auto& point : points) {
        point = {std::asin(unit(random)) * 180.0 / std::numbers::pi, longitude(random)};
    }
    std::vector<std::pair<double, double>> queries(kQueries);
    for (auto& query : queries) {
        query = {std::asin(unit(random)) * 180.0 / std::numbers::pi, longitude(random)};
    }

    // The floor: sorting a million numbers, which any index of the points must at least match.
    std::vector<double> sorts;
    for (int run = 0; run < kRuns; ++run) {
        std::vector<double> latitudes(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            latitudes[i] = points[i].first;
        }
        const double start = CpuMilliseconds();
        std::sort(latitudes.begin(), latitudes.end());
        sorts.push_back(Milliseconds(start));
    }

    std::vector<double> builds;
    std::vector<double> searches;
    std::vector<double> everyPoint;
    std::vector<double> everyPointRoughly;
    TSpatialIndex index;
    for (int run = 0; run < kRuns; ++run) {
        double start = CpuMilliseconds();
        index = TSpatialIndex(points);
        builds.push_back(Milliseconds(start));
        start = CpuMilliseconds();
        std::size_t found = 0;
        for (const auto& [latitude, lon] : queries) {
            found += index.Nearest(latitude, lon, 10).size();
        }
        searches.push_back(Milliseconds(start) / kQueries);
        if (found != 10u * kQueries) {
            std::printf("wrong number of answers: %zu\n", found);
            return 1;
        }
        // As the check asks: the nearest 9 within 300 km of every point, in the index's order.
        const std::vector<std::size_t> order = index.SpatialOrder();
        std::vector<TNeighbour> near;
        found = 0;
        start = CpuMilliseconds();
        for (const std::size_t i : order) {
            index.Nearest(points[i].first, points[i].second, 9, 300, near);
            found += near.size();
        }
        everyPoint.push_back(Milliseconds(start));
        std::size_t roughly = 0;
        start = CpuMilliseconds();
        for (const std::size_t i : order) {
            index.NearestRoughly(points[i].first, points[i].second, 9, 300, near);
            roughly += near.size();
        }
        everyPointRoughly.push_back(Milliseconds(start));
        if (roughly != found) {
            std::printf("the rough search found %zu answers, the exact %zu\n", roughly, found);
            return 1;
        }
        if (found < kPoints) {
            std::printf("wrong number of answers: %zu\n", found);
            return 1;
        }
    }
    std::printf("spatial index of %zu points (processor time): build %.1f ms, nearest 10 %.4f ms; "
                "sorting %zu numbers %.1f ms (medians of %d)\n",
                kPoints, Median(builds), Median(searches), kPoints, Median(sorts), kRuns);
    std::printf("the nearest 9 within 300 km of every point, in the index's order: %.1f ms, "
                "roughly %.1f ms\n",
                Median(everyPoint), Median(everyPointRoughly));

    // Every answer of a sample equals the ten nearest by comparing every point.
    double start = CpuMilliseconds();
    for (int q = 0; q < kChecked; ++q) {
        const auto [latitude, lon] = queries[q];
        std::vector<TNeighbour> all(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            all[i] = {i, GreatCircleKm(latitude, lon, points[i].first, points[i].second)};
        }
        std::partial_sort(all.begin(), all.begin() + 10, all.end(), [](auto& a, auto& b) {
            return a.Km < b.Km || (a.Km == b.Km && a.Index < b.Index);
        });
        const auto answer = index.Nearest(latitude, lon, 10);
        for (int i = 0; i < 10; ++i) {
            if (answer[i].Index != all[i].Index || answer[i].Km != all[i].Km) {
                std::printf("query %d differs from comparing every point\n", q);
                return 1;
            }
        }
    }
    std::printf("comparing every point: %.1f ms per query; %d queries agree\n",
                Milliseconds(start) / kChecked, kChecked);
    return 0;
}
