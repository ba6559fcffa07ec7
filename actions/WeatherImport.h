// The work of importing weather files: reads the design data of each place from its weather file
// (.epw, .ddy, .stat; see data/WeatherFile.h), files it under a region and sub-region of the
// region index and appends one source line per new place to the program folder's Norvanta.csv.
// Needs no window: `norvanta-db import` and the main window's drop both call it.
#pragma once

#include "base/Errors.h"
#include "base/Path.h"
#include "base/Strings.h"
#include "data/DesignTable.h"
#include "data/HoursDesign.h"
#include "data/OriginFile.h"
#include "data/WeatherFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

// One or more weather files could not be imported; the message (UTF-8, as every error message)
// holds one line per fault, "FILE: what is wrong", and nothing was appended.
class EWeatherImportError : public Exception {
    using Exception::Exception;
};

// Norvanta.csv or Regions.idx was saved by someone else between the import's read and its write;
// nothing was added.
class ESourceChanged : public Exception {
    using Exception::Exception;
};

// The import was stopped through TImportSettings::BeforeCommit; nothing was added.
class EImportStopped : public Exception {
public:
    EImportStopped() : Exception("The import was stopped; nothing was added") {}
};

// When an .epw's place is made from its hourly records (data/HoursDesign.h) instead of its
// DESIGN CONDITIONS line.
enum class THoursUse {
    Never,
    Always,       // every .epw; several files of one station given together make one place
    WhereLacking, // the .epw files that carry no design conditions
};

struct TImportSettings {
    TPath ProgramFolder; // ends in "/": holds Norvanta.csv and Regions.idx
    // A region of Regions.idx by name (case ignored) or number; empty: the region named as the
    // file's country. The same for the sub-region among the region's entries and the file's state.
    std::string Region;
    std::string SubRegion;
    bool DryRun = false; // make the lines, append nothing
    // Told, with the message to show, when another program is writing the program folder and
    // the import waits for it (see TFolderLock); may be empty.
    std::function<void(const std::string& message)> Waiting = {};
    // Add the regions (one per country, named in English from its ISO code, its section listing
    // all its places with "+All=0") and sub-regions (one per state or province) that Regions.idx
    // lacks. A place whose file gives no state is then filed in sub-region 0 (none).
    bool AddRegions = false;
    // Called after each file with the files done and the files in all (folders expanded);
    // may be empty.
    std::function<void(size_t done, size_t total)> Progress = {};
    // The design percentiles each place takes (heating 99.6 or 99, cooling 0.4, 1 or 2).
    TPercentiles Percentiles = {};
    THoursUse FromHours = THoursUse::Never;
    // Also read the hours of .epw files imported with their design conditions, for their climate
    // zone; without it only their header lines are read.
    bool Zone = false;
    // Called on the import's thread when every file is read, just before the new set is written;
    // may block (a window holding the write while it asks whether to stop). False: nothing is
    // written and EImportStopped is raised. May be empty.
    std::function<bool()> BeforeCommit = {};
};

struct TImportResult {
    TStrings Lines; // the new source lines (program text, no line break), in file order
    // "FILE: ..." for each name changed on the way and each place already there; UTF-8, for a
    // terminal, so that the name as the file gives it shows as it is.
    TStrings Notes;
    int Duplicates = 0;
    size_t AddedRegions = 0; // regions and sub-regions added to Regions.idx
    // The origin of each new place, as written to the origin file beside Norvanta.csv (also by a
    // dry run, which writes nothing).
    std::vector<TPlaceOrigin> Origins;
};

// "computed from the hours of FILE (N years, N hours)": how an origin of source "hours" reads.
std::string HoursOriginText(const TPlaceOrigin& origin);

// The design values computed from hours at `percentiles` (as the handbooks write them).
THoursChoice HoursChoiceOf(const TPercentiles& percentiles);

// What the hours of an .epw are read for.
enum class THoursRead {
    No,
    Place, // its place: the files of one station make one place of all their hours
    Zone,  // only the climate zone of the place its design conditions make
};

// The place of one station made from the hourly records of its .epw files.
struct THoursPlace {
    std::vector<std::string> Paths; // the station's files, in the order given
    // The first file's location with the design values computed from all the hours.
    TWeatherPlace Place;
    // Source "hours": the files, the station number, the percentiles, every value computed, the
    // climate zone, years and hours; key, date and line are left to the caller.
    TPlaceOrigin Origin;
    THoursDesign Design;
    // "FILE: N hours without ...; left out of the values that need it" for values hours lack.
    TStrings Notes;
    // "FILES: computed from N hours (N years); such values lie within about 1 K of ...".
    std::string Computed;
    std::string Error;     // "FILE: what is wrong" when the hours cannot be read; then no place
    bool ZoneOnly = false; // read for its climate zone only
};

