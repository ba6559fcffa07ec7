#include "data/HoursDesign.h"

#include "data/Psychrometrics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace norvanta {

namespace {

// Hours within this of a design value count as coincident with it.
constexpr double kNear = 0.5;
// Fewer coincident hours than this, and the nearest ones are taken instead.
constexpr size_t kFewest = 3;
constexpr size_t kNearest = 5;

// The mean of value(hour) over the hours whose dry bulb lies within kNear of `target` (among
// those for which has(hour) holds), or over the kNearest hours nearest it when fewer than
// kFewest do. NaN when no hour has the value.
template <class THas, class TValue>
double Coincident(const std::vector<THour>& hours, double target, THas has, TValue value) {
    std::vector<const THour*> near;
    for (const THour& h : hours)
        if (std::fabs(h.DryBulb - target) <= kNear && has(h))
            near.push_back(&h);
    if (near.size() < kFewest) {
        std::vector<const THour*> all;
        for (const THour& h : hours)
            if (!std::isnan(h.DryBulb) && has(h))
                all.push_back(&h);
        const size_t take = std::min(kNearest, all.size());
        std::partial_sort(
            all.begin(), all.begin() + take, all.end(), [target](const THour* a, const THour* b) {
                return std::fabs(a->DryBulb - target) < std::fabs(b->DryBulb - target);
            });
        all.resize(take);
        near = std::move(all);
    }
    if (near.empty())
        return std::nan("");
    double sum = 0;
    for (const THour* h : near)
        sum += value(*h);
    return sum / static_cast<double>(near.size());
}

std::string Counted(size_t n, const char* what) {
    return std::to_string(n) + (n == 1 ? " hour" : " hours") + " without " + what;
}

// The moisture letter of ASHRAE 169 for a thermal zone below 7: marine C, dry B, humid A.
// Empty where the precipitation is missing from any hour.
std::string MoistureLetter(const THourlyRecords& records, const std::array<double, 13>& monthMean,
                           double annualMean, double latitude) {
    std::array<double, 13> rain{};
    for (const THour& h : records.Hours) {
        if (std::isnan(h.Precipitation))
            return {};
        rain[h.Month] += h.Precipitation;
    }
    const double years = static_cast<double>(records.Years());
    double annual = 0; // mm a year
    for (int m = 1; m <= 12; ++m) {
        rain[m] /= years;
        annual += rain[m];
    }
    double coldest = monthMean[1], warmest = monthMean[1];
    int warmMonths = 0;
    for (int m = 1; m <= 12; ++m) {
        coldest = std::min(coldest, monthMean[m]);
        warmest = std::max(warmest, monthMean[m]);
        warmMonths += monthMean[m] > 10;
    }
    // The cold season: October to March north of the equator, April to September south of it.
    double wettestCold = 0, driestWarm = 1e300;
    for (int m = 1; m <= 12; ++m) {
        const bool cold = (m >= 10 || m <= 3) == (latitude >= 0);
        if (cold)
            wettestCold = std::max(wettestCold, rain[m]);
        else
            driestWarm = std::min(driestWarm, rain[m]);
    }
    if (coldest > -3 && coldest < 18 && warmest < 22 && warmMonths >= 4 &&
        wettestCold >= 3 * driestWarm)
        return "C";
    // Dry: P < 2.0·(T + 7), P in centimetres a year, T the annual mean in °C.
    if (annual / 10 < 2.0 * (annualMean + 7))
        return "B";
    return "A";
}

// Sorts the ends of `values` that the design percentiles read (their lowest and highest 2.5 %),
// each value at its rank: two selections and two short sorts instead of sorting every hour.
void SortEnds(std::vector<double>& values) {
    const size_t n = values.size();
    const size_t low = n / 40 + 2, high = n - n / 40 - 2;
    if (n < 1000) {
        std::sort(values.begin(), values.end());
        return;
    }
    std::nth_element(values.begin(), values.begin() + high, values.end());
    std::sort(values.begin() + high, values.end());
    std::nth_element(values.begin(), values.begin() + low, values.begin() + high);
    std::sort(values.begin(), values.begin() + low + 1);
}

} // namespace

double Percentile(const std::vector<double>& sorted, double p) {
    const double rank = p * static_cast<double>(sorted.size() - 1);
    const size_t low = static_cast<size_t>(std::floor(rank));
    if (low + 1 >= sorted.size())
        return sorted.back();
    return sorted[low] + (rank - static_cast<double>(low)) * (sorted[low + 1] - sorted[low]);
}

int ThermalZone(double hdd, double cdd) {
    if (cdd > 6000)
        return 0;
    if (cdd > 5000)
        return 1;
    if (cdd > 3500)
        return 2;
    if (hdd <= 2000)
        return 3;
    if (hdd <= 3000)
        return 4;
    if (hdd <= 4000)
        return 5;
    if (hdd <= 5000)
        return 6;
    if (hdd <= 7000)
        return 7;
    return 8;
}

