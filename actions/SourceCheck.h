// The work of `norvanta-db check`: converts every line of a source file as the build does and,
// besides the lines that fail, reports the values that convert but cannot be right (a latitude
// beyond the pole, a wet bulb above its dry bulb, a place twice in one sub-region, a region
// number the index does not name, a file saved as UTF-8) and a region index whose section list is
// longer than the build reads. The limits stand in one table, PlausibilityLimits.
#pragma once

#include "data/SourceReader.h"
#include "suite/QvIniFiles.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace norvanta {

enum class TLimitKind {
    Range,          // Low <= value <= High
    RangeAboveLow,  // Low < value <= High
    Step,           // value is a whole multiple of Low
    NotAbove,       // the value of Field is not above that of Other by more than High
    NameLength,     // the place name has at most High characters
    NameCharacters, // the place name holds no control character
    SectionList,    // the index's section names (each with a NUL) fit in High bytes
};

struct TLimit {
    TLimitKind Kind;
    int Field; // 0..10: Latitude .. DryBulbRange (TWeatherValue order); -1 for the others
    int Other;
    double Low;
    double High;
    const char* Reason; // a word or two, shown in brackets after the message
};

// Every limit the check applies, in the order its warnings are given for one line.
std::span<const TLimit> PlausibilityLimits();

struct TCheckMessage {
    std::string File; // as the caller named it
    int64_t Line = 0; // from 1
    bool Warning = false;
    std::string Text; // UTF-8, as every message
};

// Appends the message as the companion prints it: "FILE:LINE: warning: TEXT" (without "warning: "
// when `strict` makes warnings errors, and for errors) and a line feed.
void AppendCheckMessage(std::string& out, const TCheckMessage& message, bool strict);

struct TCheckCounts {
    int64_t Lines = 0;
    int64_t Errors = 0;   // lines that do not convert
    int64_t Warnings = 0; // warnings, of the source and of the index
};

// Checks the source read by `reader` (named `fileName` in messages) and, when `regionIndex` is
// given, the region numbers against it and the index's own section list (the index's bytes,
// named `indexFileName`). Calls `report` for each message, in line order (the index's after the
// source's). Raises what the reader raises.
TCheckCounts CheckSource(TSourceReader& reader, const std::string& fileName,
                         const std::string* regionIndex, const std::string& indexFileName,
                         const std::function<void(const TCheckMessage&)>& report);

// The number of lines of the program folder's Norvanta.csv that draw a warning (checked against
// its Regions.idx when there is one), for the status line after a build; 0 when the source cannot
// be read.
int64_t PlacesThatLookWrong(const std::string& programFolder);

// The status line's addition for that number: empty for 0, else "; 3 places look wrong:
// norvanta-db check lists them" ("1 place looks wrong").
std::string LookWrongStatus(int64_t places);

} // namespace norvanta
