// norvanta-db: the command-line companion. Runs the same build as the Build button, checks a
// source file line by line, dumps a database file back to source lines, and writes the revisions
// file as the Post button does.
#include "app/DatabaseBuild.h"
#include "app/Revisions.h"
#include "app/SourceCheck.h"
#include "app/Version.h"
#include "app/WeatherImport.h"
#include "data/Ansi.h"
#include "data/Errors.h"
#include "data/LocationFile.h"
#include "data/NumberText.h"
#include "data/RecordExport.h"
#include "data/RegionIndex.h"
#include "data/SourceLine.h"
#include "data/SourceReader.h"
#include "platform/SaveFile.h"
#include "suite/ProgramFolder.h"
#include "suite/QvIniFiles.h"
#include "suite/StdFolders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <sys/stat.h>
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
    "  import     add the places of weather files (.epw, .ddy, .stat) to Norvanta.csv\n"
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
    "Usage: norvanta-db import [--program-folder DIR] [--region R] [--sub-region S] [--dry-run]\n"
    "                          FILE...\n"
    "\n"
    "Reads the design data of each weather file (an EnergyPlus .epw, only its LOCATION and\n"
    "DESIGN CONDITIONS header lines; a .ddy or .stat when it carries all eleven values) and\n"
    "appends one line per new place to Norvanta.csv, all or nothing. A place whose name, region\n"
    "and sub-region already stand there is reported and not added again.\n"
    "\n"
    "  --program-folder DIR  the program folder (default: the folder of this program)\n"
    "  --region R            a region of Regions.idx, by name or number (default: the region\n"
    "                        named as the file's country)\n"
    "  --sub-region S        a sub-region of that region, by name or number (default: the one\n"
    "                        named as the file's state or province)\n"
    "  --dry-run             print the lines instead of appending them\n";

const char* kDumpUsage =
    "Usage: norvanta-db dump [--format source|csv|geojson] FILE.wdb\n"
    "\n"
    "Prints every record of a location database file as a source line. Each number is written in\n"
    "the shortest text that reads back to the same value, so building the output again gives the\n"
    "same bytes.\n"
    "\n"
    "  --format csv      a header row naming the 14 fields, then one row per record, in UTF-8,\n"
    "                    for spreadsheets\n"
    "  --format geojson  a GeoJSON FeatureCollection of points (RFC 7946, longitude first) with\n"
    "                    the other fields as properties, for GIS tools\n";

const char* kRevisionsUsage =
    "Usage: norvanta-db revisions [--program-folder DIR]\n"
    "\n"
    "Writes the lines of Norvanta.csv that bak/Norvanta.csv does not hold (compared without "
    "regard\n"
    "to case) to MyLocations.csv and copies Regions.idx to MyRegions.idx, in the program folder,\n"
    "as the Post button does, but mails nothing. Prints the number of revision lines.\n"
    "\n"
    "  --program-folder DIR  the program folder (default: the usual program folder)\n";

// A message (UTF-8) as a terminal shows it: every control byte but the line feed written as "\xNN",
// so that a line of the source cannot move the cursor, clear the screen or set a title.
std::string TerminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\n') || c == 0x7F) {
            out += "\\x";
            AppendHexDigits(out, c, 2);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The error report as the window shows it (message, then the file and line where known), for
// standard error.
std::string TerminalReport(const Exception& e) {
    std::string text = TerminalText(ErrorReportText(e.Message()));
    if (!e.Context().empty())
        text += "\n" + TerminalText(e.Context());
    return text;
}

struct TArguments {
    std::map<std::string, std::string> Options;
    std::vector<std::string> Flags;
    std::vector<std::string> Positional;
    bool Help = false;
};

class EUsage : public Exception {
    using Exception::Exception;
};