THoursDesign DesignFromHours(const THourlyRecords& records, double elevation, double latitude,
                             const THoursChoice& choice) {
    const std::vector<THour>& hours = records.Hours;
    THoursDesign d;
    d.Years = records.Years();
    d.Hours = hours.size();

    std::vector<double> dry;
    dry.reserve(hours.size());
    size_t noDewPoint = 0, noPressure = 0, noWind = 0;
    for (const THour& h : hours) {
        if (!std::isnan(h.DryBulb))
            dry.push_back(h.DryBulb);
        noDewPoint += std::isnan(h.DewPoint);
        noPressure += std::isnan(h.Pressure);
        noWind += std::isnan(h.WindSpeed);
    }
    if (dry.empty())
        throw EHourlyRecordsError("no hour carries a dry bulb");
    if (dry.size() < hours.size())
        d.Notes.push_back(Counted(hours.size() - dry.size(), "a dry bulb"));
    if (noDewPoint)
        d.Notes.push_back(Counted(noDewPoint, "a dew point"));
    if (noPressure)
        d.Notes.push_back(Counted(noPressure, "a usable pressure (the standard atmosphere's "
                                              "taken)"));
    if (noWind)
        d.Notes.push_back(Counted(noWind, "a wind speed"));

    SortEnds(dry);
    d.Heating996 = Percentile(dry, 0.004);
    d.Heating990 = Percentile(dry, 0.01);
    d.Cooling004 = Percentile(dry, 0.996);
    d.Cooling010 = Percentile(dry, 0.99);
    d.Cooling020 = Percentile(dry, 0.98);

    const double standard = StandardPressure(elevation);
    auto hasDewPoint = [](const THour& h) { return !std::isnan(h.DewPoint); };
    auto wetBulb = [standard](const THour& h) {
        return WetBulb(h.DryBulb, h.DewPoint, std::isnan(h.Pressure) ? standard : h.Pressure);
    };
    d.WetBulb004 = Coincident(hours, d.Cooling004, hasDewPoint, wetBulb);
    d.WetBulb010 = Coincident(hours, d.Cooling010, hasDewPoint, wetBulb);
    d.WetBulb020 = Coincident(hours, d.Cooling020, hasDewPoint, wetBulb);
    if (std::isnan(d.WetBulb004))
        throw EHourlyRecordsError("no hour carries a dew point");

    d.Heating = choice.Heating == 990 ? d.Heating990 : d.Heating996;
    d.Cooling = choice.Cooling == 20   ? d.Cooling020
                : choice.Cooling == 10 ? d.Cooling010
                                       : d.Cooling004;
    d.CoolingWetBulb = choice.Cooling == 20   ? d.WetBulb020
                       : choice.Cooling == 10 ? d.WetBulb010
                                              : d.WetBulb004;
    auto windNear = [&hours](double target) {
        return Coincident(
            hours, target, [](const THour& h) { return !std::isnan(h.WindSpeed); },
            [](const THour& h) { return h.WindSpeed; });
    };
    d.HeatingWind = windNear(d.Heating);
    if (std::isnan(d.HeatingWind))
        throw EHourlyRecordsError("no hour carries a wind speed");
    d.Wind996 = windNear(d.Heating996);
    d.Wind004 = windNear(d.Cooling004);

    // Per month (all years together) and per day: sums and extremes of the dry bulb.
    std::array<double, 13> monthSum{}, monthMean{};
    std::array<size_t, 13> monthCount{};
    struct TDay {
        int Month;
        double Low, High, Sum;
        size_t Count;
    };
    std::vector<TDay> days;
    days.reserve(hours.size() / 24 + 1);
    double maxSum = 0, minSum = 0, total = 0;
    size_t yearsWithValues = 0;
    for (size_t y = 0; y < records.Years(); ++y) {
        const size_t end = y + 1 < records.Years() ? records.YearStarts[y + 1] : hours.size();
        double high = -1e300, low = 1e300;
        for (size_t i = records.YearStarts[y]; i < end; ++i) {
            const THour& h = hours[i];
            if (i == records.YearStarts[y] || h.Hour == 1)
                days.push_back({h.Month, 1e300, -1e300, 0, 0});
            if (std::isnan(h.DryBulb))
                continue;
            TDay& day = days.back();
            day.Low = std::min(day.Low, h.DryBulb);
            day.High = std::max(day.High, h.DryBulb);
            day.Sum += h.DryBulb;
            ++day.Count;
            monthSum[h.Month] += h.DryBulb;
            ++monthCount[h.Month];
            high = std::max(high, h.DryBulb);
            low = std::min(low, h.DryBulb);
            total += h.DryBulb;
        }
        if (high >= low) {
            maxSum += high;
            minSum += low;
            ++yearsWithValues;
        }
    }
    d.MaxDryBulb = maxSum / static_cast<double>(yearsWithValues);
    d.MinDryBulb = minSum / static_cast<double>(yearsWithValues);
    for (int m = 1; m <= 12; ++m) {
        monthMean[m] =
            monthCount[m] ? monthSum[m] / static_cast<double>(monthCount[m]) : std::nan("");
        if (!std::isnan(monthMean[m]) &&
            (d.WarmestMonth == 0 || monthMean[m] > monthMean[d.WarmestMonth]))
            d.WarmestMonth = m;
        if (!std::isnan(monthMean[m]) &&
            (d.ColdestMonth == 0 || monthMean[m] < monthMean[d.ColdestMonth]))
            d.ColdestMonth = m;
    }

    double rangeSum = 0, hdd = 0, cdd = 0;
    size_t rangeDays = 0;
    for (const TDay& day : days) {
        if (day.Count == 0)
            continue;
        if (day.Month == d.WarmestMonth) {
            rangeSum += day.High - day.Low;
            ++rangeDays;
        }
        const double mean = day.Sum / static_cast<double>(day.Count);
        hdd += std::max(0.0, 18 - mean);
        cdd += std::max(0.0, mean - 10);
    }
    d.Range = rangeSum / static_cast<double>(rangeDays);
    d.HeatingDegreeDays = hdd / static_cast<double>(d.Years);
    d.CoolingDegreeDays = cdd / static_cast<double>(d.Years);

    const int zone = ThermalZone(d.HeatingDegreeDays, d.CoolingDegreeDays);
    d.ClimateZone = std::to_string(zone);
    if (zone < 7)
        d.ClimateZone +=
            MoistureLetter(records, monthMean, total / static_cast<double>(dry.size()), latitude);
    return d;
}

} // namespace norvanta
