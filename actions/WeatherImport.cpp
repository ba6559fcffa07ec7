#include "actions/WeatherImport.h"

#include "actions/OriginWrite.h"
#include "actions/RegionFiling.h"

#include "base/Ansi.h"
#include "base/NumberText.h"
#include "base/UniqueFd.h"
#include "data/DesignTable.h"
#include "data/FieldChecks.h"
#include "data/HourlyRecords.h"
#include "data/LocationRecord.h"
#include "data/OriginFile.h"
#include "data/PlaceSet.h"
#include "data/SourceLine.h"
#include "data/SourceReader.h"
#include "data/WeatherFile.h"
#include "data/WeatherOrigin.h"
#include "data/WeatherText.h"
#include "platform/FolderRewrite.h"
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

// Opens a weather file for reading, its status in `st`: non-blocking, so that a pipe named like a
// weather file cannot hold the import up, and refused unless it is a regular file.
TUniqueFd OpenWeatherFile(const std::string& path, struct stat& st) {
    TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid())
        RaiseErrno(errno, path);
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFileFault("not a file that can be read");
    return fd;
}

} // namespace

// The start of a file: up to the end of its header lines for an .epw, else the whole file.
std::string ReadWeatherBytes(const std::string& path, TWeatherFileKind kind) {
    struct stat st {};
    const TUniqueFd fd = OpenWeatherFile(path, st);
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

namespace {

// A whole .epw read into `buffer`, which keeps its room from one file to the next (a new 1.6 MB
// buffer per file costs its pages once more each time, on every thread); the bytes read.
std::string_view ReadWholeEpw(const std::string& path, std::string& buffer) {
    struct stat st {};
    const TUniqueFd fd = OpenWeatherFile(path, st);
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

} // namespace

// The files to read: a folder stands for the weather files under it, in name order. A folder
// that cannot be read is a fault of its own, named with the folder.
std::vector<std::string> ExpandWeatherFolders(const std::vector<std::string>& given,
                                              std::string& errors) {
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

namespace {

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
std::string HoursStationKey(std::string_view text) {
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

// Puts the design values computed from a station's hours into its place and its origin.
void MakeHoursPlace(THoursPlace& h, const THoursChoice& choice) {
    const THoursDesign& d = h.Design;
    TWeatherPlace& place = h.Place;
    place.Values[wvCoolingDryBulb] = Decimal(d.Cooling);
    place.Values[wvCoolingWetBulb] = Decimal(d.CoolingWetBulb);
    place.Values[wvHeatingTemperature] = Decimal(d.Heating);
    place.Values[wvWindSpeed] = Decimal(d.HeatingWind);
    place.Values[wvMaxDryBulb] = Decimal(d.MaxDryBulb);
    place.Values[wvMinDryBulb] = Decimal(d.MinDryBulb);
    place.Values[wvDryBulbRange] = Decimal(d.Range);
    std::string names, given;
    for (const std::string& p : h.Paths) {
        names += (names.empty() ? "" : ", ") + FileNameOf(p);
        given += (given.empty() ? "" : ", ") + p;
    }
    TPlaceOrigin& origin = h.Origin;
    origin[ofSource] = "hours";
    origin[ofFile] = names;
    origin[ofHeatingPercentile] = choice.Heating == 990 ? "99" : "99.6";
    origin[ofCoolingPercentile] = choice.Cooling == 20 ? "2" : choice.Cooling == 10 ? "1" : "0.4";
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
        h.Notes.push_back(h.Paths.front() + ": " + note + "; left out of the values that need it");
    h.Computed = given + ": computed from " + Thousands(d.Hours) + " hours (" +
                 std::to_string(d.Years) + (d.Years == 1 ? " year" : " years") + "); " +
                 kHoursDistance;
}

// Reads the hours of each station's files and computes its design values, the stations shared
// out between the processor's cores: a year of hours is 1.6 MB of text to read, and each
// station's work is its own. Only one station's records per thread are in memory at a time.
void ComputeHoursPlaces(std::vector<THoursPlace>& places, const THoursChoice& choice) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        std::string buffer;
        THourlyRecords records;
        for (size_t i; (i = next++) < places.size();) {
            THoursPlace& place = places[i];
            std::string at = place.Paths.front();
            try {
                records.Hours.clear();
                records.YearStarts.clear();
                for (const std::string& path : place.Paths) {
                    at = path;
                    ReadEpwHours(ReadWholeEpw(path, buffer), records);
                }
                at = place.Paths.front();
                place.Design =
                    DesignFromHours(records, std::atof(place.Place.Values[wvAltitude].c_str()),
                                    std::atof(place.Place.Values[wvLatitude].c_str()), choice);
                MakeHoursPlace(place, choice);
            } catch (const Exception& e) {
                place.Error = at + ": " + e.Message();
            } catch (const std::exception& e) {
                place.Error = at + ": " + e.what();
            }
        }
    };
    const size_t threads =
        std::min<size_t>(places.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::jthread> others;
    for (size_t t = 1; t < threads; ++t)
        others.emplace_back(work);
    work();
}

} // namespace

THoursChoice HoursChoiceOf(const TPercentiles& percentiles) {
    THoursChoice choice;
    choice.Heating = percentiles.Heating == "99" ? 990 : 996;
    choice.Cooling = percentiles.Cooling == "2" ? 20 : percentiles.Cooling == "1" ? 10 : 4;
    return choice;
}

THoursPlaces ReadHoursPlaces(const std::vector<std::string>& files, const THoursChoice& choice,
                             const std::function<THoursRead(std::string_view header)>& read) {
    THoursPlaces out;
    out.PlaceOfFile.assign(files.size(), -1);
    std::unordered_map<std::string, size_t> placeOf; // by station, or by file for a zone
    for (size_t i = 0; i < files.size(); ++i) {
        try {
            if (IsTableName(files[i]) || WeatherFileKind(files[i]) != TWeatherFileKind::Epw)
                continue;
            const std::string header = ReadWeatherBytes(files[i], TWeatherFileKind::Epw);
            const THoursRead what = read(header);
            if (what == THoursRead::No)
                continue;
            TWeatherPlace location = ParseEpwLocation(header);
            const bool zone = what == THoursRead::Zone;
            const auto [it, added] = placeOf.emplace(
                zone ? "file " + files[i] : HoursStationKey(header), out.Places.size());
            if (added) {
                THoursPlace& place = out.Places.emplace_back();
                place.Origin[ofStation] =
                    WeatherFileOrigin(TWeatherFileKind::Epw, header, location)[ofStation];
                place.Place = std::move(location);
                place.ZoneOnly = zone;
            }
            std::vector<std::string>& paths = out.Places[it->second].Paths;
            if (std::find(paths.begin(), paths.end(), files[i]) == paths.end())
                paths.push_back(files[i]);
            out.PlaceOfFile[i] = static_cast<int64_t>(it->second);
        } catch (const Exception&) {
            // Reading the file again names what is wrong with it.
        }
    }
    ComputeHoursPlaces(out.Places, choice);
    return out;
}

bool IsTableName(const std::string& path) {
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && path.find('/', dot) == std::string::npos &&
           SameText(std::string_view(path).substr(dot + 1), "csv");
}

std::string ReadWithoutLock(const TPath& path) {
    std::string bytes;
    if (const int err = ReadWholeFile(path, bytes); err != 0 && err != ENOENT)
        throw EInOutError::FromErrno(err, path);
    return bytes;
}

TStrings ImportRegionNames(const TPath& programFolder) {
    TMemIniFile index(programFolder + "Regions.idx");
    return ReadRegionEntries(index, AllRegionsSection);
}

TStrings ImportSubRegionNames(const TPath& programFolder, const std::string& region) {
    TMemIniFile index(programFolder + "Regions.idx");
    return ReadRegionEntries(index, region);
}

TImportResult ImportWeatherFiles(const TImportSettings& settings,
                                 const std::vector<std::string>& given) {
    TImportResult result;
    std::string errors;
    const std::vector<std::string> files = ExpandWeatherFolders(given, errors);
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
    TRegionFiling filing(settings.Region, settings.SubRegion, settings.AddRegions, *index);
    const TPath sourceName = settings.ProgramFolder + "Norvanta.csv";
    const std::string source = read("Norvanta.csv");
    TestStop("import-read");
    std::string key;
    TPlaceSet places = PlacesOf(source, key);
    int64_t placeCount = 0;
    // What is known of the places already there, and the stations of this run's places by key.
    const std::string originName = FileNameOf(OriginFileName(sourceName));
    std::optional<TOriginWrite> originFile;
    if (rewrite)
        originFile.emplace(*rewrite, originName);
    TOriginTable origins; // the origins of this run's places
    // Those of the places already there are read only when a name is met again.
    std::optional<TOriginTable> earlier;
    auto earlierOrigins = [&]() -> const TOriginTable& {
        if (originFile)
            return originFile->Whole(&result.Notes);
        if (!earlier)
            earlier = TOriginTable::Parse(ReadWithoutLock(settings.ProgramFolder + originName),
                                          originName, &result.Notes);
        return *earlier;
    };
    std::unordered_map<std::string, std::string> stationOfRun;
    const std::string today = OriginDateToday();

    // Files a place under its region and sub-region and makes its line; false with `why` when
    // the place cannot be filed.
    auto addPlace = [&](const std::string& path, const TWeatherPlace& place, TPlaceOrigin origin,
                        std::string& why) {
        const TWeatherText city = WeatherTextToAnsi(place.City);
        std::string name = SourcePlaceName(city.Ansi);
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
        const int64_t mark = -1 - placeCount;
        PlaceKey(region.Number, subRegion.Number, name, key);
        if (places.FirstLine(key, mark) != mark) {
            const std::string station = StationKey(origin[ofStation]);
            auto run = stationOfRun.find(key);
            const TPlaceOrigin* there =
                run == stationOfRun.end() ? earlierOrigins().FindKey(key) : nullptr;
            const std::string other = run != stationOfRun.end() ? run->second
                                      : there                   ? StationKey((*there)[ofStation])
                                                                : std::string();
            if (!station.empty() && !other.empty() && station != other) {
                const std::string apart = NameWithStation(name, station);
                result.Notes.push_back(path + ": a second station named " + QuotedAnsi(name) +
                                       " in region " + AnsiToUtf8(region.Name) + ", sub-region " +
                                       AnsiToUtf8(subRegion.Name) + " (station " + other +
                                       ") is added as " + QuotedAnsi(apart));
                name = apart;
                PlaceKey(region.Number, subRegion.Number, name, key);
            }
        }
        if (places.FirstLine(key, mark) != mark) {
            // A place of unknown station is taken to be the first station of its name.
            stationOfRun.emplace(key, StationKey(origin[ofStation]));
            ++result.Duplicates;
            result.Notes.push_back(path + ": " + QuotedAnsi(name) + " already stands in region " +
                                   AnsiToUtf8(region.Name) + ", sub-region " +
                                   AnsiToUtf8(subRegion.Name) + "; not added again");
            return true;
        }
        ++placeCount;
        std::string line =
            std::to_string(region.Number) + "," + std::to_string(subRegion.Number) + "," + name;
        for (const std::string& value : place.Values)
            line += "," + value;
        stationOfRun[key] = StationKey(origin[ofStation]);
        origin.Region = region.Number;
        origin.SubRegion = subRegion.Number;
        origin.Name = name;
        if (origin[ofFile].empty())
            origin[ofFile] = FileNameOf(path);
        origin[ofDate] = today;
        origin.Line = line;
        result.Origins.push_back(origin);
        origins.Set(std::move(origin));
        result.Lines.push_back(std::move(line));
        return true;
    };

    // The .epw files whose hours are read: grouped by station where the place is made from them,
    // each on its own where --zone asks for its climate zone. They are read and computed on every
    // core first; the places are then filed in the order of the files.
    auto wantsHours = [&](std::string_view header) {
        return settings.FromHours == THoursUse::Always ||
               (settings.FromHours == THoursUse::WhereLacking && LacksDesignConditions(header));
    };
    THoursPlaces hours;
    hours.PlaceOfFile.assign(files.size(), -1);
    if (settings.FromHours != THoursUse::Never || settings.Zone)
        hours = ReadHoursPlaces(files, HoursChoiceOf(settings.Percentiles),
                                [&](std::string_view header) {
                                    return wantsHours(header) ? THoursRead::Place
                                           : settings.Zone    ? THoursRead::Zone
                                                              : THoursRead::No;
                                });
    std::vector<bool> filed(hours.Places.size(), false);
    bool lackingShown = false;
    // Files the place of a station made from its hours.
    auto fileHours = [&](THoursPlace& h) {
        if (!h.Error.empty()) {
            errors += h.Error + "\n";
            return;
        }
        const std::string& path = h.Paths.front();
        result.Notes.insert(result.Notes.end(), h.Notes.begin(), h.Notes.end());
        try {
            std::string why;
            if (!addPlace(path, h.Place, h.Origin, why))
                errors += path + ": " + why + "\n";
            else
                result.Notes.push_back(h.Computed);
        } catch (const Exception& e) {
            errors += path + ": " + e.Message() + "\n";
        }
    };

    for (const std::string& path : files) {
        if (settings.Progress && &path != files.data())
            settings.Progress(static_cast<size_t>(&path - files.data()), files.size());
        auto fail = [&](const std::string& message) { errors += path + ": " + message + "\n"; };
        THoursPlace* group = nullptr;
        const int64_t g = hours.PlaceOfFile[static_cast<size_t>(&path - files.data())];
        if (g >= 0)
            group = &hours.Places[static_cast<size_t>(g)];
        if (group && !group->ZoneOnly) {
            // The place of all the station's files goes where its first one stands.
            if (!filed[static_cast<size_t>(g)]) {
                filed[static_cast<size_t>(g)] = true;
                fileHours(*group);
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
                const TDesignTable table = ParseDesignTable(bytes, settings.Percentiles);
                for (const std::string& skipped : table.Skipped)
                    result.Notes.push_back(path + ": " + skipped);
                for (size_t i = 0; i < table.Places.size(); ++i) {
                    const TWeatherPlace& place = table.Places[i];
                    if (!addPlace(path, place, table.Origins[i], why))
                        result.Notes.push_back(path + ": station " + Quoted(place.City) + ": " +
                                               why + "; not imported");
                }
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
                const auto companion = CompanionLocation(path, kind);
                TWeatherPlace place;
                try {
                    place = ParseWeatherFile(kind, bytes, companion ? &*companion : nullptr);
                } catch (const EWeatherFileError&) {
                    if (epw && !lackingShown && LacksDesignConditions(bytes)) {
                        lackingShown = true;
                        fail("no design conditions (DESIGN CONDITIONS field 1 is 0)\n"
                             "--from-hours computes them from the hourly records of such files");
                        continue;
                    }
                    throw;
                }
                TPlaceOrigin origin = WeatherFileOrigin(kind, bytes, place);
                if (epw && settings.Zone) {
                    if (!group)
                        throw EWeatherFileError("was changed while it was read");
                    // The place stands on its design conditions; hours that cannot be read
                    // only leave it without a zone.
                    if (!group->Error.empty())
                        result.Notes.push_back(group->Error + "; no climate zone recorded");
                    else
                        origin[ofClimateZone] = group->Design.ClimateZone;
                }
                if (!TakePercentiles(place, origin, settings.Percentiles, why) ||
                    !addPlace(path, place, std::move(origin), why))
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
        if (!result.Lines.empty()) {
            const std::string newSource = Appended(source, result.Lines);
            rewrite->Stage("Norvanta.csv", newSource);
            originFile->Stage(origins, newSource);
        }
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
