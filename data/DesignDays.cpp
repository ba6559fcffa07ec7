#include "data/DesignDays.h"

#include "base/Ansi.h"
#include "base/NumberText.h"
#include "data/Psychrometrics.h"

#include <cmath>

namespace norvanta {

namespace {

constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

// A value as the shortest text that reads back to the same float: the database holds floats,
// so 59.91 stays "59.91".
std::string Number(double value) {
    return FloatToShortText(static_cast<float>(value));
}

// One field: its text, the separator ("," or ";" for the last), and the dictionary's field name
// with its unit as the comment.
void Field(std::string& out, std::string_view text, bool last, std::string_view comment) {
    const size_t start = out.size();
    out += "  ";
    out += text;
    out += last ? ';' : ',';
    const size_t width = out.size() - start;
    out.append(width < 28 ? 28 - width : 1, ' ');
    out += "!- ";
    out += comment;
    out += '\n';
}

bool SouthOfEquator(const TDesignDayPlace& place) {
    return place.Latitude < 0;
}

// The month of a design day and, when it was not known, the comment line that says so.
int DayMonth(const std::optional<int>& known, bool winter, const TDesignDayPlace& place,
             std::string& notes) {
    if (known && *known >= 1 && *known <= 12)
        return *known;
    // Winter is January in the north and July in the south; summer the other way round.
    const int month = winter != SouthOfEquator(place) ? 1 : 7;
    notes += std::string("! ") + (winter ? "Coldest" : "Hottest") +
             " month not known: " + kMonthNames[month - 1] + " taken" +
             (SouthOfEquator(place) ? " (south of the equator)" : "") + "\n";
    return month;
}

double WindDirection(const std::optional<double>& known, std::string& notes) {
    if (known)
        return *known;
    notes += "! Wind direction not known: 0 (north) taken\n";
    return 0;
}

// The percentile as the converter's design-day names write it: "99.6%", ".4%", "1%".
std::string PercentText(const std::string& percentile) {
    std::string text = percentile;
    if (text.size() > 2 && text[0] == '0' && text[1] == '.')
        text.erase(0, 1);
    return text + "%";
}

struct TDay {
    std::string Name;
    int Month;
    const char* DayType;
    double MaxDryBulb;
    double Range;
    double WetBulb;
    double Pressure;
    double WindSpeed;
    double WindDirection;
    double SkyClearness;
};

// The 26 fields of SizingPeriod:DesignDay up to Sky Clearness, in the dictionary's order.
void AppendDay(std::string& out, const TDay& day) {
    out += "SizingPeriod:DesignDay,\n";
    Field(out, day.Name, false, "Name");
    Field(out, std::to_string(day.Month), false, "Month");
    Field(out, "21", false, "Day of Month");
    Field(out, day.DayType, false, "Day Type");
    Field(out, Number(day.MaxDryBulb), false, "Maximum Dry-Bulb Temperature {C}");
    Field(out, Number(day.Range), false, "Daily Dry-Bulb Temperature Range {deltaC}");
    Field(out, "DefaultMultipliers", false, "Dry-Bulb Temperature Range Modifier Type");
    Field(out, "", false, "Dry-Bulb Temperature Range Modifier Day Schedule Name");
    Field(out, "Wetbulb", false, "Humidity Condition Type");
    Field(out, Number(day.WetBulb), false, "Wetbulb or DewPoint at Maximum Dry-Bulb {C}");
    Field(out, "", false, "Humidity Condition Day Schedule Name");
    Field(out, "", false, "Humidity Ratio at Maximum Dry-Bulb {kgWater/kgDryAir}");
    Field(out, "", false, "Enthalpy at Maximum Dry-Bulb {J/kg}");
    Field(out, "", false, "Daily Wet-Bulb Temperature Range {deltaC}");
    Field(out, FloatToFixed(day.Pressure, 0), false, "Barometric Pressure {Pa}");
    Field(out, Number(day.WindSpeed), false, "Wind Speed {m/s}");
    Field(out, Number(day.WindDirection), false, "Wind Direction {deg}");
    Field(out, "No", false, "Rain Indicator");
    Field(out, "No", false, "Snow Indicator");
    Field(out, "No", false, "Daylight Saving Time Indicator");
    Field(out, "ASHRAEClearSky", false, "Solar Model Indicator");
    Field(out, "", false, "Beam Solar Day Schedule Name");
    Field(out, "", false, "Diffuse Solar Day Schedule Name");
    Field(out, "", false,
          "ASHRAE Clear Sky Optical Depth for Beam Irradiance (taub) {dimensionless}");
    Field(out, "", false,
          "ASHRAE Clear Sky Optical Depth for Diffuse Irradiance (taud) {dimensionless}");
    Field(out, Number(day.SkyClearness), true, "Sky Clearness");
    out += '\n';
}

} // namespace

std::string IdfName(std::string_view ansiName) {
    std::string name(ansiName);
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ',' || c == ';' || c == '!' || u < 0x20 || u == 0x7F)
            c = ' ';
    }
    const std::string_view trimmed = TrimControl(name);
    return trimmed.empty() ? "Unnamed place" : AnsiToUtf8(trimmed);
}