// Splits the arguments after the command into the allowed "--name VALUE" options and the rest.
// Flags (options without a value) are listed with a trailing "!" in `allowed`.
TArguments ParseArguments(int argc, char** argv, const std::vector<std::string>& allowed) {
    TArguments args;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            args.Help = true;
        } else if (arg.rfind("--", 0) == 0 && std::find(allowed.begin(), allowed.end(),
                                                        arg.substr(2) + "!") != allowed.end()) {
            args.Flags.push_back(arg.substr(2));
        } else if (arg.rfind("--", 0) == 0) {
            std::string name = arg.substr(2), value;
            auto eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                throw EUsage("option --" + name + " needs a value");
            }
            bool known = false;
            for (const auto& a : allowed)
                known = known || a == name;
            if (!known)
                throw EUsage("unknown option --" + name);
            args.Options[name] = value;
        } else {
            args.Positional.push_back(arg);
        }
    }
    return args;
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
                                          if (out.size() > (1 << 16)) {
                                              std::fwrite(out.data(), 1, out.size(), stdout);
                                              out.clear();
                                          }
                                      });
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::cout << counts.Lines << (counts.Lines == 1 ? " line, " : " lines, ") << counts.Errors
              << " bad";
    if (counts.Warnings > 0)
        std::cout << ", " << counts.Warnings << (counts.Warnings == 1 ? " warning" : " warnings");
    std::cout << '\n';
    return counts.Errors == 0 && (!strict || counts.Warnings == 0) ? 0 : 1;
}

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
    TImportResult result;
    try {
        result = ImportWeatherFiles(settings, args.Positional);
    } catch (const EWeatherImportError& e) {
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
    std::cout << '\n';
    return 0;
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

// The record as a source line with its line break.
void AppendSourceLine(std::string& out, const TLocationRecord& r) {
    out += std::to_string(r.RegionNumber);
    out += ',';
    out += std::to_string(r.SubRegionNumber);
    out += ',';
    out += r.PlaceName;
    for (float v :
         {r.Latitude, r.Longitude, r.TimeZone, r.Altitude, r.CoolingDryBulb, r.CoolingWetBulb,
          r.HeatingTemperature, r.WindSpeed, r.MaxDryBulb, r.MinDryBulb, r.DryBulbRange}) {
        out += ',';
        out += FloatToShortText(v);
    }
    out += "\r\n";
}

int Dump(const TArguments& args) {
    if (args.Positional.size() != 1)
        throw EUsage("dump needs exactly one database file");
    const TPath& file = args.Positional[0];
    auto format = args.Options.find("format");
    const std::string kind = format == args.Options.end() ? "source" : format->second;
    if (kind != "source" && kind != "csv" && kind != "geojson")
        throw EUsage("unknown format '" + kind + "' (source, csv or geojson)");
    TLocationFile db = TLocationFile::Open(file);
    std::string out = kind == "csv" ? CsvHeader() : kind == "geojson" ? GeoJsonBegin() : "";
    TLocationRecord r;
    int64_t index = 0, lossy = 0;
    while (db.ReadNext(r)) {
        if (kind != "source") {
            if (kind == "csv") {
                AppendCsvRow(out, r);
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
            AppendSourceLine(out, r);
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
        ++index;
    }
    if (kind == "geojson")
        out += GeoJsonEnd();
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return lossy == 0 ? 0 : 1;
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

struct TCommand {
    const char* Name;
    const char* Usage;
    std::vector<std::string> Options;
    std::function<int(const TArguments&)> Run;
};

} // namespace

int main(int argc, char** argv) {
    const std::vector<TCommand> commands = {
        {"build", kBuildUsage, {"program-folder", "shared-folder"}, Build},
        {"check", kCheckUsage, {"program-folder", "strict!"}, Check},
        {"dump", kDumpUsage, {"format"}, Dump},
        {"revisions", kRevisionsUsage, {"program-folder"}, Revisions},
        {"import", kImportUsage, {"program-folder", "region", "sub-region", "dry-run!"}, Import},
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
