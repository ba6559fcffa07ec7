#include "app/WeatherImport.h"

#include "data/Ansi.h"
#include "data/CountryNames.h"
#include "data/DesignTable.h"
#include "data/FieldChecks.h"
#include "data/LocationRecord.h"
#include "data/NumberText.h"
#include "data/PlaceSet.h"
#include "data/SourceLine.h"
#include "data/SourceReader.h"
#include "data/UniqueFd.h"
#include "data/WeatherFile.h"
#include "data/WeatherText.h"
#include "platform/FolderRewrite.h"
#include "platform/SaveFile.h"
#include "platform/TestStop.h"
#include "suite/QvIniFiles.h"
#include "suite/RegionIndex.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace norvanta {

namespace {

// An .epw header is a few kilobytes; a file whose first megabyte holds no end of its header
// lines is read no further.
constexpr size_t kEpwChunk = 16 * 1024;
constexpr size_t kEpwHeaderMax = 1024 * 1024;
// The design-day and statistics files are small text files; anything bigger is no such file.
constexpr size_t kTextFileMax = 16 * 1024 * 1024;

class EFileFault : public Exception {
    using Exception::Exception;
};

[[noreturn]] void RaiseErrno(int err, const std::string& path) {
    throw EFileFault(InOutErrorMessage(InOutErrorCode(err, path)));
}

// The start of a file: up to the end of its header lines for an .epw, else the whole file.
std::string ReadWeatherBytes(const std::string& path, TWeatherFileKind kind) {
    // Non-blocking, so that a pipe named like a weather file cannot hold the import up.
    const TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid())
        RaiseErrno(errno, path);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFileFault("not a file that can be read");
    std::string bytes;
    const size_t limit = kind == TWeatherFileKind::Epw ? kEpwHeaderMax : kTextFileMax;
    // A whole file is read in one go (as a rule one read); an .epw a chunk at a time, since its
    // header is all that is needed.
    const size_t chunk =
        kind == TWeatherFileKind::Epw
            ? kEpwChunk
            : std::clamp<size_t>(static_cast<size_t>(st.st_size) + 1, kEpwChunk, limit);
    int err = 0;
    while (bytes.size() < limit) {
        const size_t old = bytes.size();
        bytes.resize(old + chunk);
        ssize_t got = ::read(fd.Get(), bytes.data() + old, chunk);
        if (got < 0 && errno == EINTR) {
            bytes.resize(old);
            continue;
        }
        if (got < 0)
            err = errno;
        bytes.resize(old + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got <= 0)
            break;
        if (kind == TWeatherFileKind::Epw && EpwHeaderEnd(bytes) > 0)
            break;
    }
    if (err)
        RaiseErrno(err, path);
    if (kind != TWeatherFileKind::Epw && bytes.size() >= limit)
        throw EFileFault("larger than a weather file of its kind can be");
    return bytes;
}

// The LOCATION of the station's .epw beside a .ddy or .stat file (the same name but for its
// extension), which tells the state and the country in the other file's place name; none when
// there is no such file or it cannot be read.
std::optional<TWeatherPlace> CompanionLocation(const std::string& path, TWeatherFileKind kind) {
    const size_t dot = path.rfind('.');
    if (kind == TWeatherFileKind::Epw || dot == std::string::npos)
        return std::nullopt;
    for (const char* extension : {".epw", ".EPW"}) {
        try {
            const std::string epw = path.substr(0, dot) + extension;
            return ParseEpwLocation(ReadWeatherBytes(epw, TWeatherFileKind::Epw));
        } catch (const Exception&) {
        }
    }
    return std::nullopt;
}

struct TEntry {
    std::string Name; // program text
    int32_t Number = 0;
};

std::vector<TEntry> Entries(TCustomIniFile& index, const std::string& section) {
    std::vector<TEntry> entries;
    for (const std::string& name : ReadRegionEntries(index, section))
        entries.push_back({name, ReadEntryNumber(index, section, name)});
    return entries;
}

// The first entry in file order whose name is `given` (case ignored), else the first whose number
// it is: a name that reads as a number still names its own entry.
const TEntry* Find(const std::vector<TEntry>& entries, std::string_view given) {
    for (const TEntry& e : entries)
        if (AnsiSameText(e.Name, given))
            return &e;
    int32_t number;
    if (TryStrToInt(given, number))
        for (const TEntry& e : entries)
            if (e.Number == number)
                return &e;
    return nullptr;
}

