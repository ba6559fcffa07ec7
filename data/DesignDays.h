// Design days for the building-simulation engine: a place as EnergyPlus input text (IDF), one
// Site:Location and two SizingPeriod:DesignDay objects, a heating and a cooling day. Fields are
// written in the order and the units of the EnergyPlus 26.2 input data dictionary (Energy+.idd);
// the trailing fields that dictionary added after Sky Clearness (Maximum Number Warmup Days, Begin
// Environment Reset Mode) and Site:Location's Keep Site Location Information are left out, as
// IDF allows for optional fields at the end, so that older engines read the file too.
//
// IDF has no quoting: "," separates fields, ";" ends an object and "!" starts a comment. A name
// therefore has each of these three characters, and every control character, replaced by a blank
// (IdfName); a name left empty becomes "Unnamed place".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvanta {

// A name (Windows-1252) as one IDF field in UTF-8: ",", ";", "!" and control characters become
// blanks, blanks at either end are dropped, and an empty result is "Unnamed place".
std::string IdfName(std::string_view ansiName);

// Everything one place's design days say. Temperatures in °C, wind in m/s, directions in degrees
// from north, elevation in metres.
struct TDesignDayPlace {
    std::string Name; // Windows-1252
    double Latitude = 0;
    double Longitude = 0;
    double TimeZone = 0;
    double Elevation = 0;

    std::string HeatingPercentile = "99.6"; // "99.6" or "99"
    double HeatingDryBulb = 0;
    double HeatingWindSpeed = 0;
    std::optional<double> HeatingWindDirection; // none: 0, marked as taken
    std::optional<int> ColdestMonth;            // none: January (July south of the equator)

    std::string CoolingPercentile = "0.4"; // "0.4", "1" or "2"
    double CoolingDryBulb = 0;
    double CoolingWetBulb = 0;
    double DryBulbRange = 0;
    std::optional<double> CoolingWindSpeed;     // none: kDefaultCoolingWindSpeed, marked
    std::optional<double> CoolingWindDirection; // none: 0, marked
    std::optional<int> HottestMonth;            // none: July (January south of the equator)

    // For the comments: the annual extremes, the station ("WMO 014880"; empty when not known) and
    // the source (a weather file or table, its edition; empty: the place as the database holds it).
    double MaxDryBulb = 0;
    double MinDryBulb = 0;
    std::string Station; // UTF-8
    std::string Source;  // UTF-8
};

// The wind of a cooling day whose origin gives none: the traditional cooling-load wind of
// 7.5 mph, as the converter's files name it.
inline constexpr double kDefaultCoolingWindSpeed = 3.35;

// The comment lines that open a design-day file.
std::string DesignDayFileHeader();

// Appends the place's Site:Location and its two design days, each with the comment lines above
// it, and a blank line after each object.
void AppendDesignDays(std::string& out, const TDesignDayPlace& place);

} // namespace norvanta
