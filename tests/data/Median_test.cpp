// The median and the spread by median absolute deviation, against sorting.
#include "data/Median.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace norvanta;

namespace {

double SortedMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

struct MedianCase {
    std::vector<double> values;
    double median, spread;
};

TEST(Median, SmallTablesByHand) {
    const MedianCase cases[] = {
        {{5}, 5, 0},
        {{2, 1}, 1.5, 1.4826 * 0.5},
        {{3, 1, 2}, 2, 1.4826},
        // One wild value moves neither figure.
        {{1, 2, 3, 4, 100}, 3, 1.4826},
        {{-14.4, -13.9, -15.2, -2.1, -14.8, -14.0, -13.1}, -14.0, 1.4826 * 0.8},
        {{7, 7, 7, 7, 7, 7, 7, 7}, 7, 0},
        {{-INFINITY, 0, 1, 2, INFINITY}, 1, 1.4826},
        {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 4.5, 1.4826 * 2.5},
    };
    for (const MedianCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.values));
        std::vector<double> values = c.values;
        EXPECT_EQ(Median(values), c.median);
        values = c.values;
        EXPECT_NEAR(Spread(values, c.median), c.spread, 1e-12);
    }
}

// Every count the check meets and a few past it, in many orders, with ties and infinities: a
// comparison missing from the sorting of small counts shows as a wrong median for some order.
TEST(Median, EqualsSortingForEveryCountAndOrder) {
    std::mt19937 random(1216);
    std::uniform_int_distribution<int> small(-6, 6);
    for (size_t count = 1; count <= 12; ++count)
        for (int round = 0; round < 4000; ++round) {
            std::vector<double> values(count);
            for (double& v : values) {
                const int pick = small(random);
                v = pick == 6 ? INFINITY : pick == -6 ? -INFINITY : pick * 1.25;
            }
            SCOPED_TRACE(testing::PrintToString(values));
            const double expected = SortedMedian(values);
            std::vector<double> copy = values;
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(Median(copy)));
            else
                ASSERT_EQ(Median(copy), expected);
        }
}

} // namespace