std::string Choices(const std::vector<TEntry>& entries) {
    if (entries.empty())
        return "none";
    std::string list;
    for (const TEntry& e : entries)
        list +=
            (list.empty() ? "" : ", ") + AnsiToUtf8(e.Name) + " (" + std::to_string(e.Number) + ")";
    return list;
}

// Messages are UTF-8: Quoted takes text that already is, QuotedAnsi program text.
std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

std::string QuotedAnsi(std::string_view text) {
    return Quoted(AnsiToUtf8(text));
}

// The first three fields of a source line as SplitFields gives them (the rest is not needed);
// false for a line of fewer fields.
bool FirstThreeFields(std::string_view line, std::string_view (&fields)[3]) {
    std::string_view rest = TrimControl(line);
    for (int i = 0; i < 3; ++i) {
        const size_t comma = rest.find(',');
        if (comma == std::string_view::npos) {
            fields[i] = rest;
            return i == 2 && !rest.empty();
        }
        fields[i] = rest.substr(0, comma);
        rest = rest.substr(comma + 1);
        while (!rest.empty() && static_cast<unsigned char>(rest.front()) <= 32)
            rest.remove_prefix(1);
    }
    return true;
}

// The places that stand in the source already.
TPlaceSet PlacesOf(std::string_view source, std::string& key) {
    TPlaceSet places;
    places.Reserve(source.size() / 40);
    TSourceReader reader(source);
    std::string line;
    std::string_view fields[3];
    int64_t number = 0;
    while (reader.ReadLine(line)) {
        ++number;
        int32_t region, subRegion;
        if (FirstThreeFields(line, fields) && TryStrToInt(fields[0], region) &&
            TryStrToInt(fields[1], subRegion)) {
            PlaceKey(region, subRegion, fields[2], key);
            places.FirstLine(key, number);
        }
    }
    return places;
}

// The source with `lines` added after its last line: in its own line-end convention, and before
// a Ctrl-Z, past which nothing is read.
std::string Appended(const std::string& source, const TStrings& lines) {
    const size_t end = std::min(source.find('\x1A'), source.size());
    const size_t firstBreak = source.find('\n');
    const std::string eol = firstBreak != std::string::npos && firstBreak < end && firstBreak > 0 &&
                                    source[firstBreak - 1] != '\r'
                                ? "\n"
                                : "\r\n";
    std::string out = source.substr(0, end);
    if (!out.empty() && out.back() != '\n')
        out += eol;
    for (const std::string& line : lines)
        out += line + eol;
    out.append(source, end, std::string::npos);
    return out;
}

// Whether a program text holds a letter of Windows-1252.
bool HasLetter(std::string_view ansi) {
    return std::any_of(ansi.begin(), ansi.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               (c >= 0xC0 && c != 0xD7 && c != 0xF7) || c == 0x83 || c == 0x8A || c == 0x8C ||
               c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
    });
}

// The files to read: a folder stands for the weather files under it, in name order. A folder
// that cannot be read is a fault of its own, named with the folder.
std::vector<std::string> ExpandFolders(const std::vector<std::string>& given, std::string& errors) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const std::string& path : given) {
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(path, ec))) {
            files.push_back(path);
            continue;
        }
        std::vector<std::string> found;
        fs::recursive_directory_iterator it(path, fs::directory_options::none, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            const std::string name = it->path().string();
            try {
                WeatherFileKind(name);
                found.push_back(name);
            } catch (const EWeatherFileError&) {
            }
        }
        if (ec) {
            errors += path + ": " + InOutErrorMessage(InOutErrorCode(ec.value(), path)) + "\n";
            continue;
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// An entry that --add-regions adds to the region index.
struct TIndexEntry {
    std::string Section, Name;
    int32_t Number;
};

// One more than the highest number among the entries (1 for none).
int32_t NextNumber(const std::vector<TEntry>& entries) {
    int32_t highest = 0;
    for (const TEntry& e : entries)
        highest = std::max(highest, e.Number);
    return highest + 1;
}

bool IsTableName(const std::string& path) {
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && path.find('/', dot) == std::string::npos &&
           SameText(std::string_view(path).substr(dot + 1), "csv");
}

// The region index with its new entries, written through the INI writer's rules: every other
// byte kept.
std::string IndexWithEntries(std::string index, const std::vector<TIndexEntry>& added) {
    for (const TIndexEntry& e : added)
        index = SetIniValue(index, e.Section, e.Name, std::to_string(e.Number));
    return index;
}

// A file of the program folder read by a dry run, which takes no lock and writes nothing.
std::string ReadWithoutLock(const TPath& path) {
    std::string bytes;
    if (const int err = ReadWholeFile(path, bytes); err != 0 && err != ENOENT)
        throw EInOutError::FromErrno(err, path);
    return bytes;
}

} // namespace

