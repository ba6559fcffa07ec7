// Design values from hours: the psychrometric relations against the Handbook of Fundamentals'
// tables, the reader of hourly records against good and broken files, and the design values
// recomputed from small files of hours written for the test.
#include "data/HourlyRecords.h"
#include "data/HoursDesign.h"
#include "data/Psychrometrics.h"

#include "HourlyFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace norvanta;
using namespace norvanta::test;

namespace {

constexpr double kAtmosphere = 101325;

// Saturation pressures of the Handbook of Fundamentals (2017), chapter 1, Table 3; below 0 °C
// over ice.
struct TSaturation {
    double T, Pressure;
};
const TSaturation kSaturation[] = {
    {-20, 103.24}, {-5, 401.74}, {5, 872.6}, {25, 3169.7}, {50, 12351.3},
};

TEST(Psychrometrics, SaturationPressureFollowsTheHandbooksTable) {
    for (const TSaturation& s : kSaturation)
        EXPECT_NEAR(SaturationPressure(s.T), s.Pressure, s.Pressure * 3e-4) << s.T;
}

// The humidity ratio of saturated air at standard pressure, chapter 1, Table 2.
TEST(Psychrometrics, SaturatedHumidityRatioFollowsTheHandbooksTable) {
    const TSaturation ratios[] = {{-20, 0.0006373}, {-5, 0.0024863}, {5, 0.005425}, {25, 0.020173}};
    for (const TSaturation& s : ratios)
        EXPECT_NEAR(HumidityRatio(SaturationPressure(s.T), kAtmosphere), s.Pressure,
                    s.Pressure * 0.01)
            << s.T;
}

// Known states at standard pressure: the humidity ratio of air of dry bulb T whose wet bulb is
// Tw, by the Handbook's wet-bulb relation (eq. 33 over water, 35 over ice) with the saturation
// humidity ratio at Tw from the saturation pressure of its Table 3 (eq. 23). The wet bulb solved
// from T and that ratio must come back to Tw within 0.05 K.
struct TState {
    double T, W, WetBulb;
};
const TState kStates[] = {
    {30, 0.0179569, 25}, {35, 0.0158455, 25}, {40, 0.0137500, 25},
    {10, 0.0033695, 5},  {15, 0.0013514, 5},  {60, 0.0814841, 50},
    {0, 0.0006968, -5},  {-2, 0.0014070, -5}, {-19, 0.0002793, -20},
};

TEST(Psychrometrics, WetBulbOfKnownStatesWithinFiveHundredthsOfAKelvin) {
    for (const TState& s : kStates)
        EXPECT_NEAR(WetBulbFromHumidityRatio(s.T, s.W, kAtmosphere), s.WetBulb, 0.05)
            << s.T << " " << s.W;
}

TEST(Psychrometrics, DewPointAboveTheDryBulbCountsAsSaturated) {
    EXPECT_NEAR(WetBulb(20, 25, kAtmosphere), 20, 0.002);
    EXPECT_NEAR(WetBulb(20, 20, kAtmosphere), 20, 0.002);
}

// The standard atmosphere, chapter 1, Table 1.
TEST(Psychrometrics, StandardPressureFollowsTheHandbooksTable) {
    const TSaturation table[] = {{0, 101325}, {500, 95461}, {1000, 89875}, {4000, 61640}};
    for (const TSaturation& s : table)
        EXPECT_NEAR(StandardPressure(s.T), s.Pressure, 1) << s.T;
}

struct TPercentileCase {
    std::vector<double> Sorted;
    double P, Expected;
};

TEST(Percentile, LinearBetweenTheRanksAroundPTimesNMinusOne) {
    const TPercentileCase cases[] = {
        {{1, 2, 3, 4, 5}, 0.5, 3}, {{1, 2, 3, 4, 5}, 0.25, 2}, {{1, 2, 3, 4, 5}, 0.1, 1.4},
        {{1, 2, 3, 4, 5}, 0, 1},   {{1, 2, 3, 4, 5}, 1, 5},    {{10, 20}, 0.996, 19.96},
        {{7}, 0.004, 7},
    };
    for (const TPercentileCase& c : cases)
        EXPECT_DOUBLE_EQ(Percentile(c.Sorted, c.P), c.Expected) << c.P;
}

// ---- The reader ---------------------------------------------------------------------------

std::string OneYear(int year = 2001) {
    return EpwHeader() + EpwRecords(year, 1, [](const TFixtureHour&) { return TFixtureValues{}; });
}

// `text` with its record `index` (0 for the first after the header) replaced by `record`, or
// removed when `record` is empty.
std::string WithRecord(std::string text, size_t index, const std::string& record) {
    size_t at = EpwHeader().size();
    for (size_t i = 0; i < index; ++i)
        at = text.find('\n', at) + 1;
    const size_t end = text.find('\n', at) + 1;
    text.replace(at, end - at, record.empty() ? "" : record + "\r\n");
    return text;
}

std::string Record(const std::string& date, const std::string& values) {
    return date + ",60,A7," + values;
}

TEST(HourlyRecords, ReadsEveryHourOfAYear) {
    THourlyRecords records;
    ReadEpwHours(OneYear(), records);
    ASSERT_EQ(records.Hours.size(), 8760u);
    EXPECT_EQ(records.Years(), 1u);
    const THour& last = records.Hours.back();
    EXPECT_EQ(last.Month, 12);
    EXPECT_EQ(last.Day, 31);
    EXPECT_EQ(last.Hour, 24);
    EXPECT_DOUBLE_EQ(last.DryBulb, 10);
    EXPECT_DOUBLE_EQ(last.DewPoint, 5);
    EXPECT_DOUBLE_EQ(last.Pressure, 101325);
    EXPECT_DOUBLE_EQ(last.WindSpeed, 3);
    EXPECT_DOUBLE_EQ(last.Precipitation, 0);
}

TEST(HourlyRecords, LeapYearKeepsTwentyNinthOfFebruary) {
    THourlyRecords records;
    ReadEpwHours(EpwHeader() +
                     EpwRecords(2004, 1, [](const TFixtureHour&) { return TFixtureValues{}; }),
                 records);
    EXPECT_EQ(records.Hours.size(), 8784u);
    EXPECT_EQ(records.Hours[59 * 24].Month, 2);
    EXPECT_EQ(records.Hours[59 * 24].Day, 29);
}

TEST(HourlyRecords, SeveralYearsInOneFileAndInSeveralFiles) {
    THourlyRecords records;
    ReadEpwHours(EpwHeader() +
                     EpwRecords(2003, 2, [](const TFixtureHour&) { return TFixtureValues{}; }),
                 records);
    ReadEpwHours(OneYear(2005), records);
    ASSERT_EQ(records.Years(), 3u);
    EXPECT_EQ(records.YearStarts[1], 8760u);
    EXPECT_EQ(records.YearStarts[2], 8760u + 8784u);
    EXPECT_EQ(records.Hours.size(), 8760u + 8784u + 8760u);
}

TEST(HourlyRecords, MissingCodesAndValuesOutOfRangeAreLeftOut) {
    const std::string text = WithRecord(
        OneYear(), 100,
        Record("2001,1,5,5", "99.9,99.9,80,999999,0,0,300,0,0,0,0,0,0,0,180,999,5,5,20,77777,9,"
                             "999999999,15,0.1,0,88,0.2,999,1.0"));
    THourlyRecords records;
    ReadEpwHours(WithRecord(text, 101,
                            Record("2001,1,5,6", "-80,12.0,80,20000,0,0,300,0,0,0,0,0,0,0,180,"
                                                 "41,5,5,20,77777,9,999999999,15,0.1,0,88,0.2")),
                 records);
    const THour& coded = records.Hours[100];
    EXPECT_TRUE(std::isnan(coded.DryBulb));
    EXPECT_TRUE(std::isnan(coded.DewPoint));
    EXPECT_TRUE(std::isnan(coded.Pressure));
    EXPECT_TRUE(std::isnan(coded.WindSpeed));
    EXPECT_TRUE(std::isnan(coded.Precipitation));
    const THour& ranged = records.Hours[101];
    EXPECT_TRUE(std::isnan(ranged.DryBulb));
    EXPECT_DOUBLE_EQ(ranged.DewPoint, 12);
    EXPECT_TRUE(std::isnan(ranged.Pressure));
    EXPECT_TRUE(std::isnan(ranged.WindSpeed));
    EXPECT_TRUE(std::isnan(ranged.Precipitation)); // the record ends before its field
}

struct TBadCase {
    const char* Name;
    std::string Text;
    std::string Message;
};

TEST(HourlyRecords, BrokenFilesAreRefusedNamingTheLine) {
    const std::string good = OneYear();
    const std::string values = "10.0,5.0,80,101325,0,0,300,0,0,0,0,0,0,0,180,3.0,5,5";
    std::string shortYear = good.substr(0, good.find("2001,7,1,1,"));
    const TBadCase cases[] = {
        {"too few fields", WithRecord(good, 0, "2001,1,1,1,60,A7,10.0,5.0"),
         "line 9: a record of 8 fields; an hourly record has 35"},
        {"dry bulb no number",
         WithRecord(good, 1, Record("2001,1,1,2", "warm," + values.substr(5))),
         "line 10: the dry bulb (field 7) is no number: 'warm'"},
        {"month out of range", WithRecord(good, 2, Record("2001,13,1,3", values)),
         "line 11: no date and hour: '2001,13,1,3'"},
        {"hour missing", WithRecord(good, 5, ""),
         "line 14: no hours from 1/1 06:00 to before 1/1 07:00"},
        {"a day missing",
         WithRecord(WithRecord(good, 24 * 40, ""), 24 * 40, ""), // 2/10 01:00 and 02:00 gone
         "line 969: no hours from 2/10 01:00 to before 2/10 03:00"},
        {"half a year", shortYear,
         "the hours end at 6/30 24:00 (line 4352); design values need "
         "whole years to 12/31 24:00"},
        {"begins in March", EpwHeader() + good.substr(good.find("2001,3,1,1,")),
         "line 9: the hours begin at 3/1 01:00; design values need whole years from 1/1 01:00"},
        {"empty line among the records", WithRecord(good, 3, " "),
         "line 12: empty line among the hourly records"},
        {"sub-hourly",
         [&] {
             std::string t = good;
             t.replace(t.find("DATA PERIODS,1,1"), 16, "DATA PERIODS,1,4");
             return t;
         }(),
         "line 8: 4 records an hour; only hourly records are read"},
        {"no data periods", good.substr(0, good.find("DATA PERIODS")),
         "no DATA PERIODS line among the header lines"},
        {"eighth header line is no DATA PERIODS",
         [&] {
             std::string t = good;
             t.replace(t.find("DATA PERIODS"), 12, "DATA PERIOD");
             return t;
         }(),
         "no DATA PERIODS line among the header lines"},
        {"a field that runs on",
         WithRecord(good, 1, Record("2001,1,1,2", std::string(500, 'x') + values.substr(4))),
         "line 10: the dry bulb (field 7) is no number: '" + std::string(40, 'x') + "...'"},
        {"no records", EpwHeader(), "no hourly records after the header lines"},
    };
    for (const TBadCase& c : cases) {
        THourlyRecords records;
        try {
            ReadEpwHours(c.Text, records);
            ADD_FAILURE() << c.Name << ": read";
        } catch (const EHourlyRecordsError& e) {
            EXPECT_EQ(e.Message(), c.Message) << c.Name;
        }
    }
}

TEST(HourlyRecords, BlankLinesAtTheEndAreNoRecords) {
    THourlyRecords records;
    ReadEpwHours(OneYear() + "\r\n\r\n", records);
    EXPECT_EQ(records.Hours.size(), 8760u);
}

// ---- The design values --------------------------------------------------------------------

// Every value of a year of hours from a few rules, so that the test can work each design value
// out by its definition:
// - the month's base dry bulb B[m], rising through the day by up to A[m] (a ramp from hour 1 to
//   hour 24), so that every day of month m has the range A[m]; year y adds 2·y K everywhere;
// - the dew point 8 K below the dry bulb, the pressure 100 kPa, the wind 0.1·hour + month.
const double kBase[13] = {0, -12, -10, -4, 3, 9, 15, 25, 22, 14, 7, 0, -8};
const double kRise[13] = {0, 4, 5, 6, 7, 8, 9, 8, 12, 7, 6, 5, 4};

double DryBulbOf(const TFixtureHour& h, int firstYear) {
    return kBase[h.Month] + kRise[h.Month] * (h.Hour - 1) / 23.0 + 2.0 * (h.Year - firstYear);
}

TFixtureValues RampValues(const TFixtureHour& h, int firstYear) {
    TFixtureValues v;
    const double dry = DryBulbOf(h, firstYear);
    v.DryBulb = Decimal(dry);
    v.DewPoint = Decimal(dry - 8);
    v.Pressure = "100000";
    v.WindSpeed = Decimal(0.1 * h.Hour + h.Month);
    return v;
}

struct TExpected {
    std::vector<double> Dry;
    std::vector<TFixtureHour> Hours;
};

TEST(DesignFromHours, ValuesFollowTheirDefinitions) {
    const int first = 2001;
    const std::string text = EpwHeader() + EpwRecords(first, 2, [&](const TFixtureHour& h) {
                                 return RampValues(h, first);
                             });
    THourlyRecords records;
    ReadEpwHours(text, records);
    const THoursDesign d = DesignFromHours(records, 0, 50);

    // The test's own reading of the definitions, over the values as the file writes them.
    std::vector<double> dry;
    std::vector<TFixtureHour> hours;
    EpwRecords(first, 2, [&](const TFixtureHour& h) {
        dry.push_back(std::stod(Decimal(DryBulbOf(h, first))));
        hours.push_back(h);
        return TFixtureValues{};
    });
    std::vector<double> sorted = dry;
    std::sort(sorted.begin(), sorted.end());
    auto percentile = [&](double p) {
        const double rank = p * (sorted.size() - 1);
        const size_t low = static_cast<size_t>(rank);
        return sorted[low] + (rank - low) * (sorted[low + 1] - sorted[low]);
    };
    EXPECT_NEAR(d.Heating996, percentile(0.004), 1e-9);
    EXPECT_NEAR(d.Heating990, percentile(0.01), 1e-9);
    EXPECT_NEAR(d.Cooling004, percentile(0.996), 1e-9);
    EXPECT_NEAR(d.Cooling010, percentile(0.99), 1e-9);
    EXPECT_NEAR(d.Cooling020, percentile(0.98), 1e-9);
    EXPECT_DOUBLE_EQ(d.Heating, d.Heating996);
    EXPECT_DOUBLE_EQ(d.Cooling, d.Cooling004);

    auto coincident = [&](double target, auto value) {
        double sum = 0;
        int n = 0;
        for (size_t i = 0; i < dry.size(); ++i)
            if (std::fabs(dry[i] - target) <= 0.5) {
                sum += value(i);
                ++n;
            }
        EXPECT_GE(n, 3);
        return sum / n;
    };
    EXPECT_NEAR(d.CoolingWetBulb,
                coincident(d.Cooling,
                           [&](size_t i) {
                               return WetBulb(dry[i], std::stod(Decimal(dry[i] - 8)), 100000);
                           }),
                1e-9);
    EXPECT_NEAR(d.HeatingWind,
                coincident(d.Heating,
                           [&](size_t i) {
                               return std::stod(Decimal(0.1 * hours[i].Hour + hours[i].Month));
                           }),
                1e-9);

    // July is the warmest month by its mean (29 and 31 K); August reaches higher (34 and 36) but
    // is cooler on the mean: the range is July's.
    EXPECT_EQ(d.WarmestMonth, 7);
    EXPECT_EQ(d.ColdestMonth, 1);
    EXPECT_NEAR(d.Range, 8, 1e-9);
    // Yearly extremes 34 and 36, -12 and -10.
    EXPECT_NEAR(d.MaxDryBulb, 35, 1e-9);
    EXPECT_NEAR(d.MinDryBulb, -11, 1e-9);
    EXPECT_EQ(d.Years, 2u);
    EXPECT_EQ(d.Hours, 8760u * 2);
    EXPECT_TRUE(d.Notes.empty());
}

TEST(DesignFromHours, PercentileChoices) {
    THourlyRecords records;
    ReadEpwHours(EpwHeader() +
                     EpwRecords(2001, 1, [](const TFixtureHour& h) { return RampValues(h, 2001); }),
                 records);
    const THoursDesign d = DesignFromHours(records, 0, 50, {990, 20});
    EXPECT_DOUBLE_EQ(d.Heating, d.Heating990);
    EXPECT_DOUBLE_EQ(d.Cooling, d.Cooling020);
    EXPECT_DOUBLE_EQ(d.CoolingWetBulb, d.WetBulb020);
    EXPECT_NE(d.Heating990, d.Heating996);
    // The wind of the place is the one near its heating value; that near the 99.6 % stays.
    const THoursDesign plain = DesignFromHours(records, 0, 50);
    EXPECT_DOUBLE_EQ(d.Wind996, plain.HeatingWind);
    EXPECT_NE(d.HeatingWind, plain.HeatingWind);
}

// Where fewer than three hours lie within 0.5 K of the design value, the five nearest count.
TEST(DesignFromHours, FewHoursNearTheValueTakeTheFiveNearest) {
    // The 60 coldest hours lie 0.9 K apart from -60 °C, the rest at 10 °C; the wind of the hour of
    // rank k is k, but the hour of rank 35 (nearest the 0.4th percentile, 35.036) has 100.
    THourlyRecords records;
    ReadEpwHours(EpwHeader() + EpwRecords(2001, 1,
                                          [](const TFixtureHour& h) {
                                              TFixtureValues v;
                                              if (h.Index < 60) {
                                                  v.DryBulb = Decimal(-60 + 0.9 * h.Index);
                                                  v.WindSpeed = h.Index == 35
                                                                    ? "30"
                                                                    : std::to_string(h.Index);
                                              }
                                              return v;
                                          }),
                 records);
    const THoursDesign d = DesignFromHours(records, 0, 50);
    EXPECT_NEAR(d.Heating, -60 + 0.9 * 35.036, 1e-9);
    EXPECT_NEAR(d.HeatingWind, (33 + 34 + 30 + 36 + 37) / 5.0, 1e-9);
}

// An hour without a usable pressure takes the standard atmosphere's at the station's elevation.
TEST(DesignFromHours, MissingPressureTakesTheStandardAtmosphere) {
    auto wetBulbWith = [](const std::string& pressure, double elevation) {
        THourlyRecords records;
        ReadEpwHours(EpwHeader() + EpwRecords(2001, 1,
                                              [&](const TFixtureHour& h) {
                                                  TFixtureValues v = RampValues(h, 2001);
                                                  v.Pressure = pressure;
                                                  return v;
                                              }),
                     records);
        return DesignFromHours(records, elevation, 50);
    };
    const double standard = StandardPressure(2000);
    const THoursDesign given = wetBulbWith(Decimal(standard, 0), 2000);
    const THoursDesign missing = wetBulbWith("999999", 2000);
    const THoursDesign seaLevel = wetBulbWith("101325", 2000);
    EXPECT_NEAR(missing.CoolingWetBulb, given.CoolingWetBulb, 0.002);
    EXPECT_GT(std::fabs(missing.CoolingWetBulb - seaLevel.CoolingWetBulb), 0.3);
    ASSERT_EQ(missing.Notes.size(), 1u);
    EXPECT_EQ(missing.Notes[0],
              "8760 hours without a usable pressure (the standard atmosphere's taken)");
}

TEST(DesignFromHours, MissingValuesAreLeftOutOfTheValuesThatNeedThem) {
    THourlyRecords records;
    // Every hour of 1 January without a dry bulb: the coldest values are gone with it.
    ReadEpwHours(EpwHeader() + EpwRecords(2001, 1,
                                          [](const TFixtureHour& h) {
                                              TFixtureValues v = RampValues(h, 2001);
                                              if (h.Month == 1 && h.Day == 1)
                                                  v.DryBulb = "99.9";
                                              if (h.Month == 7 && h.Day == 2)
                                                  v.DewPoint = "99.9";
                                              return v;
                                          }),
                 records);
    const THoursDesign d = DesignFromHours(records, 0, 50);
    EXPECT_EQ(d.Hours, 8760u);
    ASSERT_EQ(d.Notes.size(), 2u);
    EXPECT_EQ(d.Notes[0], "24 hours without a dry bulb");
    EXPECT_EQ(d.Notes[1], "24 hours without a dew point");
    EXPECT_FALSE(std::isnan(d.CoolingWetBulb));
    EXPECT_FALSE(std::isnan(d.Range));
}

TEST(DesignFromHours, NoDryBulbAtAllIsRefused) {
    THourlyRecords records;
    ReadEpwHours(EpwHeader() + EpwRecords(2001, 1,
                                          [](const TFixtureHour&) {
                                              TFixtureValues v;
                                              v.DryBulb = "99.9";
                                              return v;
                                          }),
                 records);
    EXPECT_THROW(DesignFromHours(records, 0, 50), EHourlyRecordsError);
}

// ---- The climate zone ---------------------------------------------------------------------

struct TZoneCase {
    double Hdd, Cdd;
    int Zone;
};

TEST(ClimateZone, ThermalZoneCuts) {
    const TZoneCase cases[] = {
        {0, 6000.5, 0}, {0, 6000, 1},    {0, 5000.5, 1}, {0, 5000, 2},   {0, 3500.5, 2},
        {0, 3500, 3},   {2000, 0, 3},    {2000.5, 0, 4}, {3000, 0, 4},   {3000.5, 0, 5},
        {4000, 0, 5},   {4000.5, 0, 6},  {5000, 0, 6},   {5000.5, 0, 7}, {7000, 0, 7},
        {7000.5, 0, 8}, {2500, 3400, 4},
    };
    for (const TZoneCase& c : cases)
        EXPECT_EQ(ThermalZone(c.Hdd, c.Cdd), c.Zone) << c.Hdd << " " << c.Cdd;
}

// A year whose every hour has the month's temperature and precipitation.
std::string ZoneYear(const double (&temperature)[13], const double (&rain)[13],
                     bool rainMissing = false) {
    return EpwHeader() + EpwRecords(2001, 1, [&](const TFixtureHour& h) {
               TFixtureValues v;
               v.DryBulb = Decimal(temperature[h.Month]);
               v.Precipitation = rainMissing ? "999" : Decimal(rain[h.Month], 4);
               return v;
           });
}

struct TMoistureCase {
    const char* Name;
    double Temperature[13];
    double Rain[13]; // mm an hour
    bool RainMissing;
    std::string Zone;
};

TEST(ClimateZone, MoistureLetter) {
    const TMoistureCase cases[] = {
        // 10 °C all year: HDD18 2920, zone 4; 876 mm a year is not below 2·(10 + 7) cm.
        {"humid",
         {0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
         {0, .1, .1, .1, .1, .1, .1, .1, .1, .1, .1, .1, .1},
         false,
         "4A"},
        // 87.6 mm a year is.
        {"dry",
         {0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
         {0, .01, .01, .01, .01, .01, .01, .01, .01, .01, .01, .01, .01},
         false,
         "4B"},
        // Mild winters, cool summers, four months above 10 °C and a wet winter: marine.
        {"marine",
         {0, 5, 5, 5, 15, 15, 15, 15, 15, 15, 5, 5, 5},
         {0, .3, .3, .3, .05, .05, .05, .05, .05, .05, .3, .3, .3},
         false,
         "4C"},
        // The same summer as wet as the winter is not.
        {"wet summer",
         {0, 5, 5, 5, 15, 15, 15, 15, 15, 15, 5, 5, 5},
         {0, .3, .3, .3, .2, .2, .2, .2, .2, .2, .3, .3, .3},
         false,
         "4A"},
        {"precipitation missing",
         {0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
         {0},
         true,
         "4"},
        // -5 °C all year: HDD18 8395, zone 8 has no letter.
        {"zone 8",
         {0, -5, -5, -5, -5, -5, -5, -5, -5, -5, -5, -5, -5},
         {0, .1, .1, .1, .1, .1, .1, .1, .1, .1, .1, .1, .1},
         false,
         "8"},
    };
    for (const TMoistureCase& c : cases) {
        THourlyRecords records;
        ReadEpwHours(ZoneYear(c.Temperature, c.Rain, c.RainMissing), records);
        EXPECT_EQ(DesignFromHours(records, 0, 50).ClimateZone, c.Zone) << c.Name;
    }
}

TEST(ClimateZone, DegreeDaysOfTheDailyMeanPerYear) {
    const double ten[13] = {0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    const double dry[13] = {};
    THourlyRecords records;
    ReadEpwHours(ZoneYear(ten, dry), records);
    ReadEpwHours(ZoneYear(ten, dry), records);
    const THoursDesign d = DesignFromHours(records, 0, 50);
    EXPECT_NEAR(d.HeatingDegreeDays, 365 * 8, 1e-6);
    EXPECT_NEAR(d.CoolingDegreeDays, 0, 1e-9);
}

} // namespace
