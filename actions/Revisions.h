// The work of the Post action: the user's revisions (the lines of Norvanta.csv that the
// installation copy bak/Norvanta.csv does not hold) written to MyLocations.csv, Regions.idx copied
// to MyRegions.idx, and both mailed to the maker. Needs no window: the window hands in its
// progress bar, its status line and its mail component.
#pragma once

#include "base/Path.h"
#include "mail/MapiControl.h"

#include <functional>
#include <string>

namespace norvanta {

// The progress bar and the window's event processing, as the revisions file drives them. Any of
// them may be left empty (the command-line companion has no window). The position counts the
// 128-byte blocks of the installation copy read so far; Step is called for the first line, then
// whenever the position has grown by a thousandth of the maximum (at least one block), and for
// the last line, so a large copy costs about a thousand calls.
struct TRevisionsProgress {
    std::function<void(int maximum)> Show;  // set the maximum and show the bar
    std::function<void(int position)> Step; // set the position
    std::function<void()> Hide;             // hide the bar
    std::function<void()> ProcessEvents;    // let the window process its pending messages
};

// Writes MyLocations.csv and MyRegions.idx in `programFolder` (ends with "/") and gives the
// number of revision lines: the lines of Norvanta.csv left after each line of bak/Norvanta.csv has
// cancelled the first equal line not yet cancelled. Lines are equal when they match whole with
// Windows-1252 case folding (AnsiUpperChar). MyLocations.csv gets the lines left, in source order,
// each followed by CR LF; it and the copy of Regions.idx replace the earlier pair as one set,
// under the program folder's lock (TFolderRewrite). Raises EFOpenError when
// Norvanta.csv cannot be opened or read, EInOutError when bak/Norvanta.csv cannot be opened or
// read, EFCreateError when MyLocations.csv cannot be written; nothing is written then, and the
// progress bar is hidden again. When Regions.idx cannot be copied to MyRegions.idx, an older
// MyRegions.idx is removed (it must never be mailed as this one) and EInOutError is raised for
// Regions.idx when it cannot be read, EFCreateError for MyRegions.idx otherwise.
int BuildRevisionsFile(const TPath& programFolder, const TRevisionsProgress& progress);

struct TPostSettings {
    TPath ProgramFolder;          // ends with "/"
    std::string OwnerName;        // may be empty
    std::string OrganisationName; // may be empty
    std::string UserMailAddress;  // may be empty
    std::string MakerEmail;       // the recipient
};

// How a Post ended.
enum class TPostOutcome {
    NoChanges,    // no revisions; nothing mailed
    Sent,         // the mail system took the message
    NoMailSystem, // no mail system (or the send was cancelled): the files wait in the folder
    SendFailed,   // the mail system reported an error, through the component's OnMapiError
};

// The Post action: sets "Building database revisions file..." through `setStatus`, builds the
// revisions file and, when there are revisions, sets up `mapi` (recipient, subject, body,
// attachments) and sends; with none, sets "You have not yet made any changes...". A successful
// send sets "Revisions sent to %s...", the maker's address; without a mail system the status
// reads "Revisions written to MyLocations.csv and MyRegions.idx..." and the caller is to show
// NoMailSystemMessage. A failed send reaches the caller through the component's OnMapiError,
// which the caller's handler reports. The component's events are the caller's again afterwards.
// Raises as BuildRevisionsFile does.
TPostOutcome PostRevisions(TMapiControl& mapi, const TPostSettings& settings,
                           const TRevisionsProgress& progress,
                           const std::function<void(const std::string&)>& setStatus);

// The second half of PostRevisions, once BuildRevisionsFile has found revisions: sets up `mapi`
// and sends, with the same statuses and outcomes. The window builds the file off its thread and
// sends from its own, where the mail component's events are handled.
TPostOutcome SendRevisions(TMapiControl& mapi, const TPostSettings& settings,
                           const std::function<void(const std::string&)>& setStatus);

// The message for a Post that found no mail system: where the two files were written and to
// whom they are to be sent, as UTF-8 text to show (it names the program folder).
std::string NoMailSystemMessage(const TPostSettings& settings);

} // namespace norvanta
