// The Build action's work: turns the source file into the location database files and installs
// them, with the region index, into the shared data folder. Needs no window; the main window and
// the command-line companion both call it.
#pragma once

#include "base/Errors.h"
#include "base/Path.h"
#include "base/Strings.h"
#include "suite/QvIniFiles.h"

#include <atomic>
#include <functional>
#include <string>

namespace norvanta {

struct TBuildSettings {
    // Both folders end with "/" and are paths (the system's bytes), as the standard folders give
    // them.
    TPath ProgramFolder;     // holds Norvanta.csv, Regions.idx, the .wdb files
    TPath SharedDataFolder;  // receives the copies
    TStrings RegionSections; // every section of Regions.idx in file order, read once at start
    // RegionSections are those of the region index the build is given: they are read from it
    // again once the folder is locked, so that regions another writer (an import the build
    // waited for) added meanwhile are built and counted with the index installed.
    bool SectionsOfIndex = false;
    // Told, with the message to show, when another program is writing either folder and the
    // build waits for it (at most a few seconds, then EFolderBusy); may be empty.
    std::function<void(const std::string& message)> Waiting = {};
};

// The build's files were written in the program folder but could not all be installed in the
// shared data folder, where none was replaced. Status() is the status line to show for it.
class EInstallError : public Exception {
public:
    EInstallError(std::string message, std::string status)
        : Exception(std::move(message)), FStatus(std::move(status)) {}
    const std::string& Status() const { return FStatus; }

private:
    std::string FStatus;
};

// How far a build is, for a window or a terminal, and a way to stop it before it installs.
struct TBuildProgress {
    // Called now and then while the source is converted, with the records converted so far.
    std::function<void(long long records)> Converted;
    // Called once when every file is written in the program folder and the install begins.
    std::function<void()> Installing;
    // Looked at while converting and before the install: once true, the build ends with
    // EBuildStopped and the shared data folder is left as it was.
    const std::atomic<bool>* Stop = nullptr;
    // Called on the build's thread when everything is built, just before Stop is looked at for
    // the last time and the install begins; may block (a window holding the install while it
    // asks whether to stop). May be empty.
    std::function<void()> BeforeInstall;
};

// The build was stopped through TBuildProgress::Stop before it installed anything.
class EBuildStopped : public Exception {
public:
    EBuildStopped() : Exception("The build was stopped; nothing was installed") {}
};

// Builds +All.wdb from ProgramFolder/Norvanta.csv, then one file per region section (the records
// whose RegionNumber is the region's number, read afresh from `regionIndex` for each region), then
// installs +All.wdb (under the index's spelling of "+All" where it has one), every region's file
// and Regions.idx into SharedDataFolder, all or nothing: each installed file is then byte for byte
// the program folder's file of this build. Returns the status text "%d records, %d regions
// processed..." (the regions are the index's sections other than "+All": 0 without an index).
//
// Holds both folders' locks (TFolderLock) from start to end, so that a second build, an import or
// a Post of the same folders waits for this one (settings.Waiting is told) and then gives up with
// EFolderBusy rather than interleave. Every database file is written as a new file and renamed
// into place, the program folder's as one set: a link, a hard-linked file or another program's
// reader in a file's place keeps the old file, never sees one being cut.
//
// Raises EInOutError when a file cannot be opened, created, read or written (a region name that
// holds "/" or a NUL, or is "." or "..", is no valid file name: EInOutError 3 "Invalid filename"),
// and the errors of FieldsToRecord for a line that cannot be converted, with the source file and
// line number as context. What was written before the failure stays: a source that cannot be
// opened touches nothing; a bad line leaves +All.wdb with the records before it and nothing else
// touched; a region file that fails leaves +All.wdb complete, the regions as the last build left
// them and nothing copied. A copy into the shared data folder that fails raises EInstallError
// ("Cannot install the database in "%s". %s", the folder and the system's reason, the file as
// context) after the program-folder files are complete, with no installed file replaced. Every
// file opened is closed whatever ends the build.
std::string BuildDatabase(const TBuildSettings& settings, TCustomIniFile& regionIndex,
                          const TBuildProgress& progress = {});

// Finishes or removes what a killed build or install left in either folder (FinishInterruptedSet,
// RemoveStaleCopies) where no other program is writing that folder now; a folder another program
// has locked is left for later. Never waits and never raises: both programs call it as they start.
void TidyBuildFolders(const TPath& programFolder, const TPath& sharedDataFolder);

// The name of a region's database file on disk: the region name (program text) in UTF-8 with
// ".wdb", or raises EInOutError 3 for a region name that would leave its folder.
TPath RegionFileName(const std::string& region);

} // namespace norvanta
