#include "data/Median.h"

#include <algorithm>
#include <cmath>

namespace norvanta {

namespace {

constexpr double kMadToSigma = 1.4826;

// The median of one to eight values: sorted by a fixed network of 19 comparisons, which has no
// branch to mispredict, the places past the values filled with +infinity so that the values come
// first. The check of a place takes a dozen medians of its (mostly eight) neighbours' figures.
double SmallMedian(const double* values, size_t count) {
    double v[8];
    for (size_t k = 0; k < 8; ++k)
        v[k] = k < count ? values[k] : INFINITY;
    const auto order = [&v](int a, int b) {
        const double low = std::min(v[a], v[b]);
        v[b] = std::max(v[a], v[b]);
        v[a] = low;
    };
    order(0, 2), order(1, 3), order(4, 6), order(5, 7);
    order(0, 4), order(1, 5), order(2, 6), order(3, 7);
    order(0, 1), order(2, 3), order(4, 5), order(6, 7);
    order(2, 4), order(3, 5);
    order(1, 4), order(3, 6);
    order(1, 2), order(3, 4), order(5, 6);
    const size_t half = count / 2;
    return count % 2 ? v[half] : (v[half - 1] + v[half]) / 2;
}

} // namespace

double Median(std::vector<double>& values) {
    if (values.size() <= 8)
        return SmallMedian(values.data(), values.size());
    const size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + half, values.end());
    const double upper = values[half];
    if (values.size() % 2)
        return upper;
    return (*std::max_element(values.begin(), values.begin() + half) + upper) / 2;
}

double Spread(std::vector<double>& values, double median) {
    for (double& v : values)
        v = std::fabs(v - median);
    return kMadToSigma * Median(values);
}

} // namespace norvanta
