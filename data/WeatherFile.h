// Reads the design data of one place out of the files of the building-simulation weather data:
// the EnergyPlus weather file (.epw, its LOCATION and DESIGN CONDITIONS header lines only), the
// design-day file (.ddy, its Site:Location and annual design days) and the statistics report
// (.stat, its location lines and design-condition tables). The parsers read from a buffer; the
// caller decides how much of a file to read (for an .epw, EpwHeaderEnd tells when it has enough).
#pragma once

#include "base/Errors.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace norvanta {

// A weather file that holds no usable design data; the message names the field or the values
// at fault, never the file (the caller adds it).
class EWeatherFileError : public Exception {
    using Exception::Exception;
};

enum class TWeatherFileKind { Epw, Ddy, Stat };

// The eleven numbers of a place, in the order of the source line.
enum TWeatherValue {
    wvLatitude,
    wvLongitude,
    wvTimeZone,
    wvAltitude,
    wvCoolingDryBulb,
    wvCoolingWetBulb,
    wvHeatingTemperature,
    wvWindSpeed,
    wvMaxDryBulb,
    wvMinDryBulb,
    wvDryBulbRange,
    wvCount
};

// Plain names of the eleven values, for messages ("cooling wet bulb").
extern const std::array<const char*, wvCount> WeatherValueNames;

// A place as the file gives it. The texts are the file's own bytes (UTF-8 or an 8-bit code page:
// WeatherTextToAnsi decides); every value is a number text in the source line's float syntax,
// written as the file gives it with surrounding blanks removed (a .stat file's degrees and
// minutes become decimal degrees with two decimals).
struct TWeatherPlace {
    std::string City;
    std::string State;   // state, province or region; may be empty
    std::string Country; // may be empty
    std::array<std::string, wvCount> Values;
    std::string Layout; // the handbook edition read, e.g. "2009" or "2017"; "ddy" for a .ddy
};

// Calls `visit` with each line of `text` (without its line break, LF or CR LF) until it returns
// false.
void ForEachLine(std::string_view text, const std::function<bool(std::string_view)>& visit);

// The kind of a weather file by its name's extension (.epw, .ddy, .stat, case ignored); raises
// EWeatherFileError "not a weather file (.epw, .ddy or .stat)" for any other name.
TWeatherFileKind WeatherFileKind(std::string_view fileName);

// How many bytes at the start of an .epw file hold its header lines: the offset just past the
// line break of the DATA PERIODS line, or of the eighth line, whichever comes first; 0 while
// `start` does not reach that far yet.
size_t EpwHeaderEnd(std::string_view start);

// Each parser raises EWeatherFileError for a file without design conditions, a missing,
// truncated or non-numeric field (naming it), or design conditions that fit no layout of the
// 2009, 2013, 2017 and 2021 handbooks, or fit two alike (naming the field). The edition is
// decided from the title the conditions name, the positions of their groups and their values
// together; Layout then holds the title's year, or the reading's name where the title names
// another edition or none. ParseDdy and ParseStat also raise it, naming every
// value the file lacks, when the file does not carry all eleven values.
//
// A .ddy or .stat file names its place CITY STATE COUNTRY in one text; `companion`, the LOCATION
// of the station's .epw where one lies beside (ParseEpwLocation), says which parts are the state
// and the country, which it gives the place; without one, the country is found by its English
// name or ISO code at the end of the text.
TWeatherPlace ParseEpwHeader(std::string_view text);
TWeatherPlace ParseDdy(std::string_view text, const TWeatherPlace* companion = nullptr);
TWeatherPlace ParseStat(std::string_view text, const TWeatherPlace* companion = nullptr);
TWeatherPlace ParseWeatherFile(TWeatherFileKind kind, std::string_view text,
                               const TWeatherPlace* companion = nullptr);

// The city, state, country and coordinates of an .epw's LOCATION line alone (its design
// conditions are not read); raises EWeatherFileError as ParseEpwHeader does for that line.
TWeatherPlace ParseEpwLocation(std::string_view text);

} // namespace norvanta
