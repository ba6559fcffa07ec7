// norvanta-db: the command-line companion. Runs the same build as the Build button, checks a
// source file line by line, dumps a database file back to source lines, and writes the revisions
// file as the Post button does.
#include "actions/DatabaseBuild.h"
#include "actions/DatabaseDiff.h"
#include "actions/DesignDayExport.h"
#include "actions/OriginColumns.h"
#include "actions/OriginReport.h"
#include "actions/PlaceLookup.h"
#include "actions/PlaceUpdate.h"
#include "actions/RevisionMerge.h"
#include "actions/Revisions.h"
#include "actions/SourceActions.h"
#include "actions/SourceCheck.h"
#include "actions/WeatherImport.h"
#include "base/Ansi.h"
#include "base/Errors.h"
#include "base/NumberText.h"
#include "base/UniqueFd.h"
#include "base/Version.h"
#include "data/LocationFile.h"
#include "data/OriginFile.h"
#include "data/PointText.h"
#include "data/RecordExport.h"
#include "data/SourceLine.h"
#include "data/SourceReader.h"
#include "platform/SaveFile.h"
#include "platform/StagedFile.h"
#include "platform/StandardDescriptors.h"
#include "suite/ProgramFolder.h"
#include "suite/QvIniFiles.h"
#include "suite/RegionIndex.h"
#include "suite/StdFolders.h"
#include "tools/CommandArguments.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace norvanta;

