// Writes small .epw files of hourly records for the tests: the header lines of the format and one
// record per hour, its dry bulb, dew point, pressure, wind speed and precipitation given by the
// test for each hour.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace norvanta::test {

struct TFixtureHour {
    int Year, Month, Day, Hour; // Hour 1-24
    size_t Index;               // hours before this one in the file
};

struct TFixtureValues {
    std::string DryBulb = "10.0", DewPoint = "5.0", Pressure = "101325", WindSpeed = "3.0",
                Precipitation = "0.0";
};

inline bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

inline std::string EpwHeader(const std::string& wmo = "123450", const std::string& elevation = "0",
                             const std::string& latitude = "50.00") {
    return "LOCATION,Testville,-,NOR,Test," + wmo + "," + latitude + ",10.00,1.0," + elevation +
           "\r\n"
           "DESIGN CONDITIONS,0\r\n"
           "TYPICAL/EXTREME PERIODS,0\r\n"
           "GROUND TEMPERATURES,0\r\n"
           "HOLIDAYS/DAYLIGHT SAVINGS,No,0,0,0\r\n"
           "COMMENTS 1,Written for the test\r\n"
           "COMMENTS 2,\r\n"
           "DATA PERIODS,1,1,Data,Sunday, 1/ 1,12/31\r\n";
}

// The records of whole years from `firstYear` (leap years with 29 February), each hour's values
// from `values`.
inline std::string EpwRecords(int firstYear, int years,
                              const std::function<TFixtureValues(const TFixtureHour&)>& values) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::string out;
    size_t index = 0;
    char line[512];
    for (int year = firstYear; year < firstYear + years; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= days[month - 1] + (month == 2 && IsLeap(year)); ++day)
                for (int hour = 1; hour <= 24; ++hour) {
                    const TFixtureValues v = values({year, month, day, hour, index++});
                    std::snprintf(line, sizeof line,
                                  "%d,%d,%d,%d,60,A7A7A7A7*0?9?9?9?9?9?9?9A7A7A7A7A7A7*0E8*0*0,"
                                  "%s,%s,80,%s,0,0,300,0,0,0,0,0,0,0,180,%s,5,5,20.0,77777,9,"
                                  "999999999,15,0.1,0,88,0.2,%s,1.0\r\n",
                                  year, month, day, hour, v.DryBulb.c_str(), v.DewPoint.c_str(),
                                  v.Pressure.c_str(), v.WindSpeed.c_str(), v.Precipitation.c_str());
                    out += line;
                }
    return out;
}

inline std::string Decimal(double value, int decimals = 3) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace norvanta::test