TStrings ImportRegionNames(const TPath& programFolder) {
    TMemIniFile index(programFolder + "Regions.idx");
    return ReadRegionEntries(index, AllRegionsSection);
}

TStrings ImportSubRegionNames(const TPath& programFolder, const std::string& region) {
    TMemIniFile index(programFolder + "Regions.idx");
    return ReadRegionEntries(index, region);
}

namespace {

// Finds the region and the sub-region a place is filed under: the ones given, else those named
// by the file's country and state; with --add-regions, the missing ones are added to the index's
// entries and listed in Added(), which the index is written with.
class TRegionFiling {
public:
    TRegionFiling(const TImportSettings& settings, TCustomIniFile& index)
        : FSettings(settings), FIndex(index), FRegions(Entries(index, AllRegionsSection)) {
        if (settings.Region.empty())
            return;
        const TEntry* found = Find(FRegions, settings.Region);
        if (!found)
            throw EWeatherImportError(
                "region " + QuotedAnsi(settings.Region) +
                " is not in Regions.idx; the regions are: " + Choices(FRegions));
        FGivenRegion = *found;
    }

    const std::vector<TIndexEntry>& Added() const { return FAdded; }

    // The place's region; false with `why` when it has none.
    bool Region(const TWeatherPlace& place, TEntry& region, std::string& why) {
        if (FGivenRegion) {
            region = *FGivenRegion;
            return true;
        }
        const std::string country = WeatherTextToAnsi(place.Country).Ansi;
        const std::string english = WeatherTextToAnsi(CountryNameOfCode(country)).Ansi;
        const TEntry* found = Find(FRegions, country);
        if (!found && !english.empty())
            found = Find(FRegions, english);
        if (!found && FSettings.AddRegions && !country.empty()) {
            const std::string newName = SafeRegionName(english.empty() ? country : english);
            if (!(found = Find(FRegions, newName)) && HasLetter(newName)) {
                FRegions.push_back({newName, NextNumber(FRegions)});
                FAdded.push_back({AllRegionsSection, newName, FRegions.back().Number});
                // Its section lists all its places, as every region's does.
                FAdded.push_back({newName, AllRegionsSection, 0});
                found = &FRegions.back();
            }
        }
        if (!found) {
            why = (country.empty() ? std::string("the file names no country")
                                   : "no region of Regions.idx is named " + QuotedAnsi(country) +
                                         (english.empty() ? "" : " or " + QuotedAnsi(english)) +
                                         " (the file's country)") +
                  "; name one of them as the region, or add the missing ones with "
                  "--add-regions: " +
                  Choices(FRegions);
            return false;
        }
        region = *found;
        return true;
    }