namespace {

const char* kUsage =
    "Usage: norvanta-db COMMAND [OPTIONS]\n"
    "       norvanta-db --version\n"
    "\n"
    "Commands:\n"
    "  build      build the location databases and install them, as the Build button does\n"
    "  check      convert every line of a source file and list the lines that fail\n"
    "  dump       print every record of a database file as a source line\n"
    "  revisions  write the revisions file and MyRegions.idx, as Post does, without mailing\n"
    "  import     add the places of weather files (.epw, .ddy, .stat) and design-conditions\n"
    "             tables (.csv) to Norvanta.csv\n"
    "  find       print the places whose names fit a text, best first\n"
    "  nearest    print the places nearest a point, nearest first\n"
    "  diff       compare two databases (source or database files) place by place\n"
    "  merge      merge users' revisions (MyLocations.csv) into Norvanta.csv and Regions.idx\n"
    "  undo       put the installation copies of Norvanta.csv and Regions.idx back, as Undo does\n"
    "  update     bring the places the database holds up to date from newer sources\n"
    "  origin     say where places came from: source, edition, station, and whether their\n"
    "             line was edited by hand since\n"
    "  export     write places as EnergyPlus design days (.ddy)\n"
    "\n"
    "Run 'norvanta-db COMMAND --help' for the options of a command. The program folder is the\n"
    "folder of this program when it holds Norvanta.csv; an installed norvanta-db works in the\n"
    "per-user folder ~/.local/share/Quorvane/Norvanta/, made from the installed copies.\n";

const char* kBuildUsage =
    "Usage: norvanta-db build [--program-folder DIR] [--shared-folder DIR]\n"
    "\n"
    "Builds +All.wdb and one database per region from Norvanta.csv and Regions.idx in the program\n"
    "folder, and copies them with Regions.idx into the shared data folder.\n"
    "\n"
    "  --program-folder DIR  the program folder (default: the usual program folder)\n"
    "  --shared-folder DIR   the shared data folder (default: the maker folder's Common Files)\n";

const char* kCheckUsage =
    "Usage: norvanta-db check [--program-folder DIR] [--strict] [FILE]\n"
    "\n"
    "Converts every line of FILE (default: Norvanta.csv in the program folder) as the build\n"
    "does, but goes on after a bad line. Prints each bad line as FILE:LINE: MESSAGE, and each\n"
    "value that converts but cannot be right as FILE:LINE: warning: MESSAGE (a latitude beyond\n"
    "the pole, a wet bulb above its dry bulb, a place twice in one sub-region, a region number\n"
    "that Regions.idx of the program folder does not name, a line saved as UTF-8, ...), then a\n"
    "summary. Exits with status 1 when any line is bad; warnings alone exit with 0.\n"
    "\n"
    "  --program-folder DIR  the program folder (default: the folder of this program)\n"
    "  --strict              count warnings as errors (exit status 1)\n";

const char* kImportUsage =
    "Usage: norvanta-db import [--program-folder DIR] [--region R] [--sub-region S]\n"
    "                          [--add-regions] [--heating 99.6|99] [--cooling 0.4|1|2]\n"
    "                          [--dry-run] [--from-hours] [--zone] FILE|FOLDER...\n"
    "\n"
    "Reads the design data of each weather file (an EnergyPlus .epw, only its LOCATION and\n"
    "DESIGN CONDITIONS header lines, of the 2009, 2013, 2017 or 2021 handbook; a .ddy or .stat)\n"
    "and of each yearly design-conditions table (.csv, 2009 or 2013 handbook), and appends one\n"
    "line per new place to Norvanta.csv, all or nothing, and its origin to Norvanta.origin. A\n"
    "folder stands for every weather file in it and its sub-folders. A place whose name, region\n"
    "and sub-region already stand there is reported and not added again; a second station of\n"
    "the same name is added named apart by its station number.\n"
    "\n"
    "  --program-folder DIR  the program folder (default: the folder of this program)\n"
    "  --region R            a region of Regions.idx, by name or number (default: the region\n"
    "                        named as the file's country, by its code or its English name)\n"
    "  --sub-region S        a sub-region of that region, by name or number (default: the one\n"
    "                        named as the file's state or province)\n"
    "  --add-regions         add the regions (one per country, in English) and sub-regions (one\n"
    "                        per state or province) that Regions.idx lacks; a place without a\n"
    "                        state goes in sub-region 0 (none)\n"
    "  --heating 99.6|99     the heating design percentile (default 99.6)\n"
    "  --cooling 0.4|1|2     the cooling design percentile; the wet bulb is the one coincident\n"
    "                        with that dry bulb (default 0.4)\n"
    "  --dry-run             print the lines instead of appending them\n"
    "  --from-hours          make each .epw place from the file's hourly records instead of its\n"
    "                        DESIGN CONDITIONS (for files that carry none, future-climate and\n"
    "                        single-year files), at the percentiles --heating and --cooling\n"
    "                        choose; the files of one station given together make one place of\n"
    "                        all their hours. Such values lie within about 1 K of the\n"
    "                        handbook's; the origin file records that they were computed\n"
    "  --zone                also read the hours of .epw files imported with their design\n"
    "                        conditions, for the ASHRAE 169 climate zone in the origin file\n";

const char* kDumpUsage =
    "Usage: norvanta-db dump [--format source|csv|geojson] [--origin [--program-folder DIR]]\n"
    "                        FILE.wdb\n"
    "\n"
    "Prints every record of a location database file as a source line. Each number is written in\n"
    "the shortest text that reads back to the same value, so building the output again gives the\n"
    "same bytes.\n"
    "\n"
    "  --format csv      a header row naming the 14 fields, then one row per record, in UTF-8,\n"
    "                    for spreadsheets; a name that begins with =, +, -, @, a tab or a\n"
    "                    carriage return gets a leading apostrophe, so that a spreadsheet\n"
    "                    shows it as text and never runs it as a formula\n"
    "  --format geojson  a GeoJSON FeatureCollection of points (RFC 7946, longitude first) with\n"
    "                    the other fields as properties, for GIS tools\n"
    "  --origin          with --format csv: add the columns of each place's origin (edition,\n"
    "                    station, period, heating and cooling percentile, climate zone) from\n"
    "                    Norvanta.origin of the program folder\n"
    "  --program-folder DIR  the program folder (default: the usual program folder)\n";

const char* kRevisionsUsage =
    "Usage: norvanta-db revisions [--program-folder DIR]\n"
    "\n"
    "Writes the lines of Norvanta.csv that bak/Norvanta.csv does not hold (compared without "
    "regard\n"
    "to case) to MyLocations.csv and copies Regions.idx to MyRegions.idx, in the program folder,\n"
    "as the Post button does, but mails nothing. Prints the number of revision lines.\n"
    "\n"
    "  --program-folder DIR  the program folder (default: the usual program folder)\n";

const char* kUndoUsage =
    "Usage: norvanta-db undo [--program-folder DIR]\n"
    "\n"
    "Copies bak/Norvanta.csv and bak/Regions.idx back over the working copies, both or neither,\n"
    "as the Undo button does. A working copy that differs from its installation copy is kept\n"
    "first as NAME.undone, or NAME.undone.2, .3, ... when earlier copies are kept.\n"
    "\n"
    "  --program-folder DIR  the program folder (default: the usual program folder)\n";

const char* kFindUsage =
    "Usage: norvanta-db find [--program-folder DIR] [--database FILE] [--count N] TEXT...\n"
    "\n"
    "Prints up to N places (default 10) whose names fit TEXT, best first, each as its source\n"
    "line as dump writes it. Case and accents are ignored, the words may come in any order and\n"
    "each may be the beginning of a word of the name; a word of five letters or more may have\n"
    "one typo. Exits with status 1 when no place fits.\n"
    "\n"
    "  --program-folder DIR  the program folder whose shared data folder holds the installed\n"
    "                        +All.wdb (default: the usual program folder)\n"
    "  --database FILE       read FILE instead: a database (.wdb) or a source file\n"
    "  --count N             print at most N places\n";

const char* kNearestUsage =
    "Usage: norvanta-db nearest [--program-folder DIR] [--database FILE] [--count N]\n"
    "                           LATITUDE LONGITUDE\n"
    "\n"
    "Prints the N places (default 5) nearest the point, nearest first, each as the great-circle\n"
    "distance in km with one decimal, a tab, and its source line as dump writes it. The point\n"
    "may be given as one argument in any of the usual forms: 59.91,10.75  59.91N 10.75E\n"
    "59\u00B054\u2032N 10\u00B045\u2032E  '59 54 N 10 45 E'  -33.87 151.21. A negative number is "
    "a\n"
    "coordinate, not an option. Exits with status 1 when the database holds no place.\n"
    "\n"
    "  --program-folder DIR  the program folder whose shared data folder holds the installed\n"
    "                        +All.wdb (default: the usual program folder)\n"
    "  --database FILE       read FILE instead: a database (.wdb) or a source file\n"
    "  --count N             print at most N places\n";

const char* kDiffUsage =
    "Usage: norvanta-db diff [--threshold FIELD=VALUE[,FIELD=VALUE...]] [--summary] [--origin]\n"
    "                        OLD NEW\n"
    "\n"
    "Compares two versions of a database, each a source file or a database file (.wdb), place by\n"
    "place: a place is its region, sub-region and name (case ignored). Prints each removed place\n"
    "as '- LINE' and each added one as '+ LINE' (source lines), and each changed place as\n"
    "'~ REGION,SUB-REGION,NAME: FIELD OLD \xE2\x86\x92 NEW, ...'. Exits with 0 when they hold the "
    "same\n"
    "places, 1 when they differ and 2 for trouble.\n"
    "\n"
    "  --threshold FIELD=VALUE  hide changes of FIELD smaller than VALUE; FIELD is one of\n"
    "                           latitude, longitude, time-zone, altitude, cooling-dry-bulb,\n"
    "                           cooling-wet-bulb, heating, wind-speed, max-dry-bulb,\n"
    "                           min-dry-bulb, dry-bulb-range\n"
    "  --summary                print the counts per region and field instead\n"
    "  --origin                 name the editions of each changed place's origins, as the\n"
    "                           origin files beside OLD and NEW record them: '(2013 \xE2\x86\x92 "
    "2021)'\n";

const char* kMergeUsage =
    "Usage: norvanta-db merge [--program-folder DIR] [--regions FILE] [--base FILE]\n"
    "                         [--prefer REVISION|master] [--dry-run] REVISION...\n"
    "\n"
    "Merges users' revisions (each a MyLocations.csv as Post sends it, with the MyRegions.idx it\n"
    "came with beside it) into Norvanta.csv and Regions.idx of the program folder. A changed "
    "place\n"
    "replaces the master's line where it stands, a new place follows the last place of its\n"
    "sub-region, a line equal to the master's is skipped. Region and sub-region numbers are\n"
    "translated by name; regions and sub-regions the master lacks are added under the revision's\n"
    "numbers. The previous pair is kept as Norvanta.csv.before-merge and "
    "Regions.idx.before-merge.\n"
    "Conflicts (two revisions changing a place differently; with --base, a place both the maker\n"
    "and a user changed) are listed and nothing is written, unless --prefer names the side that\n"
    "wins.\n"
    "\n"
    "  --program-folder DIR  the program folder (default: the usual program folder)\n"
    "  --regions FILE        the region index of the revisions (default: MyRegions.idx beside\n"
    "                        each revision)\n"
    "  --base FILE           the release the users started from, for a three-way comparison\n"
    "  --prefer REVISION     the revision (as named here), or 'master', that wins a conflict\n"
    "  --dry-run             print the changes to Norvanta.csv as diff does; write nothing\n";

const char* kUpdateUsage =
    "Usage: norvanta-db update [--program-folder DIR] [--apply] [--add-regions]\n"
    "                          [--heating 99.6|99] [--cooling 0.4|1|2] [--from-hours]\n"
    "                          SOURCE...\n"
    "\n"
    "Reads every SOURCE as import does (weather files of every edition, design-conditions tables\n"
    "of 2009 and 2013 and the 2021 one-header layout, folders) and finds the place each station\n"
    "stands for: by the station number of the place's origin, else by its name in its region,\n"
    "else as the nearest place within 3 km whose name fits. Prints what would change as diff\n"
    "does and changes nothing: exits with 0 when nothing would change, 1 when something would, 2\n"
    "for trouble. A found place takes the design values the sources carry (cooling dry and wet\n"
    "bulb, heating, wind speed, extremes, range); a value they do not carry stays. A station new\n"
    "to the database is added when the sources together carry every value of a place (stations\n"
    "of several sources are joined by station number), else listed with what it lacks.\n"
    "\n"
    "  --program-folder DIR  the program folder (default: the folder of this program)\n"
    "  --apply               write the changes: Norvanta.csv, Norvanta.origin and Regions.idx as\n"
    "                        one set, the previous files kept as NAME.before-update\n"
    "  --add-regions         add the regions and sub-regions that new stations need\n"
    "  --heating 99.6|99     take the heating at this percentile (default: each place's own)\n"
    "  --cooling 0.4|1|2     take the cooling at this percentile (default: each place's own)\n"
    "  --from-hours          make each .epw station's values from the file's hourly records\n"
    "                        instead of its DESIGN CONDITIONS, as import --from-hours does; the\n"
    "                        files of one station given together make one station of all their\n"
    "                        hours, and the origin file records that they were computed\n";

const char* kOriginUsage =
    "Usage: norvanta-db origin [--program-folder DIR] NAME|REGION,SUB-REGION,NAME...\n"
    "\n"
    "Prints for each place where it came from, as Norvanta.origin beside Norvanta.csv records it:\n"
    "the source, its edition and title, the station, the period, the percentiles, the date, and\n"
    "whether the place is as imported or edited by hand since. A NAME is taken as find takes it\n"
    "(every place that fits, best first); REGION,SUB-REGION,NAME names one place. Exits with 1\n"
    "when a name names no place.\n"
    "\n"
    "  --program-folder DIR  the program folder (default: the folder of this program)\n";
const char* kExportUsage =
    "Usage: norvanta-db export --ddy [--heating 99.6|99] [--cooling 0.4|1|2]\n"
    "                          [--program-folder DIR] [--database FILE] [-o FILE]\n"
    "                          PLACE... | --all [--region R]\n"
    "\n"
    "Writes each place as EnergyPlus design days (IDF text, UTF-8): its Site:Location, the annual\n"
    "heating design day and the annual cooling design day. The coldest and hottest month, the\n"
    "coincident winds and their directions, and the values at other percentiles come from the\n"
    "place's origin (Norvanta.origin) where its source carried them; a missing month or\n"
    "direction takes a default that a comment line marks. A place whose origin lacks a\n"
    "percentile asked for is left out, saying why (exit status 1).\n"
    "\n"
    "  PLACE                 a place name (case ignored), or REGION,SUB-REGION,NAME by number\n"
    "  --all                 every place of the database\n"
    "  --region R            with --all: the places of region R (name or number)\n"
    "  --heating P           the heating percentile: 99.6 (default) or 99\n"
    "  --cooling P           the cooling percentile: 0.4 (default), 1 or 2\n"
    "  -o FILE               write FILE (a new file renamed into place) instead of standard\n"
    "                        output\n"
    "  --program-folder DIR  the program folder whose installed +All.wdb and Norvanta.origin\n"
    "                        are read (default: the usual program folder)\n"
    "  --database FILE       read FILE instead: a database (.wdb) or a source file, with the\n"
    "                        origin file beside it\n";

// A message (UTF-8) as a terminal shows it: every control byte but the line feed written as "\xNN",
// so that a line of the source cannot move the cursor, clear the screen or set a title.
std::string TerminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A C1 control character (U+0080 to U+009F) is two bytes of UTF-8, both shown.
        const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if ((c < 0x20 && c != '\n') || c == 0x7F || c1) {
            out += "\\x";
            AppendHexDigits(out, c, 2);
            if (c1) {
                out += "\\x";
                AppendHexDigits(out, static_cast<unsigned char>(text[++i]), 2);
            }
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Source lines for a terminal: the control bytes a name may hold (C0, DEL and the C1 range,
// which an 8-bit terminal takes for controls) written as "\xNN", the CR LF line ends kept. Into a
// file or a pipe the lines go as they are, byte for byte, to be pasted into a source.
void ShowSourceLines(std::string& lines) {
    static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    if (!terminal)
        return;
    std::string shown;
    shown.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto c = static_cast<unsigned char>(lines[i]);
        const bool lineEnd =
            c == '\n' || (c == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n');
        if (!lineEnd && (c < 0x20 || (c >= 0x7F && c < 0xA0))) {
            shown += "\\x";
            AppendHexDigits(shown, c, 2);
        } else {
            shown += static_cast<char>(c);
        }
    }
    lines.swap(shown);
}

// The error report as the window shows it (message, then the file and line where known), for
// standard error.
std::string TerminalReport(const Exception& e) {
    std::string text = TerminalText(ErrorReportText(e.Message()));
    if (!e.Context().empty())
        text += "\n" + TerminalText(e.Context());
    return text;
}

// Standard output could not be written (a full disk, a reader that has gone away, a closed
// descriptor): the command failed, whatever it did besides.
class EOutputError : public Exception {
public:
    explicit EOutputError(int err)
        : Exception("Cannot write the output. " + SysErrorMessage(err ? err : EIO)) {}
};

// Standard output: one buffer in front of descriptor 1 for std::cout and WriteOut alike, keeping
// the order of what both write and the system's reason of the first write that failed (after
// which nothing more is written).
class TStandardOutput : public std::streambuf {
public:
    static constexpr size_t kBufferSize = 1 << 16;

    // Appends `size` bytes; what fills the buffer is written at once. False once a write failed.
    bool Put(const char* data, size_t size) {
        if (FError)
            return false;
        if (FPending.size() + size > kBufferSize) {
            if (!Flush())
                return false;
            if (size >= kBufferSize)
                return WriteAll(data, size);
        }
        FPending.append(data, size);
        return true;
    }

    // Writes what the buffer holds; false when that or an earlier write failed.
    bool Flush() {
        if (FError)
            return false;
        const bool written = WriteAll(FPending.data(), FPending.size());
        FPending.clear();
        return written;
    }

    int Error() const { return FError; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return Flush() ? traits_type::not_eof(c) : traits_type::eof();
        const char ch = traits_type::to_char_type(c);
        return Put(&ch, 1) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        return Put(s, static_cast<size_t>(n)) ? n : 0;
    }
    int sync() override { return Flush() ? 0 : -1; }

private:
    bool WriteAll(const char* data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(STDOUT_FILENO, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                FError = n < 0 ? errno : EIO;
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    std::string FPending;
    int FError = 0;
};

// Never destroyed: std::cout may still be flushed at exit.
TStandardOutput& StandardOutput = *new TStandardOutput;
// Whether the failure was reported already (as the command's error).
bool OutputErrorReported = false;

// Writes `out` to standard output and empties it; raises EOutputError when the bytes do not go.
void WriteOut(std::string& out) {
    if (!StandardOutput.Put(out.data(), out.size())) {
        OutputErrorReported = true;
        throw EOutputError(StandardOutput.Error());
    }
    out.clear();
}

// Flushes both standard streams at the end of a command: a write that failed on the way (one
// that std::cout made, or the last buffer) turns the status into the command's status of
// trouble (at least), said on standard error where that still can be written.
int FinishOutput(int status, int trouble) {
    std::cout.flush();
    if (!StandardOutput.Flush()) {
        if (!OutputErrorReported)
            std::fprintf(stderr, "norvanta-db: %s.\n",
                         EOutputError(StandardOutput.Error()).Message().c_str());
        status = std::max(status, trouble);
    }
    std::cerr.flush();
    if (!std::cerr || std::fflush(stderr) != 0 || std::ferror(stderr))
        status = std::max(status, trouble);
    return status;
}

// Says on standard error that the command waits for another program's turn to end.
void ShowWaiting(const std::string& message) {
    std::cerr << "norvanta-db: " << TerminalText(message) << std::endl;
}

// Paths from the command line stay the bytes they came as.
TPath ProgramFolder(const TArguments& args) {
    auto it = args.Options.find("program-folder");
    if (it != args.Options.end())
        return AddBackslash(it->second);
    return UseProgramFolder({}, {});
}

// The program folder of a command that works in it; a usage error when there is none.
TPath ExistingProgramFolder(const TArguments& args) {
    const TPath folder = ProgramFolder(args);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw EUsage("no such program folder: " + folder);
    return folder;
}

int Build(const TArguments& args) {
    if (!args.Positional.empty())
        throw EUsage("build takes no file names");
    TBuildSettings settings;
    settings.ProgramFolder = ExistingProgramFolder(args);
    auto shared = args.Options.find("shared-folder");
    settings.SharedDataFolder = shared != args.Options.end()
                                    ? AddBackslash(shared->second)
                                    : SharedDataFolderFor(settings.ProgramFolder);
    TIniFile regionIndex(settings.ProgramFolder + "Regions.idx");
    settings.RegionSections = ReadRegionSections(regionIndex);
    settings.SectionsOfIndex = true;
    settings.Waiting = ShowWaiting;
    try {
        std::cout << BuildDatabase(settings, regionIndex) << '\n';
    } catch (const EInstallError& e) {
        std::cout << e.Status() << '\n';
        throw;
    }
    return 0;
}

bool HasFlag(const TArguments& args, const std::string& flag) {
    return std::find(args.Flags.begin(), args.Flags.end(), flag) != args.Flags.end();
}

int Check(const TArguments& args) {
    if (args.Positional.size() > 1)
        throw EUsage("check takes at most one file name");
    const TPath folder = ProgramFolder(args);
    const TPath file = args.Positional.empty() ? folder + "Norvanta.csv" : args.Positional[0];
    auto reader = TSourceReader::OpenFile(file);
    // The region numbers are checked against the program folder's index when there is one.
    std::string indexBytes;
    const TPath indexFile = folder + "Regions.idx";
    const bool haveIndex = ReadWholeFile(indexFile, indexBytes) == 0;
    const bool strict = HasFlag(args, "strict");
    std::string out;
    TCheckCounts counts = CheckSource(*reader, file, haveIndex ? &indexBytes : nullptr, indexFile,
                                      [&](TCheckMessage m) {
                                          m.Text = TerminalText(m.Text);
                                          AppendCheckMessage(out, m, strict);
                                          if (out.size() > (1 << 16))
                                              WriteOut(out);
                                      });
    WriteOut(out);
    std::cout << counts.Lines << (counts.Lines == 1 ? " line, " : " lines, ") << counts.Errors
              << " bad";
    if (counts.Warnings > 0)
        std::cout << ", " << counts.Warnings << (counts.Warnings == 1 ? " warning" : " warnings");
    std::cout << '\n';
    return counts.Errors == 0 && (!strict || counts.Warnings == 0) ? 0 : 1;
}

// The design percentiles of --heating and --cooling, each as the handbooks write it.
TPercentiles Percentiles(const TArguments& args) {
    TPercentiles p;
    if (auto it = args.Options.find("heating"); it != args.Options.end()) {
        if (!IsHeatingPercentile(it->second))
            throw EUsage("--heating takes 99.6 or 99, not '" + TerminalText(it->second) + "'");
        p.Heating = it->second;
    }
    if (auto it = args.Options.find("cooling"); it != args.Options.end()) {
        if (!IsCoolingPercentile(it->second))
            throw EUsage("--cooling takes 0.4, 1 or 2, not '" + TerminalText(it->second) + "'");
        p.Cooling = it->second;
    }
    return p;
}

// How far a long work has come, on standard error when it is a terminal, once the work has taken
// a second and at most ten times a second; the line is rewritten in place and ended by End (or
// when the object goes).
class TTerminalProgress {
public:
    bool Terminal() const { return FTerminal; }
    void Show(const std::string& text, bool last = false) {
        const auto now = std::chrono::steady_clock::now();
        if (!FTerminal || now - FStart < std::chrono::seconds(1) ||
            (now - FLast < std::chrono::milliseconds(100) && !last))
            return;
        FLast = now;
        FShown = true;
        std::cerr << '\r' << text << std::flush;
    }
    void End() {
        if (FShown)
            std::cerr << '\n';
        FShown = false;
    }
    ~TTerminalProgress() { End(); }

    // The Progress of a work over files, as import and update report it.
    std::function<void(size_t, size_t)> OfFiles() {
        if (!FTerminal)
            return {};
        return [this](size_t done, size_t total) {
            Show("Reading weather files: " + std::to_string(done) + " of " + std::to_string(total),
                 done >= total);
        };
    }

private:
    bool FTerminal = ::isatty(STDERR_FILENO) == 1;
    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point FLast = FStart;
    bool FShown = false;
};

int Import(const TArguments& args) {
    if (args.Positional.empty())
        throw EUsage("import needs at least one weather file");
    TImportSettings settings;
    settings.ProgramFolder = ExistingProgramFolder(args);
    if (auto it = args.Options.find("region"); it != args.Options.end())
        settings.Region = Utf8ToAnsi(it->second);
    if (auto it = args.Options.find("sub-region"); it != args.Options.end())
        settings.SubRegion = Utf8ToAnsi(it->second);
    settings.DryRun = HasFlag(args, "dry-run");
    settings.Waiting = ShowWaiting;
    settings.AddRegions = HasFlag(args, "add-regions");
    settings.Percentiles = Percentiles(args);
    settings.FromHours = HasFlag(args, "from-hours") ? THoursUse::Always : THoursUse::Never;
    settings.Zone = HasFlag(args, "zone");
    TTerminalProgress progress;
    settings.Progress = progress.OfFiles();
    TImportResult result;
    try {
        result = ImportWeatherFiles(settings, args.Positional);
        progress.End();
    } catch (const EWeatherImportError& e) {
        progress.End();
        std::cerr << TerminalText(e.Message()) << "\nNothing was added.\n";
        return 1;
    }
    for (const std::string& note : result.Notes)
        std::cerr << TerminalText(note) << '\n';
    if (settings.DryRun) {
        for (const std::string& line : result.Lines)
            std::cout << AnsiToUtf8(line) << '\n';
        return 0;
    }
    const size_t added = result.Lines.size();
    std::cout << added << (added == 1 ? " place added" : " places added") << " to Norvanta.csv";
    if (result.Duplicates > 0)
        std::cout << ", " << result.Duplicates << " already there";
    if (result.AddedRegions > 0)
        std::cout << "; " << result.AddedRegions
                  << (result.AddedRegions == 1 ? " region or sub-region"
                                               : " regions and sub-regions")
                  << " added to Regions.idx";
    std::cout << '\n';
    return 0;
}

int Update(const TArguments& args) {
    if (args.Positional.empty())
        throw EUsage("update needs at least one source");
    TUpdateSettings settings;
    settings.ProgramFolder = ExistingProgramFolder(args);
    settings.Sources = args.Positional;
    settings.Apply = HasFlag(args, "apply");
    settings.AddRegions = HasFlag(args, "add-regions");
    settings.FromHours = HasFlag(args, "from-hours");
    const TPercentiles percentiles = Percentiles(args);
    if (args.Options.count("heating"))
        settings.Heating = percentiles.Heating;
    if (args.Options.count("cooling"))
        settings.Cooling = percentiles.Cooling;
    settings.Waiting = ShowWaiting;
    TTerminalProgress progress;
    settings.Progress = progress.OfFiles();
    TUpdateResult result;
    try {
        result = UpdatePlaces(settings);
        progress.End();
    } catch (const EUpdateError& e) {
        progress.End();
        std::cerr << TerminalText(e.Message()) << "\nNothing was changed.\n";
        return 2;
    } catch (const Exception& e) {
        // Trouble of any other kind (a folder that cannot be written, another program that
        // keeps it) is trouble too, as for diff: 1 says that something would change.
        progress.End();
        std::cerr << TerminalReport(e) << '\n';
        return 2;
    }
    for (const std::string& note : result.Notes)
        std::cerr << TerminalText(note) << '\n';
    for (const std::string& lacking : result.Lacking)
        std::cerr << TerminalText(lacking) << '\n';
    std::string out = result.Changes;
    WriteOut(out);
    std::cout << result.Updated << (result.Updated == 1 ? " place" : " places") << " updated, "
              << result.Added << " added, " << result.Unchanged << " unchanged, "
              << result.NotInSources << " not in the sources";
    if (!result.Lacking.empty())
        std::cout << "; " << result.Lacking.size()
                  << (result.Lacking.size() == 1 ? " station" : " stations")
                  << " not added: they lack values (listed above)";
    if (result.AddedRegions > 0)
        std::cout << "; " << result.AddedRegions
                  << (result.AddedRegions == 1 ? " region or sub-region"
                                               : " regions and sub-regions")
                  << " added to Regions.idx";
    const bool changes = result.Updated > 0 || result.Added > 0 || result.AddedRegions > 0;
    if (result.Written)
        std::cout << "; the previous files are kept as NAME.before-update";
    else if (!settings.Apply && changes)
        std::cout << " (nothing written: --apply writes it)";
    std::cout << '\n';
    return settings.Apply || !changes ? 0 : 1;
}

int Origin(const TArguments& args) {
    if (args.Positional.empty())
        throw EUsage("origin needs the name of a place");
    bool allFound = true;
    std::string out = OriginReport(ExistingProgramFolder(args), args.Positional, allFound);
    out = TerminalText(out);
    WriteOut(out);
    return allFound ? 0 : 1;
}

// A name that a source line cannot carry unchanged: the line would split or trim it differently.
bool NameRoundTrips(const std::string& name) {
    if (!name.empty() && static_cast<unsigned char>(name.front()) <= 32)
        return false;
    for (char c : name)
        if (c == ',' || c == '\n' || c == '\r' || c == 26)
            return false;
    return true;
}

// Says on standard error when a database file ends in a part of a record, which no reader
// gives; true when it does.
bool ReportTail(TLocationFile& db) {
    const int64_t tail = db.TailBytes();
    if (tail != 0)
        std::cerr << "norvanta-db: " << TerminalText(db.FileName()) << ": the last " << tail
                  << (tail == 1 ? " byte is" : " bytes are") << " no whole record of "
                  << kLocationRecordSize << " bytes and not read\n";
    return tail != 0;
}

// The same for a file that find, nearest or diff reads, when it is a database file.
void ReportTail(const TPath& file) {
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || !SameText(std::string_view(file).substr(dot), ".wdb"))
        return;
    try {
        TLocationFile db = TLocationFile::OpenReadOnly(file);
        ReportTail(db);
    } catch (const Exception&) {
        // The command's own reading reports a file that cannot be opened.
    }
}

int Dump(const TArguments& args) {
    if (args.Positional.size() != 1)
        throw EUsage("dump needs exactly one database file");
    const TPath& file = args.Positional[0];
    auto format = args.Options.find("format");
    const std::string kind = format == args.Options.end() ? "source" : format->second;
    if (kind != "source" && kind != "csv" && kind != "geojson")
        throw EUsage("unknown format '" + kind + "' (source, csv or geojson)");
    const bool withOrigin = HasFlag(args, "origin");
    if (withOrigin && kind != "csv")
        throw EUsage("--origin goes with --format csv");
    TLocationFile db = TLocationFile::OpenReadOnly(file);
    const bool cut = ReportTail(db);
    std::string out = kind == "csv" ? CsvHeader() : kind == "geojson" ? GeoJsonBegin() : "";
    TOriginTable origins;
    if (withOrigin) {
        origins = ReadOriginsOf(OriginFileName(ProgramFolder(args) + "Norvanta.csv"));
        out.insert(out.size() - 2, OriginCsvHeader());
    }
    TLocationRecord r;
    int64_t index = 0, lossy = 0;
    while (db.ReadNext(r)) {
        if (kind != "source") {
            if (kind == "csv") {
                AppendCsvRow(out, r);
                if (withOrigin) {
                    out.resize(out.size() - 2); // the row's line break follows the origin's columns
                    AppendOriginCsvColumns(
                        out, origins.Find(r.RegionNumber, r.SubRegionNumber, r.PlaceName));
                    out += "\r\n";
                }
            } else {
                if (index > 0)
                    out += GeoJsonSeparator();
                AppendGeoJsonFeature(out, r);
            }
        } else if (!NameRoundTrips(r.PlaceName)) {
            ++lossy;
            std::cerr << file << ": record " << index
                      << ": the place name cannot be written unchanged in a source line\n";
        }
        if (kind == "source")
            out += PlaceSourceLine(r);
        if (out.size() > (1 << 20)) {
            if (kind == "source")
                ShowSourceLines(out);
            WriteOut(out);
        }
        ++index;
    }
    if (kind == "geojson")
        out += GeoJsonEnd();
    if (kind == "source")
        ShowSourceLines(out);
    WriteOut(out);
    return lossy == 0 && !cut ? 0 : 1;
}

// The file find and nearest read: --database, else the installed +All.wdb.
TPath PlacesFile(const TArguments& args) {
    if (auto it = args.Options.find("database"); it != args.Options.end()) {
        ReportTail(it->second);
        return it->second;
    }
    const TPath file = SharedDataFolderFor(ProgramFolder(args)) + "+All.wdb";
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        throw Exception("no database is installed at " + file +
                        "; build one, or name a database or source file with --database");
    return file;
}

std::size_t PlaceCount(const TArguments& args, std::size_t otherwise) {
    auto it = args.Options.find("count");
    if (it == args.Options.end())
        return otherwise;
    int32_t count = 0;
    const bool digits =
        !it->second.empty() && it->second.find_first_not_of("0123456789") == std::string::npos;
    if (digits && !TryStrToInt(it->second, count))
        throw EUsage("--count " + it->second + " is too large (at most " +
                     std::to_string(INT32_MAX) + ")");
    if (!digits || count <= 0)
        throw EUsage("--count needs a whole number above 0, not '" + TerminalText(it->second) +
                     "'");
    return static_cast<std::size_t>(count);
}

std::string JoinedArguments(const TArguments& args) {
    std::string text;
    for (const std::string& arg : args.Positional)
        text += (text.empty() ? "" : " ") + arg;
    return text;
}

int Find(const TArguments& args) {
    const std::string text = JoinedArguments(args);
    if (text.empty())
        throw EUsage("find needs the text of a name");
    const std::size_t count = PlaceCount(args, 10);
    std::string out;
    for (const TLocationRecord& record :
         FindPlacesByName(PlacesFile(args), Utf8ToAnsi(text), count))
        out += PlaceSourceLine(record);
    const bool found = !out.empty();
    ShowSourceLines(out);
    WriteOut(out);
    if (!found)
        std::cerr << "norvanta-db find: no place fits '" << TerminalText(text) << "'\n";
    return found ? 0 : 1;
}

int Nearest(const TArguments& args) {
    const std::string text = JoinedArguments(args);
    if (text.empty())
        throw EUsage("nearest needs a latitude and a longitude");
    double latitude = 0, longitude = 0;
    std::string error;
    if (!ParsePoint(text, latitude, longitude, error))
        throw EUsage("'" + TerminalText(text) + "': " + error);
    const std::size_t count = PlaceCount(args, 5);
    std::string out;
    char km[32];
    for (const TNearPlace& place :
         FindNearestPlaces(PlacesFile(args), latitude, longitude, count)) {
        std::snprintf(km, sizeof km, "%.1f\t", place.Km);
        out += km;
        out += PlaceSourceLine(place.Record);
    }
    const bool found = !out.empty();
    ShowSourceLines(out);
    WriteOut(out);
    if (!found)
        std::cerr << "norvanta-db nearest: the database holds no place\n";
    return found ? 0 : 1;
}

// export: places as EnergyPlus design days.

// A PLACE argument: a name, or REGION,SUB-REGION,NAME with the two numbers.
struct TPlaceQuery {
    std::string Text; // as given, for messages
    std::string Name; // Windows-1252, blanks around it removed
    bool Numbered = false;
    int32_t Region = 0;
    int32_t SubRegion = 0;
    std::vector<TLocationRecord> Found;
};

TPlaceQuery PlaceQueryOf(const std::string& argument) {
    TPlaceQuery query;
    query.Text = argument;
    const std::string ansi = Utf8ToAnsi(argument);
    query.Name = std::string(TrimControl(ansi));
    const size_t first = ansi.find(',');
    const size_t second = first == std::string::npos ? first : ansi.find(',', first + 1);
    if (second != std::string::npos &&
        TryStrToInt(TrimControl(std::string_view(ansi).substr(0, first)), query.Region) &&
        TryStrToInt(TrimControl(std::string_view(ansi).substr(first + 1, second - first - 1)),
                    query.SubRegion)) {
        query.Numbered = true;
        query.Name = std::string(TrimControl(std::string_view(ansi).substr(second + 1)));
    }
    return query;
}

bool Fits(const TPlaceQuery& query, const TLocationRecord& record) {
    if (query.Numbered &&
        (record.RegionNumber != query.Region || record.SubRegionNumber != query.SubRegion))
        return false;
    return AnsiSameText(TrimControl(record.PlaceName), query.Name);
}

// The region number of --region: a number, or a name of the program folder's Regions.idx.
int32_t RegionNumberOf(const TArguments& args, const std::string& region) {
    int32_t number = 0;
    if (TryStrToInt(region, number))
        return number;
    TMemIniFile index(ProgramFolder(args) + "Regions.idx");
    number = ReadRegionNumber(index, Utf8ToAnsi(region));
    if (number == 0)
        throw EUsage("--region: no region named '" + TerminalText(region) + "' in " +
                     ProgramFolder(args) + "Regions.idx");
    return number;
}

// Where export writes: standard output; for -o, a new file beside the target that is renamed
// over it once every byte is on the disk; or, when the target is no regular file (a device such
// as /dev/null, a FIFO), the target itself, as any program writes to one: it is never replaced.
class TExportOutput {
public:
    explicit TExportOutput(const std::string& target) : FTarget(target) {
        if (target.empty())
            return;
        struct stat st {};
        const bool exists = ::stat(target.c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode))
            throw EInOutError::FromErrno(EISDIR, target);
        if (exists && !S_ISREG(st.st_mode)) {
            FDirect = TUniqueFd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
            if (!FDirect.Valid())
                throw EInOutError::FromErrno(errno, target);
            return;
        }
        FStaged.emplace(target);
        if (FStaged->Error() != 0)
            throw EInOutError::FromErrno(FStaged->Error(), target);
        // A new file gets the permissions any new file of the user gets, an existing one keeps its
        // own.
        mode_t mode = 0;
        if (exists) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(FStaged->Fd(), mode) != 0)
            throw EInOutError::FromErrno(errno, target);
    }

    void Write(std::string_view bytes) {
        if (!FStaged && !FDirect.Valid()) {
            errno = 0;
            if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
                throw EOutputError(errno);
            return;
        }
        const int fd = FDirect.Valid() ? FDirect.Get() : FStaged->Fd();
        std::string_view rest = bytes;
        while (!rest.empty()) {
            const ssize_t n = ::write(fd, rest.data(), rest.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw EInOutError::FromErrno(n < 0 ? errno : ENOSPC, FTarget);
            rest.remove_prefix(static_cast<size_t>(n));
        }
    }

    // Puts the file in place; nothing to do for standard output or a target written directly.
    void Finish() {
        if (!FStaged)
            return;
        if (::fsync(FStaged->Fd()) != 0)
            throw EInOutError::FromErrno(errno, FTarget);
        if (::rename(FStaged->Path().c_str(), FTarget.c_str()) != 0)
            throw EInOutError::FromErrno(errno, FTarget);
        FStaged->Placed();
    }

private:
    std::string FTarget;
    std::optional<TStagedFile> FStaged;
    TUniqueFd FDirect;
};

int Export(const TArguments& args) {
    std::string output;
    if (auto it = args.Options.find("output"); it != args.Options.end())
        output = it->second;
    if (!HasFlag(args, "ddy"))
        throw EUsage("export needs --ddy (EnergyPlus design days, the one format it writes)");
    TPercentiles percentiles;
    if (auto it = args.Options.find("heating"); it != args.Options.end())
        percentiles.Heating = it->second;
    if (auto it = args.Options.find("cooling"); it != args.Options.end())
        percentiles.Cooling = it->second;
    if (!IsHeatingPercentile(percentiles.Heating))
        throw EUsage("--heating takes 99.6 or 99, not '" + TerminalText(percentiles.Heating) + "'");
    if (!IsCoolingPercentile(percentiles.Cooling))
        throw EUsage("--cooling takes 0.4, 1 or 2, not '" + TerminalText(percentiles.Cooling) +
                     "'");
    const bool all = HasFlag(args, "all");
    auto region = args.Options.find("region");
    if (all == !args.Positional.empty())
        throw EUsage(all ? "--all takes no place names" : "export needs places, or --all");
    if (region != args.Options.end() && !all)
        throw EUsage("--region goes with --all");
    const int32_t regionNumber =
        region == args.Options.end() ? 0 : RegionNumberOf(args, region->second);

    const TPath file = PlacesFile(args);
    const bool source = file.size() < 4 || !SameText(file.substr(file.size() - 4), ".wdb");
    const TOriginTable origins = ReadOriginsOf(
        source ? OriginFileName(file) : OriginFileName(ProgramFolder(args) + "Norvanta.csv"));

    TExportOutput sink(output);
    TDesignDayExporter exporter(origins, percentiles,
                                [&](std::string_view text) { sink.Write(text); });
    if (all) {
        TTerminalProgress progress;
        size_t read = 0;
        ReadPlaces(file, [&](const TLocationRecord& record) {
            if (region == args.Options.end() || record.RegionNumber == regionNumber)
                exporter.Add(record);
            if (progress.Terminal() && ++read % 4096 == 0)
                progress.Show("Exporting design days: " + std::to_string(read) + " places read");
        });
        progress.End();
    } else {
        std::vector<TPlaceQuery> queries;
        for (const std::string& argument : args.Positional)
            queries.push_back(PlaceQueryOf(argument));
        ReadPlaces(file, [&](const TLocationRecord& record) {
            for (TPlaceQuery& query : queries)
                if (Fits(query, record))
                    query.Found.push_back(record);
        });
        for (const TPlaceQuery& query : queries) {
            if (query.Found.empty())
                throw Exception("no place '" + query.Text + "' in " + file +
                                "; nothing was written");
            if (query.Found.size() > 1) {
                std::string list;
                for (const TLocationRecord& r : query.Found)
                    list += "\n  " + std::to_string(r.RegionNumber) + "," +
                            std::to_string(r.SubRegionNumber) + "," + AnsiToUtf8(r.PlaceName);
                throw Exception("'" + query.Text + "' names " + std::to_string(query.Found.size()) +
                                " places; name one as REGION,SUB-REGION,NAME:" + list +
                                "\nNothing was written");
            }
        }
        for (const TPlaceQuery& query : queries)
            exporter.Add(query.Found.front());
    }
    exporter.Finish();
    for (const std::string& refusal : exporter.Refused())
        std::cerr << "norvanta-db export: " << TerminalText(refusal) << "; left out\n";
    if (exporter.Exported() == 0) {
        std::cerr << "norvanta-db export: no place could be written; nothing was written\n";
        return 1;
    }
    sink.Finish();
    return exporter.Refused().empty() ? 0 : 1;
}

int Revisions(const TArguments& args) {
    if (!args.Positional.empty())
        throw EUsage("revisions takes no file names");
    const TPath folder = ExistingProgramFolder(args);
    const int lines = BuildRevisionsFile(folder, {});
    std::cout << lines << (lines == 1 ? " revision line" : " revision lines")
              << " written to MyLocations.csv\n";
    return 0;
}

int Undo(const TArguments& args) {
    if (!args.Positional.empty())
        throw EUsage("undo takes no file names");
    std::cout << ActionUndo(ExistingProgramFolder(args), ShowWaiting) << '\n';
    return 0;
}

// Writes `text` to standard output, control bytes made visible.
void PrintTerminalText(std::string_view text) {
    std::string shown = TerminalText(text);
    WriteOut(shown);
}

// The origins recorded beside a source file (none beside a database file, or where there is no
// origin file).
std::shared_ptr<TOriginTable> OriginsBeside(const TPath& file) {
    std::string bytes;
    const bool database =
        file.size() >= 4 && SameText(std::string_view(file).substr(file.size() - 4), ".wdb");
    // A pair kept by update or merge keeps its origin file beside it under the same suffix.
    std::string originFile = OriginFileName(file);
    for (const std::string kept : {".before-update", ".before-merge"})
        if (file.size() > kept.size() &&
            file.compare(file.size() - kept.size(), kept.size(), kept) == 0)
            originFile = OriginFileName(file.substr(0, file.size() - kept.size())) + kept;
    if (database || ReadWholeFile(originFile, bytes) != 0)
        return std::make_shared<TOriginTable>();
    return std::make_shared<TOriginTable>(TOriginTable::Parse(bytes, FileNameOf(originFile)));
}

// " (2013 → 2021)": the editions of a changed place's origins, "?" for one with none known.
std::function<std::string(const TPlaceChange&)> EditionLabel(const TPath& oldPath,
                                                             const TPlaceTable& oldTable,
                                                             const TPath& newPath,
                                                             const TPlaceTable& newTable) {
    auto oldOrigins = OriginsBeside(oldPath), newOrigins = OriginsBeside(newPath);
    return [=, &oldTable, &newTable](const TPlaceChange& change) {
        auto edition = [](const TOriginTable& origins, const TLocationRecord& r) {
            const TPlaceOrigin* o = origins.Find(r.RegionNumber, r.SubRegionNumber, r.PlaceName);
            return o && !(*o)[ofEdition].empty() ? (*o)[ofEdition] : std::string("?");
        };
        return " (" + edition(*oldOrigins, oldTable.Places()[change.Old].Record) +
               " \xE2\x86\x92 " + edition(*newOrigins, newTable.Places()[change.New].Record) + ")";
    };
}

// Exit status 0 for equal, 1 for different, 2 for trouble, as diff(1) has it.
int Diff(const TArguments& args) {
    if (args.Positional.size() != 2)
        throw EUsage("diff needs exactly two files, OLD and NEW");
    TDiffThresholds thresholds{};
    if (auto it = args.Options.find("threshold"); it != args.Options.end()) {
        try {
            ParseDiffThresholds(Utf8ToAnsi(it->second), thresholds);
        } catch (const EConvertError& e) {
            throw EUsage("--threshold: " + e.Message());
        }
    }
    try {
        ReportTail(args.Positional[0]);
        ReportTail(args.Positional[1]);
        const auto [oldTable, newTable] = LoadForDiff(args.Positional[0], args.Positional[1]);
        const TDatabaseDiff diff = DiffPlaces(oldTable, newTable, thresholds);
        std::string out;
        if (HasFlag(args, "summary"))
            AppendDiffSummary(out, oldTable, newTable, diff);
        else if (HasFlag(args, "origin"))
            AppendDiffText(
                out, oldTable, newTable, diff,
                EditionLabel(args.Positional[0], oldTable, args.Positional[1], newTable));
        else
            AppendDiffText(out, oldTable, newTable, diff);
        PrintTerminalText(out);
        return diff.Equal() ? 0 : 1;
    } catch (const Exception& e) {
        std::cerr << TerminalReport(e) << '\n';
        return 2;
    }
}

int Merge(const TArguments& args) {
    if (args.Positional.empty())
        throw EUsage("merge needs at least one revision file");
    TMergeSettings settings;
    settings.ProgramFolder = ExistingProgramFolder(args);
    settings.Revisions = args.Positional;
    settings.DryRun = HasFlag(args, "dry-run");
    settings.Waiting = ShowWaiting;
    if (auto it = args.Options.find("regions"); it != args.Options.end())
        settings.Regions = it->second;
    if (auto it = args.Options.find("base"); it != args.Options.end())
        settings.Base = it->second;
    if (auto it = args.Options.find("prefer"); it != args.Options.end()) {
        settings.Prefer = it->second;
        if (settings.Prefer != kPreferMaster &&
            std::find(settings.Revisions.begin(), settings.Revisions.end(), settings.Prefer) ==
                settings.Revisions.end())
            throw EUsage("--prefer names neither 'master' nor a revision of this merge: " +
                         settings.Prefer);
    }
    const TMergeResult result = MergeRevisions(settings);
    for (const std::string& conflict : result.Conflicts)
        std::cerr << TerminalText(conflict);
    if (!result.Conflicts.empty()) {
        std::cerr << result.Conflicts.size()
                  << (result.Conflicts.size() == 1 ? " conflict" : " conflicts")
                  << "; nothing was written (name the side that wins with --prefer)\n";
        return 1;
    }
    std::string out;
    for (const std::string& addition : result.IndexAdditions)
        out += "+ Regions.idx " + AnsiToUtf8(addition) + "\n";
    if (settings.DryRun)
        out += result.DryRunText;
    out += std::to_string(result.Replaced) + " replaced, " + std::to_string(result.Added) +
           " added, " + std::to_string(result.Unchanged) + " unchanged";
    if (result.Written)
        out += "; the previous pair is kept as Norvanta.csv.before-merge and "
               "Regions.idx.before-merge";
    else if (settings.DryRun)
        out += " (dry run: nothing written)";
    else
        out += " (nothing to write)";
    PrintTerminalText(out + "\n");
    return 0;
}

// An option that takes no value.
constexpr bool kFlag = true;

struct TCommand {
    const char* Name;
    const char* Usage;
    std::vector<TOptionRule> Options;
    std::function<int(const TArguments&)> Run;
    // The status of a failure: 2 where 1 says something else, as diff's "they differ".
    int Trouble = 1;
};

// Runs the command argv names; `trouble` is set to its status of a failure.
int RunCommand(int argc, char** argv, int& trouble) {
    const std::vector<TCommand> commands = {
        {"build", kBuildUsage, {{"program-folder"}, {"shared-folder"}}, Build},
        {"check", kCheckUsage, {{"program-folder"}, {"strict", kFlag}}, Check},
        {"dump", kDumpUsage, {{"format"}, {"origin", kFlag}, {"program-folder"}}, Dump},
        {"revisions", kRevisionsUsage, {{"program-folder"}}, Revisions},
        {"import",
         kImportUsage,
         {{"program-folder"},
          {"region"},
          {"sub-region"},
          {"add-regions", kFlag},
          {"heating"},
          {"cooling"},
          {"dry-run", kFlag},
          {"from-hours", kFlag},
          {"zone", kFlag}},
         Import},
        {"find", kFindUsage, {{"program-folder"}, {"database"}, {"count"}}, Find, 2},
        {"nearest", kNearestUsage, {{"program-folder"}, {"database"}, {"count"}}, Nearest, 2},
        {"diff", kDiffUsage, {{"threshold"}, {"summary", kFlag}, {"origin", kFlag}}, Diff, 2},
        {"merge",
         kMergeUsage,
         {{"program-folder"}, {"regions"}, {"base"}, {"prefer"}, {"dry-run", kFlag}},
         Merge},
        {"undo", kUndoUsage, {{"program-folder"}}, Undo},
        {"origin", kOriginUsage, {{"program-folder"}}, Origin},
        {"update",
         kUpdateUsage,
         {{"program-folder"},
          {"apply", kFlag},
          {"add-regions", kFlag},
          {"heating"},
          {"cooling"},
          {"from-hours", kFlag}},
         Update,
         2},
        {"export",
         kExportUsage,
         {{"ddy", kFlag},
          {"heating"},
          {"cooling"},
          {"all", kFlag},
          {"region"},
          {"program-folder"},
          {"database"},
          {"output", false, 'o'}},
         Export},
    };
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::cout << kUsage;
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::cout << "norvanta-db " << ProgramVersion << '\n';
        return 0;
    }
    for (const auto& command : commands) {
        if (argv[1] != std::string(command.Name))
            continue;
        trouble = command.Trouble;
        try {
            TArguments args = ParseArguments(argc, argv, command.Options);
            if (args.Help) {
                std::cout << command.Usage;
                return 0;
            }
            return command.Run(args);
        } catch (const EUsage& e) {
            std::cerr << "norvanta-db " << command.Name << ": " << e.Message() << "\n\n"
                      << command.Usage;
            return 2;
        } catch (const Exception& e) {
            std::cerr << TerminalReport(e) << '\n';
            return 1;
        } catch (const std::exception& e) {
            std::cerr << TerminalText(ErrorReportText(e.what())) << '\n';
            return 1;
        }
    }
    std::cerr << "norvanta-db: unknown command '" << argv[1] << "'\n\n" << kUsage;
    return 2;
}

// The wait for another program's lock (FileLockTimeout) as NORVANTA_LOCK_WAIT_MS sets it, in
// whole milliseconds up to ten minutes, for the tests of two writers; left as it is without the
// variable (or with an empty one). False, said on standard error, for a value that is no such
// number.
bool UseLockWait() {
    const char* text = std::getenv("NORVANTA_LOCK_WAIT_MS");
    if (text == nullptr || *text == '\0')
        return true;
    const std::string value = text;
    int32_t milliseconds = 0;
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
        !TryStrToInt(value, milliseconds) || milliseconds > 600000) {
        std::cerr << "norvanta-db: NORVANTA_LOCK_WAIT_MS takes a whole number of milliseconds up "
                     "to 600000, not '"
                  << TerminalText(value) << "'\n";
        return false;
    }
    SetFileLockTimeout(milliseconds);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    std::cout.rdbuf(&StandardOutput);
    int trouble = 1;
    const int status = UseLockWait() ? RunCommand(argc, argv, trouble) : 2;
    return FinishOutput(status, trouble);
}
