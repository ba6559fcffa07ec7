// The work of `norvanta-db merge`: users' revisions (MyLocations.csv as Post sends it, with the
// MyRegions.idx it came with) merged into the program folder's Norvanta.csv and Regions.idx.
#pragma once

#include "actions/RevisionMergeWinner.h"
#include "base/Errors.h"
#include "base/Path.h"
#include "base/Strings.h"
#include "platform/FolderLock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvanta {

// A merge that cannot go on: a region number taken, a revision without its region index, the
// master changed under the merge. Nothing was written.
class EMergeError : public Exception {
    using Exception::Exception;
};

struct TMergeSettings {
    TPath ProgramFolder; // ends in "/": holds the master Norvanta.csv and Regions.idx
    // The revision files, as the user named them (paths).
    std::vector<std::string> Revisions;
    // The region index of every revision; empty: MyRegions.idx beside each revision.
    std::string Regions;
    // The release the users started from (a source or database file); empty: no three-way check.
    std::string Base;
    // A revision as named in Revisions, or kPreferMaster: the side that wins its conflicts.
    std::string Prefer;
    bool DryRun = false; // work out everything, write nothing
    // Told when another program holds the program folder and the merge waits for it.
    TFolderLock::TWaiting Waiting;
};

struct TMergeResult {
    int64_t Replaced = 0;  // master lines replaced by a revision's
    int64_t Added = 0;     // places appended
    int64_t Unchanged = 0; // revision lines the master holds already (or, with a base, the user
                           // did not change)
    // The entries added to Regions.idx, "[SECTION] NAME=NUMBER" (Windows-1252).
    TStrings IndexAdditions;
    // One text per conflict that no --prefer settles (UTF-8, several lines: the place, then
    // "FILE, line N: LINE" for the master's, the base's and each revision's line).
    TStrings Conflicts;
    // For a dry run: the changes to Norvanta.csv as `diff` prints them.
    std::string DryRunText;
    bool Written = false; // the new pair is in place
};

// Reads the master pair and every revision, translates each revision's region and sub-region
// numbers through the two indexes by name, adds the regions and sub-regions the master's index
// lacks (under the revision's own numbers), and works out each place's change: a changed place
// replaces the master's line where it stands, a new one follows the last place of its sub-region
// (or the end), a line equal to the master's is skipped. Conflicts (two revisions changing one
// place differently; with a base, a place both the maker and a user changed) are settled by
// `Prefer` or returned, and then nothing is written. Otherwise, unless DryRun or nothing changed,
// the new pair replaces the old one, and the previous pair is kept as Norvanta.csv.before-merge
// and Regions.idx.before-merge, all as one set under the program folder's lock, taken before the
// pair is read (TFolderRewrite): a pair that changed while the merge ran, or a failed write,
// leaves the pair and the earlier backups as they were.
// Raises EInOutError for a file that cannot be read or written, the conversion error of a bad
// line with the context "FILE, line N", and EMergeError as told above; nothing is written then.
TMergeResult MergeRevisions(const TMergeSettings& settings);

} // namespace norvanta
