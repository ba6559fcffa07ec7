#include "app/WeatherImport.h"

#include "data/Ansi.h"
#include "data/CountryNames.h"
#include "data/DesignTable.h"
#include "data/HourlyRecords.h"
#include "data/LocationRecord.h"
#include "data/NumberText.h"
#include "data/PlaceSet.h"
#include "data/SourceLine.h"
#include "data/SourceReader.h"
#include "data/UniqueFd.h"
#include "data/WeatherFile.h"
#include "data/WeatherText.h"
#include "platform/FolderLock.h"
#include "platform/SaveFile.h"
#include "platform/TestStop.h"
#include "suite/QvIniFiles.h"
#include "suite/RegionIndex.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace norvanta {

namespace {

// An .epw header is a few kilobytes; a file whose first megabyte holds no end of its header
// lines is read no further.
constexpr size_t kEpwChunk = 16 * 1024;
constexpr size_t kEpwHeaderMax = 1024 * 1024;
// The design-day and statistics files are small text files; anything bigger is no such file.
constexpr size_t kTextFileMax = 16 * 1024 * 1024;
// A whole .epw: a year of hours takes about 1.6 MB; this holds more than a century of them.
constexpr size_t kEpwMax = 256 * 1024 * 1024;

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

// A whole .epw read into `buffer`, which keeps its room from one file to the next (a new 1.6 MB
// buffer per file costs its pages once more each time, on every thread); the bytes read.
std::string_view ReadWholeEpw(const std::string& path, std::string& buffer) {
    const TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid())
        RaiseErrno(errno, path);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFileFault("not a file that can be read");
    // One byte more than the size tells in the same read whether the file ended there.
    const size_t wanted = std::min(static_cast<size_t>(st.st_size) + 1, kEpwMax);
    if (buffer.size() < wanted)
        buffer.resize(wanted);
    size_t used = 0;
    while (true) {
        if (used == buffer.size()) {
            if (used >= kEpwMax)
                throw EFileFault("larger than a weather file of its kind can be");
            buffer.resize(std::min(used * 2, kEpwMax));
        }
        const ssize_t got = ::read(fd.Get(), buffer.data() + used, buffer.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            RaiseErrno(errno, path);
        if (got == 0)
            return std::string_view(buffer.data(), used);
        used += static_cast<size_t>(got);
    }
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

// Whether an .epw's header says it carries no design conditions: no DESIGN CONDITIONS line, or
// one whose count (field 1) is 0.
bool LacksDesignConditions(std::string_view text) {
    bool lacks = true;
    int lines = 0;
    ForEachLine(text, [&](std::string_view line) {
        if (TrimControl(line.substr(0, line.find(','))) == "DESIGN CONDITIONS") {
            std::string_view rest = line.substr(std::min(line.find(','), line.size()));
            if (!rest.empty())
                rest.remove_prefix(1);
            lacks = TrimControl(rest.substr(0, rest.find(','))) == "0";
            return false;
        }
        return ++lines < 8;
    });
    return lacks;
}

// What tells the files of one station: the LOCATION's WMO number (field 5), else its city.
std::string StationKey(std::string_view text) {
    const std::string_view line = text.substr(0, text.find('\n'));
    std::string_view fields[6];
    size_t count = 0;
    for (size_t start = 0; count < 6;) {
        const size_t comma = line.find(',', start);
        fields[count++] = TrimControl(line.substr(start, comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (count == 6 && !fields[5].empty() && fields[5].find_first_not_of('0') != fields[5].npos)
        return "wmo " + std::string(fields[5]);
    return "city " + std::string(count > 1 ? fields[1] : std::string_view());
}

// A computed value as the source line writes it: one decimal, as the handbook gives its values.
std::string Decimal(double value) {
    char text[32];
    const double rounded = std::round(value * 10) / 10;
    auto [end, ec] = std::to_chars(text, text + sizeof text, rounded == 0 ? 0.0 : rounded,
                                   std::chars_format::fixed, 1);
    return std::string(text, end);
}

std::string BaseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

std::string Thousands(size_t n) {
    std::string digits = std::to_string(n);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

// How far values computed from the hours of one typical year lie from the handbook's, measured
// with bench/HoursMeasure.cpp on public weather files that carry both (README.md).
constexpr const char* kHoursDistance =
    "such values lie within about 1 K of the handbook's (median differences 0.5 to 1.5 K "
    "over 63 files of one year)";

// The .epw files of one station whose place is made from their hours.
struct THoursGroup {
    std::vector<std::string> Paths;
    TWeatherPlace Place; // the first file's location
    THoursDesign Design;
    std::string Error;     // "FILE: what is wrong" when the hours cannot be read
    bool ZoneOnly = false; // a file imported with its design conditions, for its climate zone
    bool Filed = false;    // its place has been filed
};

// Reads the hours of each group's files and computes its design values, the groups shared out
// between the processor's cores: a year of hours is 1.6 MB of text to read, and each group's
// work is its own. Only one group's records per thread are in memory at a time.
void ComputeGroups(std::vector<THoursGroup>& groups, const THoursChoice& choice) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        std::string buffer;
        THourlyRecords records;
        for (size_t i; (i = next++) < groups.size();) {
            THoursGroup& group = groups[i];
            std::string at = group.Paths.front();
            try {
                records.Hours.clear();
                records.YearStarts.clear();
                for (const std::string& path : group.Paths) {
                    at = path;
                    ReadEpwHours(ReadWholeEpw(path, buffer), records);
                }
                at = group.Paths.front();
                group.Design =
                    DesignFromHours(records, std::atof(group.Place.Values[wvAltitude].c_str()),
                                    std::atof(group.Place.Values[wvLatitude].c_str()), choice);
            } catch (const Exception& e) {
                group.Error = at + ": " + e.Message();
            } catch (const std::exception& e) {
                group.Error = at + ": " + e.what();
            }
        }
    };
    const size_t threads =
        std::min<size_t>(groups.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::jthread> others;
    for (size_t t = 1; t < threads; ++t)
        others.emplace_back(work);
    work();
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

// Writes the region index with its new entries (through the INI writer's rules, every other byte
// kept), the origin file when given (`originBytes`, the old one `oldOrigin`) and the new source,
// all or none: the index goes first, since a source line whose region the index lacks is worse
// than a region without places, and each written file is put back when a later one cannot be
// replaced. Raises EInOutError naming the file that failed.
void SaveIndexAndSource(const TPath& indexName, const std::string& indexBytes,
                        const std::vector<TIndexEntry>& added, const TPath& sourceName,
                        const std::string& sourceBytes, const TPath& originName = {},
                        const std::string* originBytes = nullptr,
                        const std::string* oldOrigin = nullptr) {
    if (!added.empty()) {
        std::string newIndex = indexBytes;
        for (const TIndexEntry& e : added)
            newIndex = SetIniValue(newIndex, e.Section, e.Name, std::to_string(e.Number));
        if (int err = SaveFileAtomic(indexName, newIndex); err != 0)
            throw EInOutError::FromErrno(err, indexName);
    }
    // A file written before a later one failed is put back as it was read (removed where there
    // was none).
    auto putBack = [](const TPath& name, const std::string& bytes) {
        if (bytes.empty())
            ::unlink(name.c_str());
        else
            SaveFileAtomic(name, bytes);
    };
    // The origin file goes with the source: a place whose origin is lost is worse off than an
    // origin without its place, which the next writer drops.
    if (originBytes)
        if (int err = SaveFileAtomic(originName, *originBytes); err != 0) {
            if (!added.empty())
                putBack(indexName, indexBytes);
            throw EInOutError::FromErrno(err, originName);
        }
    if (int err = SaveFileAtomic(sourceName, sourceBytes); err != 0) {
        if (originBytes)
            putBack(originName, *oldOrigin);
        if (!added.empty())
            putBack(indexName, indexBytes);
        throw EInOutError::FromErrno(err, sourceName);
    }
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

// What tells one state of a file from another: its inode, size and modification time; all zero
// for a missing file.
struct TFileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    int64_t Modified = 0; // nanoseconds
    bool operator==(const TFileIdentity&) const = default;
};

TFileIdentity IdentityOf(const TPath& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino, st.st_size,
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Reads the source whole (empty when there is none) and returns the state it was read in; a file
// that changes during the read is read again.
TFileIdentity ReadSource(const TPath& path, std::string& bytes) {
    for (int attempt = 0;; ++attempt) {
        const TFileIdentity before = IdentityOf(path);
        if (int err = ReadWholeFile(path, bytes); err != 0 && err != ENOENT)
            throw EInOutError::FromErrno(err, path);
        if (IdentityOf(path) == before || attempt == 3)
            return before;
    }
}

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
        // IWEC files write "-" for no state.
        std::string state = WeatherTextToAnsi(place.State).Ansi;
        if (TrimControl(state) == "-")
            state.clear();
        const std::string wanted =
            SafeRegionName(state.empty() && FSettings.AddRegions ? "All" : state);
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
    std::string indexBytes;
    if (int err = ReadWholeFile(indexName, indexBytes); err != 0 && err != ENOENT)
        throw EInOutError::FromErrno(err, indexName);
    const std::unique_ptr<TMemIniFile> index = TMemIniFile::FromBytes(indexName, indexBytes);
    TRegionFiling filing(settings, *index);

    const TPath sourceName = settings.ProgramFolder + "Norvanta.csv";
    // One import, build or Post of the folder at a time; a dry run writes nothing.
    std::optional<TFolderLock> lock;
    if (!settings.DryRun)
        lock.emplace(settings.ProgramFolder, settings.Waiting);
    std::string source;
    const TFileIdentity read = ReadSource(sourceName, source);
    TestStop("import-read");
    std::string key;
    TPlaceSet places = PlacesOf(source, key);
    int64_t placeCount = 0;

    // Files a place under its region and sub-region and makes its line; false with `why` when
    // the place cannot be filed.
    auto addPlace = [&](const std::string& path, const TWeatherPlace& place, std::string& why,
                        TPlaceOrigin* origin = nullptr) {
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
        if (origin) {
            origin->Region = region.Number;
            origin->SubRegion = subRegion.Number;
            origin->Name = name;
            origin->Line = line;
            (*origin)[ofDate] = OriginDateToday();
            result.Origins.push_back(std::move(*origin));
        }
        result.Lines.push_back(std::move(line));
        return true;
    };

    // The .epw files whose hours are read: grouped by station where the place is made from them,
    // each on its own where --zone asks for its climate zone. They are read and computed on every
    // core first; the places are then filed in the order of the files.
    std::vector<THoursGroup> groups;
    std::vector<int64_t> groupOfFile(files.size(), -1);
    auto wantsHours = [&](std::string_view header) {
        return settings.FromHours == THoursUse::Always ||
               (settings.FromHours == THoursUse::WhereLacking && LacksDesignConditions(header));
    };
    if (settings.FromHours != THoursUse::Never || settings.Zone) {
        std::unordered_map<std::string, size_t> groupOf; // by station, or by file for a zone
        for (size_t i = 0; i < files.size(); ++i) {
            try {
                if (IsTableName(files[i]) || WeatherFileKind(files[i]) != TWeatherFileKind::Epw)
                    continue;
                const std::string header = ReadWeatherBytes(files[i], TWeatherFileKind::Epw);
                const bool hours = wantsHours(header);
                if (!hours && !settings.Zone)
                    continue;
                TWeatherPlace location = ParseEpwLocation(header);
                const auto [it, added] =
                    groupOf.emplace(hours ? StationKey(header) : "file " + files[i], groups.size());
                if (added)
                    groups.push_back({{}, std::move(location), {}, {}, !hours});
                std::vector<std::string>& paths = groups[it->second].Paths;
                if (std::find(paths.begin(), paths.end(), files[i]) == paths.end())
                    paths.push_back(files[i]);
                groupOfFile[i] = static_cast<int64_t>(it->second);
            } catch (const Exception&) {
                // The file is read again below, which names what is wrong with it.
            }
        }
        ComputeGroups(groups, settings.Hours);
    }
    bool lackingShown = false;
    // Files the place of a station made from its hours.
    auto fileGroup = [&](THoursGroup& group) {
        if (!group.Error.empty()) {
            errors += group.Error + "\n";
            return;
        }
        const std::string& path = group.Paths.front();
        std::string names, given;
        for (const std::string& p : group.Paths) {
            names += (names.empty() ? "" : ", ") + BaseName(p);
            given += (given.empty() ? "" : ", ") + p;
        }
        try {
            TWeatherPlace& place = group.Place;
            const THoursDesign& d = group.Design;
            place.Values[wvCoolingDryBulb] = Decimal(d.Cooling);
            place.Values[wvCoolingWetBulb] = Decimal(d.CoolingWetBulb);
            place.Values[wvHeatingTemperature] = Decimal(d.Heating);
            place.Values[wvWindSpeed] = Decimal(d.HeatingWind);
            place.Values[wvMaxDryBulb] = Decimal(d.MaxDryBulb);
            place.Values[wvMinDryBulb] = Decimal(d.MinDryBulb);
            place.Values[wvDryBulbRange] = Decimal(d.Range);
            TPlaceOrigin origin;
            origin[ofSource] = "hours";
            origin[ofFile] = names;
            origin[ofHeatingPercentile] = settings.Hours.Heating == 990 ? "99" : "99.6";
            origin[ofCoolingPercentile] = settings.Hours.Cooling == 20   ? "2"
                                          : settings.Hours.Cooling == 10 ? "1"
                                                                         : "0.4";
            origin[ofColdestMonth] = std::to_string(d.ColdestMonth);
            origin[ofHottestMonth] = std::to_string(d.WarmestMonth);
            origin[ofHeatingWind] = Decimal(d.Wind996);
            origin[ofCoolingWind] = Decimal(d.Wind004);
            origin[ofHeating996] = Decimal(d.Heating996);
            origin[ofHeating990] = Decimal(d.Heating990);
            origin[ofCooling004] = Decimal(d.Cooling004);
            origin[ofCoolingWetBulb004] = Decimal(d.WetBulb004);
            origin[ofCooling010] = Decimal(d.Cooling010);
            origin[ofCoolingWetBulb010] = Decimal(d.WetBulb010);
            origin[ofCooling020] = Decimal(d.Cooling020);
            origin[ofCoolingWetBulb020] = Decimal(d.WetBulb020);
            origin[ofClimateZone] = d.ClimateZone;
            origin[ofYears] = std::to_string(d.Years);
            origin[ofHours] = std::to_string(d.Hours);
            for (const std::string& note : d.Notes)
                result.Notes.push_back(path + ": " + note +
                                       "; left out of the values that need it");
            std::string why;
            const std::string note = given + ": computed from " + Thousands(d.Hours) + " hours (" +
                                     std::to_string(d.Years) + (d.Years == 1 ? " year" : " years") +
                                     "); " + kHoursDistance;
            if (!addPlace(path, place, why, &origin))
                errors += path + ": " + why + "\n";
            else
                result.Notes.push_back(note);
        } catch (const Exception& e) {
            errors += path + ": " + e.Message() + "\n";
        }
    };

    for (const std::string& path : files) {
        if (settings.Progress && &path != files.data())
            settings.Progress(static_cast<size_t>(&path - files.data()), files.size());
        auto fail = [&](const std::string& message) { errors += path + ": " + message + "\n"; };
        THoursGroup* group = nullptr;
        if (const int64_t g = groupOfFile[static_cast<size_t>(&path - files.data())]; g >= 0)
            group = &groups[static_cast<size_t>(g)];
        if (group && !group->ZoneOnly) {
            // The place of all the station's files goes where its first one stands.
            if (!group->Filed) {
                group->Filed = true;
                fileGroup(*group);
            }
            continue;
        }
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
                const bool epw = kind == TWeatherFileKind::Epw;
                if (settings.FromHours == THoursUse::Always && !epw)
                    throw EWeatherFileError("holds no hourly records; --from-hours reads .epw "
                                            "files");
                const std::string bytes = ReadWeatherBytes(path, kind);
                if (epw && wantsHours(bytes)) {
                    // Its header could not be read above: this names the fault.
                    ParseEpwLocation(bytes);
                    throw EWeatherFileError("was changed while it was read");
                }
                TWeatherPlace place;
                try {
                    place = ParseWeatherFile(kind, bytes);
                } catch (const EWeatherFileError&) {
                    if (epw && !lackingShown && LacksDesignConditions(bytes)) {
                        lackingShown = true;
                        fail("no design conditions (DESIGN CONDITIONS field 1 is 0)\n"
                             "--from-hours computes them from the hourly records of such files");
                        continue;
                    }
                    throw;
                }
                std::optional<TPlaceOrigin> origin;
                if (epw && settings.Zone) {
                    if (!group)
                        throw EWeatherFileError("was changed while it was read");
                    // The place stands on its design conditions; hours that cannot be read
                    // only leave it without a zone.
                    if (!group->Error.empty())
                        result.Notes.push_back(group->Error + "; no climate zone recorded");
                    origin.emplace();
                    (*origin)[ofSource] = "epw";
                    (*origin)[ofFile] = BaseName(path);
                    (*origin)[ofEdition] = place.Layout;
                    if (group->Error.empty())
                        (*origin)[ofClimateZone] = group->Design.ClimateZone;
                }
                if (!addPlace(path, place, why, origin ? &*origin : nullptr))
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
    result.AddedRegions = added.size();
    if (!settings.DryRun && (!result.Lines.empty() || !added.empty())) {
        // An editor does not take our lock: a save it made since the read is not overwritten.
        if (IdentityOf(sourceName) != read)
            throw ESourceChanged("Norvanta.csv was changed while importing; nothing was added");
        const std::string newSource =
            result.Lines.empty() ? source : Appended(source, result.Lines);
        if (result.Origins.empty()) {
            SaveIndexAndSource(indexName, indexBytes, added, sourceName, newSource);
        } else {
            const TPath originName = OriginFileName(sourceName);
            std::string oldOrigin;
            if (int err = ReadWholeFile(originName, oldOrigin); err != 0 && err != ENOENT)
                throw EInOutError::FromErrno(err, originName);
            TOriginTable table = TOriginTable::Parse(oldOrigin, BaseName(originName));
            for (const TPlaceOrigin& origin : result.Origins)
                table.Set(origin);
            const std::string newOrigin = table.Format(newSource);
            SaveIndexAndSource(indexName, indexBytes, added, sourceName, newSource, originName,
                               &newOrigin, &oldOrigin);
        }
    }
    return result;
}

std::string HoursOriginText(const TPlaceOrigin& origin) {
    return "computed from the hours of " + origin[ofFile] + " (" + origin[ofYears] +
           (origin[ofYears] == "1" ? " year, " : " years, ") + origin[ofHours] + " hours)";
}

std::vector<std::string> FilesForHours(const std::vector<std::string>& files) {
    std::vector<std::string> found;
    for (const std::string& path : files) {
        try {
            if (WeatherFileKind(path) != TWeatherFileKind::Epw)
                continue;
            std::string buffer;
            const std::string_view bytes = ReadWholeEpw(path, buffer);
            if (!LacksDesignConditions(bytes))
                continue;
            ParseEpwLocation(bytes);
            THourlyRecords records;
            ReadEpwHours(bytes, records);
            found.push_back(path);
        } catch (const Exception&) {
        }
    }
    return found;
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