struct THoursPlaces {
    std::vector<THoursPlace> Places;
    // The place each of the files given went to; -1 for a file whose hours are not read (no
    // .epw, `read` said No, or its header cannot be read: reading it again names the fault).
    std::vector<int64_t> PlaceOfFile;
};

// Reads the header of each .epw among `files` and asks `read` what its hours are for; groups
// the files read for their place by station (the LOCATION's WMO number, else its city; a file
// given twice counts once), each file read for its zone on its own; then reads the hours of
// every group and computes its design values at `choice`, the groups shared out between the
// processor's cores.
THoursPlaces ReadHoursPlaces(const std::vector<std::string>& files, const THoursChoice& choice,
                             const std::function<THoursRead(std::string_view header)>& read);

// A folder among `files` stands for every weather file (.epw, .ddy, .stat) in it and its
// sub-folders, in name order; links to folders are not followed.
// Reads every file (paths as the system names them; of an .epw only its header lines), makes
// its source line, and, unless DryRun, appends the new lines to Norvanta.csv in one atomic
// replacement, in the file's own line-end convention (CR LF for a new or one-line file) and
// before a Ctrl-Z that ends its text. A place whose name (case ignored), region and sub-region
// already stand in the source, or came earlier in the same run, is noted and not added; when both
// are stations whose numbers are known and differ, the second is added named apart by its station
// number ("PUDASJARVI 28670", within the 30 characters), with a note. The origin of every place
// added is recorded in Norvanta.origin beside the source, written with it.
// With FromHours, an .epw place takes the design values computed from its hourly records, and
// the files of one station (the LOCATION's WMO number, else its city) make one place of all their
// hours; a note per place tells how many hours and how far such values lie from the handbook's.
// Raises EWeatherImportError naming every file that fails (unreadable, no design data, unknown
// layout, no matching region or sub-region, with the choices listed; hours that cannot be read,
// naming the line), and then appends nothing; a file without design conditions is followed by a
// line saying that --from-hours computes them;
// raises EInOutError when Norvanta.csv cannot be read or replaced. Unless DryRun, holds the
// program folder's lock from before it reads Norvanta.csv and Regions.idx to its end (EFolderBusy
// when another program keeps it), and writes them as one set (TFolderRewrite) only when both are
// still the files that were read: one that was saved meanwhile (its inode, size, modification
// time or bytes changed) raises ESourceChanged "NAME was changed while importing; nothing was
// added" and keeps that save. A link in its place is replaced, never written through.
TImportResult ImportWeatherFiles(const TImportSettings& settings,
                                 const std::vector<std::string>& files);

// Reads every file as ImportWeatherFiles does, before any region is chosen, and gives
// "FILE: what is wrong" (UTF-8) for each one that no choice of region could import: unreadable,
// no design data, unknown layout, no place name. Empty when every file can be read.
TStrings UnreadableWeatherFiles(const std::vector<std::string>& files);

// The files `given` stands for, as ImportWeatherFiles reads them: a folder for every weather file
// under it, in name order; "FOLDER: what is wrong\n" is added to `errors` for a folder that
// cannot be read.
std::vector<std::string> ExpandWeatherFolders(const std::vector<std::string>& given,
                                              std::string& errors);

// Whether `path` names a design-conditions table (.csv, case ignored).
bool IsTableName(const std::string& path);

// What is read of a weather file of `kind` (an .epw's header lines, any other file whole; a table
// as TWeatherFileKind::Stat). Raises an Exception whose message says what is wrong (the path not
// included) for a file that cannot be read or is larger than its kind can be.
std::string ReadWeatherBytes(const std::string& path, TWeatherFileKind kind);

// A file of the program folder as a dry run reads it, without the lock (it writes nothing):
// empty when there is none. Raises EInOutError for a file that cannot be read.
std::string ReadWithoutLock(const TPath& path);

// The .epw files among `files` that carry no design conditions but whose location and hours can
// be read: the ones whose places FromHours = WhereLacking makes.
std::vector<std::string> FilesForHours(const std::vector<std::string>& files);

// The names of the regions of the program folder's Regions.idx ("+All" entries, file order),
// and of the sub-regions of one region, as the window offers them.
TStrings ImportRegionNames(const TPath& programFolder);
TStrings ImportSubRegionNames(const TPath& programFolder, const std::string& region);

} // namespace norvanta
