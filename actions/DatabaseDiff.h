// The work of `norvanta-db diff`: what changed between two versions of a database, each a source
// file or a database file. Places are matched by region number, sub-region number and name (case
// ignored); a place that stands twice in a file is matched occurrence by occurrence, in file order.
#pragma once

#include "actions/PlaceTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvanta {

// Fields of a place that a change can touch, numbered as the fields of a source line (from 0):
// 2 the name, 3..13 latitude .. dry-bulb range.
constexpr int kFirstDiffField = 2;
constexpr int kDiffFields = 14;

// The name of field `field` (2..13) in messages and in --threshold: "name", "latitude", ...,
// "heating", "wind-speed", "dry-bulb-range".
const char* DiffFieldName(int field);
// The field of that name (case ignored), or -1.
int DiffFieldByName(std::string_view name);

// Per field, the smallest difference that counts as a change; 0 (the default): any difference.
using TDiffThresholds = std::array<double, kDiffFields>;

// Reads "FIELD=VALUE[,FIELD=VALUE...]" into `thresholds`; raises EConvertError naming the part
// that is no known field or no number of at least 0.
void ParseDiffThresholds(std::string_view text, TDiffThresholds& thresholds);

struct TPlaceChange {
    size_t Old = 0;      // place in the old table
    size_t New = 0;      // place in the new table
    uint32_t Fields = 0; // bit f set: field f changed (by at least its threshold)
};

struct TDatabaseDiff {
    std::vector<size_t> Removed;       // places of the old table, in its file order
    std::vector<size_t> Added;         // places of the new table, in its file order
    std::vector<TPlaceChange> Changed; // in the new table's file order
    bool Equal() const { return Removed.empty() && Added.empty() && Changed.empty(); }
};

// Reads the two files to compare (as TPlaceTable::Load does) at the same time, the second on a
// thread of its own, with the index of the second built. Raises what Load raises, for the first
// file first.
std::pair<TPlaceTable, TPlaceTable> LoadForDiff(const TPath& oldPath, const TPath& newPath);

// Compares two tables. A matched place whose changes all stay below their thresholds counts as
// unchanged.
TDatabaseDiff DiffPlaces(const TPlaceTable& oldTable, const TPlaceTable& newTable,
                         const TDiffThresholds& thresholds = {});

// Appends the differences as the companion prints them: "- LINE" for each removed place and
// "+ LINE" for each added one (the source line, Windows-1252 as the file holds it), then
// "~ R,S,NAME: FIELD OLD → NEW, ..." for each changed place (UTF-8), one per line.
// With `label`, each changed place's name is followed by what it gives for the change (for
// example " (2013 → 2021)", the editions of its origins).
void AppendDiffText(std::string& out, const TPlaceTable& oldTable, const TPlaceTable& newTable,
                    const TDatabaseDiff& diff,
                    const std::function<std::string(const TPlaceChange&)>& label = {});

// Appends the counts per region, "region R: A added, B removed, C changed (FIELD N, ...)" for
// each region with a difference, in number order, and a last line "total: ..." of the same form.
void AppendDiffSummary(std::string& out, const TPlaceTable& oldTable, const TPlaceTable& newTable,
                       const TDatabaseDiff& diff);

} // namespace norvanta
