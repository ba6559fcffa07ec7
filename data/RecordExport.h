// Records written for other programs: CSV for spreadsheets (a header row naming the 14 fields, then
// one row per record, RFC 4180) and GeoJSON for GIS tools (RFC 7946: a FeatureCollection of
// points, longitude first, the other fields as properties). Both are UTF-8; names are converted
// from Windows-1252. A value that is not a finite number is written as an empty CSV field or a JSON
// null, and a place whose coordinates are not finite numbers within -90..90 and -180..180 gets a
// null geometry, as RFC 7946 allows, so a damaged record never makes the file unreadable.
#pragma once

#include "data/LocationRecord.h"

#include <string>

namespace norvanta {

// The header row with its line break ("RegionNumber,SubRegionNumber,PlaceName,Latitude,...").
std::string CsvHeader();

// Appends one row with its line break (CR LF). Numbers in the shortest text that reads back to the
// same float; the name in double quotes when it holds a comma, a quote or a line break, and with a
// leading apostrophe when it begins with '=', '+', '-', '@', a tab or a carriage return, so that a
// spreadsheet shows it as text and never runs it as a formula.
void AppendCsvRow(std::string& out, const TLocationRecord& record);

// The text before the first feature, between two features and after the last.
std::string GeoJsonBegin();
std::string GeoJsonSeparator();
std::string GeoJsonEnd();

// Appends one Feature (without separator).
void AppendGeoJsonFeature(std::string& out, const TLocationRecord& record);

} // namespace norvanta
