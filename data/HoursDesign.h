// The design conditions of a place computed from the hourly records of its weather files, by
// fixed definitions anyone can recompute: percentiles of the hourly dry bulb by linear
// interpolation, coincident values as means of the hours near a design value, the wet bulb by
// the Handbook of Fundamentals' psychrometric equations, and the ASHRAE 169 climate zone.
#pragma once

#include "data/HourlyRecords.h"

#include <string>
#include <vector>

namespace norvanta {

// The value at rank p·(n−1) of `sorted` (ascending, not empty), p from 0 to 1, interpolated
// linearly between the two neighbouring ranks.
double Percentile(const std::vector<double>& sorted, double p);

// Which of the design values a place takes.
struct THoursChoice {
    int Heating = 996; // 996: the 0.4th percentile (99.6 %); 990: the 1st (99 %)
    int Cooling = 4;   // 4, 10, 20: the 99.6th, 99th, 98th percentile (0.4, 1, 2 %)
};

struct THoursDesign {
    // Dry bulb percentiles, °C: heating 99.6 % and 99 %; cooling 0.4 %, 1 %, 2 %.
    double Heating996 = 0, Heating990 = 0;
    double Cooling004 = 0, Cooling010 = 0, Cooling020 = 0;
    // The mean coincident wet bulb of each cooling dry bulb, °C.
    double WetBulb004 = 0, WetBulb010 = 0, WetBulb020 = 0;
    // The chosen values of the place.
    double Heating = 0, Cooling = 0, CoolingWetBulb = 0;
    double HeatingWind = 0;          // mean wind speed near the chosen heating value, m/s
    double Wind996 = 0, Wind004 = 0; // the same near the 99.6 % heating and 0.4 % cooling values
    double Range = 0;                // mean daily range of the warmest month, K
    double MaxDryBulb = 0, MinDryBulb = 0;  // means of the yearly extremes, °C
    int WarmestMonth = 0, ColdestMonth = 0; // 1-12, by mean dry bulb
    double HeatingDegreeDays = 0;           // base 18 °C, a year
    double CoolingDegreeDays = 0;           // base 10 °C, a year
    std::string ClimateZone; // ASHRAE 169, e.g. "4A"; the number alone without a letter
    size_t Years = 0, Hours = 0;
    // "N hours without a dry bulb", ... for values the records lack; empty when none.
    std::vector<std::string> Notes;
};

// Computes the design values from the records (whole years, see ReadEpwHours) of a station at
// `elevation` metres and `latitude` degrees north. Hours that lack a value are left out of the
// values that need it; an hour without a usable pressure takes the standard atmosphere's.
// Raises EHourlyRecordsError when no hour carries a dry bulb.
THoursDesign DesignFromHours(const THourlyRecords& records, double elevation, double latitude,
                             const THoursChoice& choice = {});

// The ASHRAE 169 thermal zone (0-8) of a station's annual degree-days.
int ThermalZone(double heatingDegreeDays18, double coolingDegreeDays10);

} // namespace norvanta
