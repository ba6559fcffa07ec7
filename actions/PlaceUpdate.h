// The work of `norvanta-db update`: the places the database holds brought up to date from newer
// sources (weather files of any edition, design-conditions tables, folders of them). Needs no
// window.
#pragma once

#include "base/Errors.h"
#include "base/Path.h"
#include "base/Strings.h"
#include "platform/FolderLock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace norvanta {

// Sources that cannot be read (the message holds one line per fault, "FILE: what is wrong"), or
// a source saved by someone else while the update ran; nothing was changed.
class EUpdateError : public Exception {
    using Exception::Exception;
};

// The update was stopped through TUpdateSettings::BeforeCommit; nothing was written.
class EUpdateStopped : public Exception {
public:
    EUpdateStopped() : Exception("The update was stopped; nothing was written") {}
};

struct TUpdateSettings {
    TPath ProgramFolder; // ends in "/"
    std::vector<std::string> Sources;
    bool Apply = false; // write the changes; else only work them out
    // Add the regions and sub-regions that new stations need and Regions.idx lacks.
    bool AddRegions = false;
    // The design percentiles asked for ("99.6" or "99"; "0.4", "1" or "2"); empty: each place keeps
    // the percentiles of its origin (99.6 and 0.4 for a place of no known origin).
    std::string Heating;
    std::string Cooling;
    // Make each .epw station's values from the file's hourly records instead of its design
    // conditions, the files of one station together (as `import --from-hours` makes them).
    bool FromHours = false;
    TFolderLock::TWaiting Waiting = {};
    // Called after each source file with the files done and all; may be empty.
    std::function<void(size_t done, size_t total)> Progress = {};
    // With Apply: called once the new set is staged, just before it is written; may block (a
    // window holding the write while it asks whether to stop). False: nothing is written and
    // EUpdateStopped is raised. May be empty.
    std::function<bool()> BeforeCommit = {};
};

struct TUpdateResult {
    // What changes, as `diff` prints it: "~ R,S,NAME: FIELD OLD → NEW, ..." (UTF-8) for each
    // place updated, in the source's order, then "+ LINE" (the source line, Windows-1252) for each
    // place added.
    std::string Changes;
    int64_t Updated = 0;
    int64_t Added = 0;
    int64_t Unchanged = 0;    // places a station was found for whose values stay as they are
    int64_t NotInSources = 0; // places no station was found for: left alone
    // Stations new to the database that lack values of a place: "FILE: station 'NAME' (WMO N):
    // lacks elevation, time zone; give a weather file or table that carries them" (UTF-8).
    TStrings Lacking;
    // Everything else worth saying (UTF-8): names set apart, stations without a region, places
    // that keep values for their percentiles, notes on the origin file.
    TStrings Notes;
    size_t AddedRegions = 0; // regions and sub-regions added to Regions.idx
    bool Written = false;
};

// Reads every source (as `import` reads them; a folder stands for the weather files under it),
// joins the stations of several sources by station number (the newest edition first, the others
// filling the values it lacks), and finds for each station the place it stands for: the place
// whose origin names its station number, else the place of its name (case and accents folded)
// in its region, else the nearest place within 3 km whose name fits. A found place takes the
// design values the station carries (cooling dry and wet bulb, heating, wind, extremes, range;
// its position, time zone and elevation stay), at the percentiles asked for or else its own; a
// value the sources do not carry stays as it is. With FromHours, an .epw station is made from the
// hours of all the files of that station given, and a .ddy or .stat file is refused. A station
// found nowhere is added as `import` adds it when the sources carry every value of a place, else
// listed in Lacking. A place no source holds is left alone. With Apply, and when anything changes,
// writes Norvanta.csv, Norvanta.origin and (when regions were added) Regions.idx as one set under
// the program folder's lock, the previous files kept as NAME.before-update. Raises EUpdateError for
// sources that cannot be read (nothing changed), EFolderBusy, EInOutError for a file that cannot be
// read or written (nothing changed), and EUpdateError when Norvanta.csv, Regions.idx or
// Norvanta.origin changed during the update.
TUpdateResult UpdatePlaces(const TUpdateSettings& settings);

// What an update did or would do, in one line (UTF-8): "N places updated, M added, K unchanged,
// J not in the sources", then "; L stations not added: they lack values" and "; R regions and
// sub-regions added" where there are any.
std::string UpdateSummary(const TUpdateResult& result);

} // namespace norvanta
