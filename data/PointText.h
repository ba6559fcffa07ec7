// A point on the earth as people type or paste it: "59.91, 10.75", "59.91 10.75",
// "59.91N 10.75E", "59°54′N 10°45′E", "59 54 N 10 45 E", "-33.87 151.21", degrees with or without
// minutes and seconds, a hemisphere letter before or after each, the longitude first when the
// letters say so.
#pragma once

#include <string>
#include <string_view>

namespace norvanta {

// Reads `utf8` as a latitude and a longitude in degrees (north and east positive). Returns true
// and sets both, or returns false and sets `error` to a sentence saying what is wrong: not two
// coordinates, minutes or seconds of 60 or more, a sign with a hemisphere letter, two latitudes,
// a latitude beyond the poles (more than 90) or a longitude beyond 180.
bool ParsePoint(std::string_view utf8, double& latitude, double& longitude, std::string& error);

// True when `utf8` begins (after blanks) as a point would: a digit, a sign or a decimal point.
bool LooksLikePoint(std::string_view utf8);

} // namespace norvanta
