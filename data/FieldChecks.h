// What a value taken from outside (a weather file, a design-conditions table, a user's revision)
// must be before it is written into a source: each of the eleven numbers of a place within the
// range it can physically take, and a place name free of control characters.
#pragma once

#include "data/LocationRecord.h"

#include <string>
#include <string_view>

namespace norvanta {

// Why `value` cannot be number `field` of a place (0 latitude, 1 longitude, 2 time zone,
// 3 elevation, 4..10 the temperatures, wind speed and range, in source-line order): "lies outside
// -90 to 90" or "is not a multiple of 0.25"; empty when it can. The ranges: latitude -90..90,
// longitude -180..180, time zone -14..14 in quarter hours, elevation -500..9000 m, temperatures
// -90..70 °C, wind speed 0..75 m/s, dry-bulb range 0..70 K. A value that is no finite number is
// outside every range.
std::string ValueRangeFault(int field, double value);

// The first control character of a program text (Windows-1252): a byte below 32, DEL, or one of
// the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D), which read as C1
// control characters; -1 when there is none.
int ControlCharacterIn(std::string_view ansi);

// " holds the control character 0x1b" for a name with one (ControlCharacterIn), else empty.
std::string ControlCharacterFault(std::string_view ansi);

// Why a record cannot be taken from outside, in UTF-8: "the place name 'Oslo\x1b' holds the
// control character 0x1b", "the latitude 95 lies outside -90 to 90"; empty when it can.
std::string RecordFault(const TLocationRecord& record);

} // namespace norvanta