    // The place's sub-region in `region`; false with `why` when it has none.
    bool SubRegion(const TWeatherPlace& place, const TEntry& region, TEntry& subRegion,
                   std::string& why) {
        std::vector<TEntry>& subRegions = SubRegionsOf(region);
        if (!FSettings.SubRegion.empty()) {
            const TEntry* found = Find(subRegions, FSettings.SubRegion);
            if (!found) {
                why = "sub-region " + QuotedAnsi(FSettings.SubRegion) + " is not in region " +
                      QuotedAnsi(region.Name) +
                      " of Regions.idx; its sub-regions are: " + Choices(subRegions);
                return false;
            }
            subRegion = *found;
            return true;
        }
        // IWEC files write "-" for no state. With --add-regions, a place without one is filed in
        // no sub-region (0), as the source has it, never in one made up for it.
        std::string state = WeatherTextToAnsi(place.State).Ansi;
        if (TrimControl(state) == "-")
            state.clear();
        if (TrimControl(state).empty() && FSettings.AddRegions) {
            subRegion = {"0 (none)", 0};
            return true;
        }
        const std::string wanted = SafeRegionName(state);
        const TEntry* found = wanted.empty() ? nullptr : Find(subRegions, wanted);
        if (!found && FSettings.AddRegions && HasLetter(wanted)) {
            subRegions.push_back({wanted, NextNumber(subRegions)});
            FAdded.push_back({region.Name, wanted, subRegions.back().Number});
            found = &subRegions.back();
        }
        if (!found) {
            why = (state.empty()
                       ? std::string("the file names no state or province")
                       : "no sub-region of region " + QuotedAnsi(region.Name) + " is named " +
                             QuotedAnsi(state) + " (the file's state or province)") +
                  "; name one of them as the sub-region: " + Choices(subRegions);
            return false;
        }
        subRegion = *found;
        return true;
    }

private:
    // The sub-regions of a region by its number, read once.
    std::vector<TEntry>& SubRegionsOf(const TEntry& region) {
        auto it = FSubRegionsOf.find(region.Number);
        if (it == FSubRegionsOf.end())
            it = FSubRegionsOf.emplace(region.Number, Entries(FIndex, region.Name)).first;
        return it->second;
    }

    const TImportSettings& FSettings;
    TCustomIniFile& FIndex;
    std::vector<TEntry> FRegions;
    std::optional<TEntry> FGivenRegion;
    std::map<int32_t, std::vector<TEntry>> FSubRegionsOf;
    std::vector<TIndexEntry> FAdded;
};

} // namespace

