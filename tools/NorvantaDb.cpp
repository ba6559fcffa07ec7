// norvanta-db: the command-line companion. Runs the same build as the Build button, checks a
// source file line by line, dumps a database file back to source lines, and writes the revisions
// file as the Post button does.
#include "app/DatabaseBuild.h"
#include "app/Revisions.h"
#include "app/Version.h"
#include "data/Ansi.h"
#include "data/Errors.h"
#include "data/LocationFile.h"
#include "data/NumberText.h"
#include "data/RegionIndex.h"
#include "data/SourceLine.h"
#include "data/SourceReader.h"
#include "suite/ProgramFolder.h"
#include "suite/QvIniFiles.h"
#include "suite/StdFolders.h"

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
    "Usage: norvanta-db check [--program-folder DIR] [FILE]\n"
    "\n"
    "Converts every line of FILE (default: Norvanta.csv in the program folder) as the build does,\n"
    "but goes on after a bad line. Prints each bad line as FILE:LINE: MESSAGE, then a summary.\n"
    "Exits with status 1 when any line is bad.\n";

const char* kDumpUsage =
    "Usage: norvanta-db dump FILE.wdb\n"
    "\n"
    "Prints every record of a location database file as a source line. Each number is written in\n"
    "the shortest text that reads back to the same value, so building the output again gives the\n"
    "same bytes.\n";

const char* kRevisionsUsage =
    "Usage: norvanta-db revisions [--program-folder DIR]\n"
    "\n"
    "Writes the lines of Norvanta.csv that bak/Norvanta.csv does not hold (compared without "
    "regard\n"
    "to case) to MyLocations.csv and copies Regions.idx to MyRegions.idx, in the program folder,\n"
    "as the Post button does, but mails nothing. Prints the number of revision lines.\n"
    "\n"
    "  --program-folder DIR  the program folder (default: the usual program folder)\n";

struct TArguments {
    std::map<std::string, std::string> Options;
    std::vector<std::string> Positional;
    bool Help = false;
};

class EUsage : public Exception {
    using Exception::Exception;
};

// Splits the arguments after the command into the allowed "--name VALUE" options and the rest.
TArguments ParseArguments(int argc, char** argv, const std::vector<std::string>& allowed) {
    TArguments args;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            args.Help = true;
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

std::string ProgramFolder(const TArguments& args) {
    auto it = args.Options.find("program-folder");
    if (it != args.Options.end())
        return AddBackslash(Utf8ToAnsi(it->second));
    return Utf8ToAnsi(UseProgramFolder({}, {}));
}

// The program folder of a command that works in it; a usage error when there is none.
std::string ExistingProgramFolder(const TArguments& args) {
    const std::string folder = ProgramFolder(args);
    struct stat st {};
    if (::stat(AnsiToUtf8(folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw EUsage("no such program folder: " + AnsiToUtf8(folder));
    return folder;
}

int Build(const TArguments& args) {
    if (!args.Positional.empty())
        throw EUsage("build takes no file names");
    TBuildSettings settings;
    settings.ProgramFolder = ExistingProgramFolder(args);
    auto shared = args.Options.find("shared-folder");
    settings.SharedDataFolder = shared != args.Options.end()
                                    ? AddBackslash(Utf8ToAnsi(shared->second))
                                    : SharedDataFolderFor(settings.ProgramFolder);
    TIniFile regionIndex(settings.ProgramFolder + "Regions.idx");
    settings.RegionSections = ReadRegionSections(regionIndex);
    std::cout << BuildDatabase(settings, regionIndex) << '\n';
    return 0;
}

int Check(const TArguments& args) {
    if (args.Positional.size() > 1)
        throw EUsage("check takes at most one file name");
    std::string file =
        args.Positional.empty() ? AnsiToUtf8(ProgramFolder(args)) + "Norvanta.csv" : args.Positional[0];
    auto reader = TSourceReader::OpenFile(file);
    std::string line;
    TStrings fields;
    TLocationRecord record;
    long long lineNumber = 0, bad = 0;
    while (reader->ReadLine(line)) {
        ++lineNumber;
        try {
            SplitFields(line, ',', fields);
            FieldsToRecord(fields, record);
        } catch (const Exception& e) {
            ++bad;
            std::cout << file << ':' << lineNumber << ": " << e.Message() << '\n';
        }
    }
    std::cout << lineNumber << (lineNumber == 1 ? " line, " : " lines, ") << bad << " bad" << '\n';
    return bad == 0 ? 0 : 1;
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

int Dump(const TArguments& args) {
    if (args.Positional.size() != 1)
        throw EUsage("dump needs exactly one database file");
    const std::string& file = args.Positional[0];
    TLocationFile db = TLocationFile::Open(file);
    std::string out;
    TLocationRecord r;
    int64_t index = 0, lossy = 0;
    while (db.ReadNext(r)) {
        if (!NameRoundTrips(r.PlaceName)) {
            ++lossy;
            std::cerr << file << ": record " << index
                      << ": the place name cannot be written unchanged in a source line\n";
        }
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
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
        ++index;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return lossy == 0 ? 0 : 1;
}

int Revisions(const TArguments& args) {
    if (!args.Positional.empty())
        throw EUsage("revisions takes no file names");
    const std::string folder = ExistingProgramFolder(args);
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
        {"check", kCheckUsage, {"program-folder"}, Check},
        {"dump", kDumpUsage, {}, Dump},
        {"revisions", kRevisionsUsage, {"program-folder"}, Revisions},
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
            std::cerr << ErrorReportText(e.Message()) << '\n';
            return 1;
        } catch (const std::exception& e) {
            std::cerr << ErrorReportText(e.what()) << '\n';
            return 1;
        }
    }
    std::cerr << "norvanta-db: unknown command '" << argv[1] << "'\n\n" << kUsage;
    return 2;
}
