// Robust statistics of a few values: the median, and the spread measured by the median absolute
// deviation, which one wild value does not move.
#pragma once

#include <vector>

namespace norvanta {

// The median of `values` (at least one), which it may reorder: the middle value, or the mean of
// the two middle values of an even count.
double Median(std::vector<double>& values);

// The spread of `values` (at least one) about their `median`: 1.4826 times the median absolute
// deviation. Overwrites `values`.
double Spread(std::vector<double>& values, double median);

} // namespace norvanta
