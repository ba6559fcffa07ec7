#include "data/Psychrometrics.h"

#include <algorithm>
#include <cmath>

namespace norvanta {

namespace {

// The ratio of the molar masses of water and dry air, as the Handbook takes it.
constexpr double kMolarRatio = 0.621945;
constexpr double kKelvin = 273.15;
constexpr double kTolerance = 0.001;

// The humidity ratio the wet-bulb relation gives for dry bulb `t` and wet bulb `ts`.
double RelationHumidityRatio(double t, double ts, double p) {
    const double ws = HumidityRatio(SaturationPressure(ts), p);
    if (ts >= 0)
        return ((2501 - 2.326 * ts) * ws - 1.006 * (t - ts)) / (2501 + 1.86 * t - 4.186 * ts);
    return ((2830 - 0.24 * ts) * ws - 1.006 * (t - ts)) / (2830 + 1.86 * t - 2.1 * ts);
}

} // namespace

double SaturationPressure(double t) {
    const double T = t + kKelvin;
    if (t < 0)
        return std::exp(-5.6745359e3 / T + 6.3925247 - 9.6778430e-3 * T + 6.2215701e-7 * T * T +
                        2.0747825e-9 * T * T * T - 9.4840240e-13 * T * T * T * T +
                        4.1635019 * std::log(T));
    return std::exp(-5.8002206e3 / T + 1.3914993 - 4.8640239e-2 * T + 4.1764768e-5 * T * T -
                    1.4452093e-8 * T * T * T + 6.5459673 * std::log(T));
}

double HumidityRatio(double pw, double p) {
    return kMolarRatio * pw / (p - pw);
}

double WetBulbFromHumidityRatio(double t, double w, double p) {
    // The relation's humidity ratio rises with the wet bulb; the wet bulb of perfectly dry air
    // lies far below any dry bulb of the weather, and that of saturated air is the dry bulb.
    double low = t - 60, high = t;
    while (high - low > kTolerance) {
        const double mid = (low + high) / 2;
        if (RelationHumidityRatio(t, mid, p) > w)
            high = mid;
        else
            low = mid;
    }
    return (low + high) / 2;
}

double WetBulb(double t, double td, double p) {
    const double w = HumidityRatio(SaturationPressure(std::min(td, t)), p);
    return WetBulbFromHumidityRatio(t, w, p);
}

double StandardPressure(double elevation) {
    return 101325 * std::pow(1 - 2.25577e-5 * elevation, 5.2559);
}

} // namespace norvanta