std::string DesignDayFileHeader() {
    return "! Design days of places of the Norvanta location database: per place one\n"
           "! Site:Location, the annual heating and the annual cooling design day.\n"
           "! Fields follow the EnergyPlus 26.2 input data dictionary. An input file holds one\n"
           "! Site:Location: copy the objects of the place you size for.\n"
           "! Wind speeds are the design conditions' coincident winds rather than the\n"
           "! traditional values (6.7 m/s heating, 3.35 m/s cooling) where they are known.\n\n";
}

void AppendDesignDays(std::string& out, const TDesignDayPlace& place) {
    const std::string name = IdfName(place.Name);
    const double pressure = StandardPressure(place.Elevation);

    out += "! " + name + ": ";
    out += place.Station.empty() ? "no station known" : "station " + place.Station;
    out += ", source ";
    out += place.Source.empty() ? "the Norvanta location database" : place.Source;
    out += "\n! " + name + " Extreme Annual Temperatures, Max Drybulb=" + Number(place.MaxDryBulb) +
           "\xC2\xB0"
           "C Min Drybulb=" +
           Number(place.MinDryBulb) +
           "\xC2\xB0"
           "C\n";
    out += "Site:Location,\n";
    Field(out, name, false, "Name");
    Field(out, Number(place.Latitude), false, "Latitude {deg}");
    Field(out, Number(place.Longitude), false, "Longitude {deg}");
    Field(out, Number(place.TimeZone), false, "Time Zone {hr}");
    Field(out, Number(place.Elevation), true, "Elevation {m}");
    out += '\n';

    std::string notes;
    TDay heating{};
    heating.Name = name + " Ann Htg " + PercentText(place.HeatingPercentile) + " Condns DB";
    heating.Month = DayMonth(place.ColdestMonth, true, place, notes);
    heating.DayType = "WinterDesignDay";
    heating.MaxDryBulb = place.HeatingDryBulb;
    heating.Range = 0;
    heating.WetBulb = place.HeatingDryBulb;
    heating.Pressure = pressure;
    heating.WindSpeed = place.HeatingWindSpeed;
    heating.WindDirection = WindDirection(place.HeatingWindDirection, notes);
    heating.SkyClearness = 0;
    out += "! " + name + " Annual Heating " + PercentText(place.HeatingPercentile) +
           ", MaxDB=" + Number(heating.MaxDryBulb) +
           "\xC2\xB0"
           "C, Wind Speed=" +
           Number(heating.WindSpeed) + "m/s\n" + notes;
    AppendDay(out, heating);

    notes.clear();
    TDay cooling{};
    cooling.Name = name + " Ann Clg " + PercentText(place.CoolingPercentile) + " Condns DB=>MWB";
    cooling.Month = DayMonth(place.HottestMonth, false, place, notes);
    cooling.DayType = "SummerDesignDay";
    cooling.MaxDryBulb = place.CoolingDryBulb;
    cooling.Range = place.DryBulbRange;
    cooling.WetBulb = place.CoolingWetBulb;
    cooling.Pressure = pressure;
    if (place.CoolingWindSpeed) {
        cooling.WindSpeed = *place.CoolingWindSpeed;
    } else {
        cooling.WindSpeed = kDefaultCoolingWindSpeed;
        notes += "! Coincident wind not known: the traditional 3.35 m/s taken\n";
    }
    cooling.WindDirection = WindDirection(place.CoolingWindDirection, notes);
    cooling.SkyClearness = 1;
    out += "! " + name + " Annual Cooling (DB=>MWB) " + PercentText(place.CoolingPercentile) +
           ", MaxDB=" + Number(cooling.MaxDryBulb) +
           "\xC2\xB0"
           "C MWB=" +
           Number(cooling.WetBulb) +
           "\xC2\xB0"
           "C\n" +
           notes;
    AppendDay(out, cooling);
}

} // namespace norvanta
