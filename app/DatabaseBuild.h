// The Build action's work: turns the source file into the location database files and installs
// them, with the region index, into the shared data folder. Needs no window; the main window and
// the command-line companion both call it.
#pragma once

#include "data/Path.h"
#include "data/Strings.h"
#include "suite/QvIniFiles.h"

#include <string>

namespace norvanta {

struct TBuildSettings {
    // Both folders end with "/" and are paths (the system's bytes), as the standard folders give
    // them.
    TPath ProgramFolder;     // holds Norvanta.csv, Regions.idx, the .wdb files
    TPath SharedDataFolder;  // receives the copies
    TStrings RegionSections; // every section of Regions.idx in file order, read once at start
};

// Builds +All.wdb from ProgramFolder/Norvanta.csv, then one file per region section (the records
// whose RegionNumber is the region's number, read afresh from `regionIndex` for each region), then
// copies every section's file and Regions.idx into SharedDataFolder, replacing the old copies
// atomically; a failed copy is not reported. Returns the status text
// "%d records, %d regions processed...".
//
// Raises EInOutError when a file cannot be opened, created, read or written (a region name that
// holds "/" or a NUL, or is "." or "..", is no valid file name: EInOutError 3 "Invalid filename"),
// and the errors of FieldsToRecord for a line that cannot be converted. What was written before the
// failure stays: a bad line leaves +All.wdb with the records before it and nothing else touched; a
// region file that fails leaves +All.wdb complete, the regions before it rebuilt and nothing
// copied. Every file opened is closed whatever ends the build.
std::string BuildDatabase(const TBuildSettings& settings, TCustomIniFile& regionIndex);

// The name of a region's database file on disk: the region name (program text) in UTF-8 with
// ".wdb", or raises EInOutError 3 for a region name that would leave its folder.
TPath RegionFileName(const std::string& region);

} // namespace norvanta