TImportResult ImportWeatherFiles(const TImportSettings& settings,
                                 const std::vector<std::string>& given) {
    TImportResult result;
    std::string errors;
    const std::vector<std::string> files = ExpandFolders(given, errors);
    const TPath indexName = settings.ProgramFolder + "Regions.idx";
    // One writer of the folder at a time, its lock taken before the files it rewrites are read;
    // a dry run writes nothing.
    std::optional<TFolderRewrite> rewrite;
    if (!settings.DryRun)
        rewrite.emplace(settings.ProgramFolder, settings.Waiting);
    auto read = [&](const std::string& name) {
        return rewrite ? rewrite->Read(name) : ReadWithoutLock(settings.ProgramFolder + name);
    };
    const std::string indexBytes = read("Regions.idx");
    const std::unique_ptr<TMemIniFile> index = TMemIniFile::FromBytes(indexName, indexBytes);
    TRegionFiling filing(settings, *index);
    const std::string source = read("Norvanta.csv");
    TestStop("import-read");
    std::string key;
    TPlaceSet places = PlacesOf(source, key);
    int64_t placeCount = 0;

    // Files a place under its region and sub-region and makes its line; false with `why` when
    // the place cannot be filed.
    auto addPlace = [&](const std::string& path, const TWeatherPlace& place, std::string& why) {
        const TWeatherText city = WeatherTextToAnsi(place.City);
        const std::string name = SourcePlaceName(city.Ansi);
        if (!HasLetter(name)) {
            why = "the name " + Quoted(place.City) + " keeps no letter in Windows-1252";
            return false;
        }
        if (city.Changed)
            result.Notes.push_back(path + ": the name " + Quoted(place.City) +
                                   " holds letters that Windows-1252 lacks; written as " +
                                   QuotedAnsi(name));
        else if (TrimControl(city.Ansi).size() > kPlaceNameMax)
            result.Notes.push_back(path + ": the name " + QuotedAnsi(city.Ansi) + " is cut to " +
                                   std::to_string(kPlaceNameMax) +
                                   " characters: " + QuotedAnsi(name));

        // Whatever read the file or table, no value outside its range is written.
        for (int v = 0; v < wvCount; ++v) {
            float value = 0;
            const bool number = TryStrToFloat(place.Values[v], value) == TFloatResult::Ok;
            const std::string fault = number ? ValueRangeFault(v, value) : "is no number";
            if (!fault.empty()) {
                why = std::string("the ") + WeatherValueNames[v] + " " +
                      QuotedAnsi(place.Values[v]) + " " + fault;
                return false;
            }
        }
        TEntry region, subRegion;
        if (!filing.Region(place, region, why) || !filing.SubRegion(place, region, subRegion, why))
            return false;

        // A place of this run is marked by a line number no source line has.
        const int64_t mark = -1 - placeCount++;
        PlaceKey(region.Number, subRegion.Number, name, key);
        if (places.FirstLine(key, mark) != mark) {
            ++result.Duplicates;
            result.Notes.push_back(path + ": " + QuotedAnsi(name) + " already stands in region " +
                                   AnsiToUtf8(region.Name) + ", sub-region " +
                                   AnsiToUtf8(subRegion.Name) + "; not added again");
            return true;
        }
        std::string line =
            std::to_string(region.Number) + "," + std::to_string(subRegion.Number) + "," + name;
        for (const std::string& value : place.Values)
            line += "," + value;
        result.Lines.push_back(std::move(line));
        return true;
    };

    for (const std::string& path : files) {
        if (settings.Progress && &path != files.data())
            settings.Progress(static_cast<size_t>(&path - files.data()), files.size());
        auto fail = [&](const std::string& message) { errors += path + ": " + message + "\n"; };
        try {
            std::string why;
            if (IsTableName(path)) {
                const std::string bytes = ReadWeatherBytes(path, TWeatherFileKind::Stat);
                if (!IsDesignTable(bytes))
                    throw EWeatherFileError("not a design-conditions table (its seventh row does "
                                            "not name the fields)");
                const TDesignTable table = ParseDesignTable(bytes);
                for (const std::string& skipped : table.Skipped)
                    result.Notes.push_back(path + ": " + skipped);
                for (const TWeatherPlace& place : table.Places)
                    if (!addPlace(path, place, why))
                        result.Notes.push_back(path + ": station " + Quoted(place.City) + ": " +
                                               why + "; not imported");
            } else {
                const TWeatherFileKind kind = WeatherFileKind(path);
                const auto companion = CompanionLocation(path, kind);
                if (!addPlace(path,
                              ParseWeatherFile(kind, ReadWeatherBytes(path, kind),
                                               companion ? &*companion : nullptr),
                              why))
                    fail(why);
            }
        } catch (const Exception& e) {
            fail(e.Message());
        }
    }
    if (settings.Progress)
        settings.Progress(files.size(), files.size());
    if (!errors.empty()) {
        errors.pop_back();
        throw EWeatherImportError(errors);
    }
    const std::vector<TIndexEntry>& added = filing.Added();
    result.AddedRegions =
        static_cast<size_t>(std::count_if(added.begin(), added.end(), [](const TIndexEntry& e) {
            return e.Name != AllRegionsSection;
        }));
    if (rewrite && (!result.Lines.empty() || !added.empty())) {
        if (settings.BeforeCommit && !settings.BeforeCommit())
            throw EImportStopped();
        // Both files or neither, in one set; the index first.
        if (!added.empty())
            rewrite->Stage("Regions.idx", IndexWithEntries(indexBytes, added));
        if (!result.Lines.empty())
            rewrite->Stage("Norvanta.csv", Appended(source, result.Lines));
        try {
            rewrite->Commit();
        } catch (const EFileChanged& e) {
            // An editor does not take our lock: a save it made since the read is kept.
            throw ESourceChanged(FileNameOf(e.File()) +
                                 " was changed while importing; nothing was added");
        }
    }
    return result;
}

TStrings UnreadableWeatherFiles(const std::vector<std::string>& files) {
    TStrings faults;
    for (const std::string& path : files) {
        try {
            // A folder is gone through by the import itself, which names each file that fails.
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                continue;
            if (IsTableName(path)) {
                if (!IsDesignTable(ReadWeatherBytes(path, TWeatherFileKind::Stat)))
                    throw EWeatherFileError("not a design-conditions table (its seventh row does "
                                            "not name the fields)");
                continue;
            }
            const TWeatherFileKind kind = WeatherFileKind(path);
            const TWeatherPlace place = ParseWeatherFile(kind, ReadWeatherBytes(path, kind));
            if (!HasLetter(SourcePlaceName(WeatherTextToAnsi(place.City).Ansi)))
                throw EWeatherFileError("the place has no name");
        } catch (const Exception& e) {
            faults.push_back(path + ": " + e.Message());
        }
    }
    return faults;
}

} // namespace norvanta
