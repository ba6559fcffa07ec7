// The work of importing weather files: reads the design data of each place from its weather file
// (.epw, .ddy, .stat; see data/WeatherFile.h), files it under a region and sub-region of the
// region index and appends one source line per new place to the program folder's Norvanta.csv.
// Needs no window: `norvanta-db import` and the main window's drop both call it.
#pragma once

#include "data/Errors.h"
#include "data/Path.h"
#include "data/Strings.h"

#include <functional>
#include <string>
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
};

// A folder among `files` stands for every weather file (.epw, .ddy, .stat) in it and its
// sub-folders, in name order; links to folders are not followed.
// Reads every file (paths as the system names them; of an .epw only its header lines), makes
// its source line, and, unless DryRun, appends the new lines to Norvanta.csv in one atomic
// replacement, in the file's own line-end convention (CR LF for a new or one-line file) and
// before a Ctrl-Z that ends its text. A place whose name (case ignored), region and sub-region
// already stand in the source, or came earlier in the same run, is noted and not added.
// Raises EWeatherImportError naming every file that fails (unreadable, no design data, unknown
// layout, no matching region or sub-region, with the choices listed), and then appends nothing;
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

// The names of the regions of the program folder's Regions.idx ("+All" entries, file order),
// and of the sub-regions of one region, as the window offers them.
TStrings ImportRegionNames(const TPath& programFolder);
TStrings ImportSubRegionNames(const TPath& programFolder, const std::string& region);

} // namespace norvanta
