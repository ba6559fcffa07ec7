// Reads the hourly records of an EnergyPlus weather file (.epw): the data lines that follow its
// DATA PERIODS header line, into the few values the design conditions are computed from.
#pragma once

#include "base/Errors.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace norvanta {

// The hours of a weather file cannot be read; the message names the line ("line 1234: ...") or
// the header at fault, never the file (the caller adds it).
class EHourlyRecordsError : public Exception {
    using Exception::Exception;
};

// One hourly record. A value the file marks missing (its missing code, such as 99.9 for the dry
// bulb and 999999 for the pressure) or gives out of its physical range is NaN.
struct THour {
    int Month = 0, Day = 0, Hour = 0; // 1-12, 1-31, 1-24 (the hour ending at that time)
    double DryBulb = 0;               // °C
    double DewPoint = 0;              // °C
    double Pressure = 0;              // station pressure, Pa (30 to 120 kPa, else NaN)
    double WindSpeed = 0;             // m/s
    double Precipitation = 0;         // liquid precipitation depth, mm
};

// The hours of one or more files of one station, in order, split into whole calendar years.
struct THourlyRecords {
    std::vector<THour> Hours;
    std::vector<size_t> YearStarts; // the index of each year's first hour
    size_t Years() const { return YearStarts.size(); }
};

// Appends the hourly records of one .epw file (its whole text) to `into`. The file must hold
// hourly records (one record an hour) that make whole calendar years: each year from 1/1 hour 1
// to 12/31 hour 24 without a gap, 29 February there or not; a year ends where the next record
// is 1/1 hour 1 again. Raises EHourlyRecordsError naming the line for a record that is not one
// (too few fields, a date or hour that is no number or out of range, a dry bulb, dew point,
// pressure or wind speed that is no number) and for a gap ("no hours from 3/14 03:00 to 3/15
// 24:00 (after line 1720)"), and for a file without a DATA PERIODS line or with sub-hourly
// records.
void ReadEpwHours(std::string_view text, THourlyRecords& into);

} // namespace norvanta
