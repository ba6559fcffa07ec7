/*
 * Refreshes the design values of the places in Norvanta.csv from weather files and design tables,
 * and adds the stations found nowhere in it. UpdatePlaces reads the sources, joins stations that
 * share a number, and lets the matcher claim a place for each station by number, by name and by
 * distance. Claimed places get a new line where a value differs; unclaimed stations become new
 * lines when they are complete. The place file, origin file and region index are then staged
 * together and committed as one set, while a run without Apply stops after building the report.
 * Matching depends on call order, because each claim narrows what later stations can take.
 */
#include "actions/PlaceUpdate.h"

#include "actions/DatabaseDiff.h"
#include "actions/OriginWrite.h"
#include "actions/PlaceTable.h"
#include "actions/RegionFiling.h"
#include "actions/WeatherImport.h"
#include "base/Ansi.h"
#include "base/NumberText.h"
#include "data/DesignTable.h"
#include "data/NameMatch.h"
#include "data/OriginFile.h"
#include "data/PlaceSet.h"
#include "data/SpatialIndex.h"
#include "data/WeatherOrigin.h"
#include "data/WeatherText.h"
#include "platform/FolderRewrite.h"
#include "platform/SaveFile.h"
#include "platform/TestStop.h"
#include "suite/QvIniFiles.h"
#include "suite/RegionIndex.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace norvanta {

namespace {

constexpr double kNearKm = 3.0;
// Suffix of the copies that hold the texts from before the update, as in
// Norvanta.csv.before-update.
constexpr const char* kKept = ".before-update";

// The values an update changes: the design values. Where a place is, its time zone and its
// elevation are the place's own.
constexpr TWeatherValue kDesignValues[] = {wvCoolingDryBulb, wvCoolingWetBulb, wvHeatingTemperature,
                                           wvWindSpeed,      wvMaxDryBulb,     wvMinDryBulb,
                                           wvDryBulbRange};

// One station on its way from a source to a place. An empty value in it has a meaning at each
// stage: JoinByStation may fill it from another source of the same station, an update then leaves
// the place's own value standing, and a station that would have to be added is refused.
struct TStation {
    TWeatherPlace Place; // a value the source does not carry is empty
    TPlaceOrigin Origin; // key and line unset
    std::string Path;
    size_t Order = 0; // in the order the sources were read
    // For a value another source of the same station gave: that source (SourceText).
    std::array<std::string, wvCount> ValueSource;
};

bool IsDesignValue(int v) {
    return std::find(std::begin(kDesignValues), std::end(kDesignValues), v) !=
           std::end(kDesignValues);
}

// "wind speed, dry-bulb range: table x.csv (2013); elevation: epw y.epw": the values `sources`
// names a source for (those `take` keeps), grouped by source in the order of the values.
std::string OtherValuesText(const std::array<std::string, wvCount>& sources,
                            const std::function<bool(int)>& take) {
    // A vector instead of a map, so that the groups come out in the order of the first value each
    // source gave.
    std::vector<std::pair<std::string, std::string>> groups; // source, names
    for (int v = 0; v < wvCount; ++v) {
        if (sources[v].empty() || !take(v))
            continue;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& g) { return g.first == sources[v]; });
        if (it == groups.end())
            it = groups.insert(groups.end(), {sources[v], ""});
        // An empty names string marks a group just made, so the comma goes in from the second name
        // on.
        it->second += std::string(it->second.empty() ? "" : ", ") + WeatherValueNames[v];
    }
    std::string text;
    for (const auto& [source, names] : groups)
        text += (text.empty() ? "" : "; ") + names + ": " + source;
    return text;
}

std::string Quoted(std::string_view utf8) {
    return "'" + std::string(utf8) + "'";
}

// "table design-2013.csv (2013)": a source as the origin file names it.
std::string SourceText(const TPlaceOrigin& o) {
    std::string text = o[ofSource];
    if (!o[ofFile].empty())
        text += (text.empty() ? "" : " ") + o[ofFile];
    if (!o[ofEdition].empty())
        text += " (" + o[ofEdition] + ")";
    return text.empty() ? "no known origin" : text;
}

// Text that is not a whole number ranks 0, so a source without a readable edition comes after the
// dated ones: "2021" gives 2021, "2013" gives 2013, and a word gives 0.
int EditionRank(const std::string& edition) {
    int32_t year = 0;
    return TryStrToInt(edition, year) ? year : 0;
}

// The place table holds its names as ANSI, while a station's city is UTF-8. The conversion has to
// come first so that comparisons and new lines use the table's encoding.
std::string StationName(const TStation& s) {
    return SourcePlaceName(WeatherTextToAnsi(s.Place.City).Ansi);
}

// Every station of the sources; "FILE: what is wrong" for each one that cannot be read.
std::vector<TStation> ReadStations(const TUpdateSettings& settings, const TPercentiles& read,
                                   TStrings& notes) {
    // Faults are gathered over all the files and thrown together at the end, so one run tells the
    // user about every source that has to be put right.
    std::string errors;
    const std::vector<std::string> files = ExpandWeatherFolders(settings.Sources, errors);
    std::vector<TStation> stations;
    // With FromHours the stations of the .epw files are computed first, on every core.
    THoursPlaces hours;
    // -1 sends a file down the ordinary route below. Without FromHours that holds for all files,
    // so the loop can index PlaceOfFile without asking for the mode.
    hours.PlaceOfFile.assign(files.size(), -1);
    if (settings.FromHours)
        hours = ReadHoursPlaces(files, HoursChoiceOf(read),
                                [](std::string_view) { return THoursRead::Place; });
    std::vector<bool> taken(hours.Places.size(), false);
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[i];
        if (settings.Progress && i > 0)
            settings.Progress(i, files.size());
        if (const int64_t h = hours.PlaceOfFile[i]; h >= 0) {
            // The station of all its files stands where its first one does.
            THoursPlace& place = hours.Places[static_cast<size_t>(h)];
            // Several files can lead to the same entry in hours.Places. The first one emits the
            // station and the rest are skipped; without this the entry would be used again after
            // its Place and Origin had been moved out.
            if (taken[static_cast<size_t>(h)])
                continue;
            taken[static_cast<size_t>(h)] = true;
            if (!place.Error.empty()) {
                errors += place.Error + "\n";
                continue;
            }
            notes.insert(notes.end(), place.Notes.begin(), place.Notes.end());
            notes.push_back(place.Computed);
            stations.push_back(
                {std::move(place.Place), std::move(place.Origin), path, stations.size(), {}});
            continue;
        }
        try {
            if (IsTableName(path)) {
                const std::string bytes = ReadWeatherBytes(path, TWeatherFileKind::Stat);
                if (!IsDesignTable(bytes))
                    throw EWeatherFileError("not a design-conditions table (its field names are "
                                            "not where a table has them)");
                TDesignTable table = ParseDesignTable(bytes, read, TTableRead::Partial);
                // A table gives one station per place it holds. Places and Origins run in
                // parallel, and p must index the same station in both.
                for (size_t p = 0; p < table.Places.size(); ++p) {
                    table.Origins[p][ofFile] = FileNameOf(path);
                    stations.push_back({std::move(table.Places[p]),
                                        std::move(table.Origins[p]),
                                        path,
                                        stations.size(),
                                        {}});
                }
            } else {
                const TWeatherFileKind kind = WeatherFileKind(path);
                if (settings.FromHours && kind != TWeatherFileKind::Epw)
                    throw EWeatherFileError("holds no hourly records; --from-hours reads .epw "
                                            "files");
                const std::string bytes = ReadWeatherBytes(path, kind);
                // With FromHours no file gets past this block: those whose hours were read have
                // left the loop body above. If parsing the header throws, its message is reported;
                // if it succeeds now, the file differs from what was read before, and the second
                // throw says so.
                if (settings.FromHours) {
                    // Its header could not be read above: this names the fault.
                    ParseEpwLocation(bytes);
                    throw EWeatherFileError("was changed while it was read");
                }
                TStation s{ParseWeatherFile(kind, bytes), {}, path, stations.size(), {}};
                s.Origin = WeatherFileOrigin(kind, bytes, s.Place);
                s.Origin[ofFile] = FileNameOf(path);
                std::string why;
                // A file without the wanted percentiles is still used for its other values.
                // Clearing these three makes them count as absent, so that JoinByStation may take
                // them from another source, and otherwise the place keeps its own.
                if (!TakePercentiles(s.Place, s.Origin, read, why)) {
                    notes.push_back(path + ": " + why + "; its heating and cooling stay");
                    for (TWeatherValue v :
                         {wvHeatingTemperature, wvCoolingDryBulb, wvCoolingWetBulb})
                        s.Place.Values[v].clear();
                }
                stations.push_back(std::move(s));
            }
        } catch (const Exception& e) {
            errors += path + ": " + e.Message() + "\n";
        }
    }
    if (settings.Progress)
        settings.Progress(files.size(), files.size());
    if (!errors.empty()) {
        // Drops the line break after the last fault, since each one was added with its own.
        errors.pop_back();
        throw EUpdateError(errors);
    }
    return stations;
}

// The stations of several sources joined by station number: the newest edition's (the first
// given among equals) with the values it lacks from the others, each such value's source named
// in the origin.
std::vector<TStation> JoinByStation(std::vector<TStation> stations) {
    // Stations without a number never enter this map, so they pass through unjoined. The order in
    // which the map is walked does not matter, because a station belongs to one group at most.
    std::unordered_map<std::string, std::vector<size_t>> byNumber;
    std::vector<bool> joined(stations.size(), false);
    for (size_t i = 0; i < stations.size(); ++i) {
        const std::string key = StationKey(stations[i].Origin[ofStation]);
        if (!key.empty())
            byNumber[key].push_back(i);
    }
    for (auto& [number, group] : byNumber) {
        if (group.size() < 2)
            continue;
        // The sort has to be stable: among equal editions the source given first stays in front.
        // With editions 2013, 2021 and 2021 in reading order, the second station leads, the third
        // fills its gaps, and the first fills what is still missing.
        std::stable_sort(group.begin(), group.end(), [&](size_t a, size_t b) {
            return EditionRank(stations[a].Origin[ofEdition]) >
                   EditionRank(stations[b].Origin[ofEdition]);
        });
        TStation& first = stations[group[0]];
        for (size_t g = 1; g < group.size(); ++g) {
            const TStation& other = stations[group[g]];
            joined[group[g]] = true;
            // Just empty values are filled, so the newer edition wins wherever it has one. The
            // source is noted along with the value, because the origin of the leading station
            // would otherwise be credited with it.
            for (int v = 0; v < wvCount; ++v)
                if (first.Place.Values[v].empty() && !other.Place.Values[v].empty()) {
                    first.Place.Values[v] = other.Place.Values[v];
                    first.ValueSource[v] = SourceText(other.Origin);
                }
            // The origin fields in this span are filled the same way, but without a note of their
            // source. UpdatePlaces reads some of them when a place stays at percentiles other than
            // those read.
            for (int f = ofColdestMonth; f <= ofCoolingWetBulb020; ++f)
                if (first.Origin.Fields[f].empty())
                    first.Origin.Fields[f] = other.Origin.Fields[f];
        }
    }
    // Keeps the reading order of the remaining stations. That order matters later, when two
    // stations compete for the same place or the same new name.
    std::vector<TStation> out;
    out.reserve(stations.size());
    for (size_t i = 0; i < stations.size(); ++i)
        if (!joined[i])
            out.push_back(std::move(stations[i]));
    return out;
}

// Text that is not a number equals nothing, not even itself, so an unreadable field in the place
// table is replaced by a source's value. Two spellings of one number, such as "2" and "2.0", are
// equal and cause no update.
bool SameNumber(const std::string& a, const std::string& b) {
    float x, y;
    return TryStrToFloat(a, x) == TFloatResult::Ok && TryStrToFloat(b, y) == TFloatResult::Ok &&
           x == y;
}

// The source with `replaced` lines put in place of the places' own (their line ends kept) and
// `appended` lines after the last one, before a Ctrl-Z, in the source's line-end convention.
std::string NewSource(const TPlaceTable& master, const std::vector<std::string>& replaced,
                      const TStrings& appended) {
    const std::string& text = master.Text();
    std::string out;
    out.reserve(text.size() + appended.size() * 80 + 64);
    // Everything before this offset has been copied or replaced. It only moves forward, which
    // relies on the places standing in the order of their lines in the text.
    size_t at = 0;
    for (size_t p = 0; p < replaced.size(); ++p) {
        // An empty string means the place is unchanged; its line is then copied byte for byte with
        // the text around it.
        if (replaced[p].empty())
            continue;
        const TPlaceEntry& e = master.Places()[p];
        out.append(text, at, e.Begin - at);
        out += replaced[p];
        at = e.End;
    }
    // Without a Ctrl-Z, find gives npos and the minimum turns that into the text's size, so the
    // tail appended at the end is empty.
    const size_t end = std::min(text.find('\x1A'), text.size());
    out.append(text, at, end - at);
    if (!appended.empty()) {
        // The first line break decides for the whole file. "\n" is used only if that break comes
        // before the end of the content and has a character other than "\r" in front of it; a text
        // without any break gets "\r\n".
        const size_t firstBreak = text.find('\n');
        const std::string eol = firstBreak != std::string::npos && firstBreak < end &&
                                        firstBreak > 0 && text[firstBreak - 1] != '\r'
                                    ? "\n"
                                    : "\r\n";
        // A last line without a line end would otherwise run together with the first appended one.
        if (!out.empty() && out.back() != '\n' && out.back() != '\r')
            out += eol;
        for (const std::string& line : appended)
            out += line + eol;
    }
    out.append(text, end, std::string::npos);
    return out;
}

// A record with just the key fields set, for looking up a place. The name is cut to kPlaceNameMax
// characters.
TLocationRecord KeyRecord(int32_t region, int32_t subRegion, const std::string& name) {
    TLocationRecord r;
    r.RegionNumber = region;
    r.SubRegionNumber = subRegion;
    r.PlaceName = name.substr(0, std::min(name.size(), kPlaceNameMax));
    return r;
}

// Finds the place each station stands for, each place for one station at most.
class TMatcher {
public:
    // `stations` are the stations to be found: of the origins, only those that name one of their
    // numbers are looked at.
    TMatcher(const TPlaceTable& master, const TOriginTable& origins, TCustomIniFile& index,
             const std::vector<TStation>& stations)
        : FMaster(master), FFiling("", "", false, index), FTaken(master.Places().size(), false),
          FKnownStation(master.Places().size(), false) {
        // Used as a set of the station numbers in the sources; the mapped 0 has no meaning.
        std::unordered_map<std::string, size_t> wanted;
        for (const TStation& s : stations)
            if (const std::string key = StationKey(s.Origin[ofStation]); !key.empty())
                wanted.emplace(key, 0);
        origins.ForEachField(ofStation, [&](int32_t region, int32_t subRegion,
                                            const std::string& name, const std::string& station) {
            if (station.empty())
                return;
            const int64_t p = FMaster.Find(KeyRecord(region, subRegion, name));
            if (p < 0)
                return;
            // Marked before the check against the wanted numbers, on purpose: a place whose origin
            // names a station absent from the sources must still be closed to numbered stations
            // that search by name or distance.
            FKnownStation[static_cast<size_t>(p)] = true;
            const std::string key = StationKey(station);
            if (wanted.count(key))
                FByStation.emplace(key, static_cast<size_t>(p));
        });
    }

    // The place of the station's number; -1 when there is none.
    int64_t ByStation(const TStation& s) {
        // If the place was already claimed by an earlier station of the same number, Take gives -1
        // and the station goes on to the search by name.
        auto it = FByStation.find(StationKey(s.Origin[ofStation]));
        return it == FByStation.end() ? -1 : Take(it->second);
    }

    // The place of the station's name in its region: the name itself, or set apart by its
    // station number; -1 when there is none.
    int64_t ByName(const TStation& s) {
        TEntry region;
        std::string why;
        if (!FFiling.Region(s.Place, region, why))
            return -1;
        // Builds the name lookup at the first call from what Expect has gathered. A station
        // expected after that would not be found.
        BuildNames();
        const std::string name = StationName(s);
        const bool numbered = !StationKey(s.Origin[ofStation]).empty();
        // The plain name is tried first, then the name with the number added, which is how
        // UpdatePlaces stores a station whose plain name was occupied. For a station without a
        // number both candidates are the same, and the second pass finds nothing new.
        for (const std::string& candidate :
             {name, numbered ? NameWithStation(name, StationKey(s.Origin[ofStation])) : name}) {
            auto range = FByName.equal_range(NameKey(region.Number, candidate));
            // A numbered station skips places whose origin names a station, since their identity
            // is known and it was not matched by number. A station without a number may take them.
            for (auto it = range.first; it != range.second; ++it)
                if (!FTaken[it->second] && (!numbered || !FKnownStation[it->second]))
                    return Take(it->second);
        }
        return -1;
    }

    // The nearest place within 3 km whose name fits the station's, either way round.
    int64_t ByDistance(const TStation& s) {
        float latitude, longitude;
        // Without readable coordinates there is nothing to measure from, so the station counts as
        // not found.
        if (TryStrToFloat(s.Place.Values[wvLatitude], latitude) != TFloatResult::Ok ||
            TryStrToFloat(s.Place.Values[wvLongitude], longitude) != TFloatResult::Ok)
            return -1;
        BuildSpace();
        const bool numbered = !StationKey(s.Origin[ofStation]).empty();
        const std::string name = StationName(s);
        const TNameQuery stationQuery(name);
        const std::string stationFolded = FoldName(name);
        FSpace->Nearest(latitude, longitude, 8, kNearKm, FFound);
        for (const TNeighbour& n : FFound) {
            if (FTaken[n.Index] || (numbered && FKnownStation[n.Index]))
                continue;
            const std::string& placeName = FMaster.Places()[n.Index].Record.PlaceName;
            // Both directions are tried because either name may be the fuller one. The query side
            // is built from the plain name, and the side it is matched against has to be folded
            // first.
            if (stationQuery.Match(FoldName(placeName)) ||
                TNameQuery(placeName).Match(stationFolded))
                return Take(n.Index);
        }
        return -1;
    }

    bool Taken(size_t place) const { return FTaken[place]; }

    // Tells the names a station may be found by before the first ByName.
    void Expect(const TStation& s) {
        // Expect and ByName look up the region and build the keys in the same way. A change to one
        // must be made to the other, or BuildNames leaves out places that ByName asks for.
        TEntry region;
        std::string why;
        if (!FFiling.Region(s.Place, region, why))
            return;
        FWantedRegions.insert(region.Number);
        const std::string name = StationName(s);
        FWantedNames.push_back(NameKey(region.Number, name));
        if (const std::string number = StationKey(s.Origin[ofStation]); !number.empty())
            FWantedNames.push_back(NameKey(region.Number, NameWithStation(name, number)));
    }

private:
    // All three searches claim through here, which keeps a place from going to two stations. A
    // claim is never given back.
    int64_t Take(size_t place) {
        if (FTaken[place])
            return -1;
        FTaken[place] = true;
        return static_cast<int64_t>(place);
    }

    // The comma keeps region and name apart: region 1 with the name "2nd" and region 12 with the
    // name "nd" would otherwise give the same key.
    static std::string NameKey(int32_t region, const std::string& name) {
        return std::to_string(region) + "," + FoldName(name);
    }

    // The places whose names, in their regions, one of `stations` may have.
    void BuildNames() {
        if (FNamesBuilt)
            return;
        FNamesBuilt = true;
        std::unordered_map<std::string, size_t> wanted;
        for (const std::string& key : FWantedNames)
            wanted.emplace(key, 0);
        std::string key;
        for (size_t p = 0; p < FMaster.Places().size(); ++p) {
            const TLocationRecord& r = FMaster.Places()[p].Record;
            // The region check comes before the key is built, which spares folding the names of
            // places in regions no station asks for.
            if (!FWantedRegions.count(r.RegionNumber))
                continue;
            key = NameKey(r.RegionNumber, r.PlaceName);
            if (wanted.count(key))
                FByName.emplace(key, p);
        }
    }

    void BuildSpace() {
        if (FSpace)
            return;
        std::vector<std::pair<double, double>> points;
        points.reserve(FMaster.Places().size());
        // One point per place, in table order, so that a neighbour's Index is also the index of
        // its place. Leaving a place out here would shift every match after it.
        for (const TPlaceEntry& e : FMaster.Places())
            points.emplace_back(e.Record.Latitude, e.Record.Longitude);
        FSpace = std::make_unique<TSpatialIndex>(points);
    }

    const TPlaceTable& FMaster;
    TRegionFiling FFiling;
    std::vector<bool> FTaken;
    // Set in the constructor and not changed afterwards.
    std::vector<bool> FKnownStation; // the place's origin names its station
    std::unordered_multimap<std::string, size_t> FByStation;
    bool FNamesBuilt = false;
    // Filled by Expect and read once, by BuildNames.
    std::vector<std::string> FWantedNames;
    std::unordered_set<int32_t> FWantedRegions;
    std::unordered_multimap<std::string, size_t> FByName;
    // Null until the first ByDistance with readable coordinates, so a run that finds its stations
    // by number or name does not build it.
    std::unique_ptr<TSpatialIndex> FSpace;
    std::vector<TNeighbour> FFound;
};

} // namespace

// Reports through the result, and writes only with settings.Apply; Written is set once the commit
// has succeeded. Sources that cannot be read raise EUpdateError before the program folder is
// opened for rewriting.
TUpdateResult UpdatePlaces(const TUpdateSettings& settings) {
    TUpdateResult result;
    const TPercentiles defaults;
    // Percentiles the user did not ask for fall back to the defaults here. Whether they were asked
    // for is checked again per place below, through the settings, because `read` no longer shows
    // it.
    const TPercentiles read{settings.Heating.empty() ? defaults.Heating : settings.Heating,
                            settings.Cooling.empty() ? defaults.Cooling : settings.Cooling};
    std::vector<TStation> stations = JoinByStation(ReadStations(settings, read, result.Notes));

    const TPath sourcePath = settings.ProgramFolder + "Norvanta.csv";
    const std::string originName = FileNameOf(OriginFileName(sourcePath));
    // Stays empty without Apply. The code past the early return further down uses it unchecked, so
    // that return must keep covering this case.
    std::optional<TFolderRewrite> set;
    if (settings.Apply)
        set.emplace(settings.ProgramFolder, settings.Waiting);
    auto readFile = [&](const std::string& name) {
        // With Apply the files are read through the rewrite set, which is what its Commit later
        // answers for when it reports a file changed in the meantime.
        return set ? set->Read(name) : ReadWithoutLock(settings.ProgramFolder + name);
    };
    const TPlaceTable master = TPlaceTable::FromSource(readFile("Norvanta.csv"), sourcePath);
    const std::string indexBytes = readFile("Regions.idx");
    TOriginTable origins = TOriginTable::Parse(readFile(originName), originName, &result.Notes);
    const std::string& originBytes = origins.Text();
    const std::unique_ptr<TMemIniFile> index =
        TMemIniFile::FromBytes(settings.ProgramFolder + "Regions.idx", indexBytes);

    // Each station's place: by station number first, for all of them, then by name, then by
    // distance, so that a place a station names by number is not taken by another's name.
    TMatcher matcher(master, origins, *index, stations);
    std::vector<int64_t> placeOf(stations.size(), -1);
    for (size_t s = 0; s < stations.size(); ++s)
        placeOf[s] = matcher.ByStation(stations[s]);
    // A loop of its own, because the first ByName fixes the names that can be found. All stations
    // still without a place must be announced before it runs.
    for (size_t s = 0; s < stations.size(); ++s)
        if (placeOf[s] < 0)
            matcher.Expect(stations[s]);
    for (size_t s = 0; s < stations.size(); ++s)
        if (placeOf[s] < 0)
            placeOf[s] = matcher.ByName(stations[s]);
    for (size_t s = 0; s < stations.size(); ++s)
        if (placeOf[s] < 0)
            placeOf[s] = matcher.ByDistance(stations[s]);

    // The new values of the places found.
    const std::string today = OriginDateToday();
    std::vector<std::string> replaced(master.Places().size());
    // The reverse of placeOf, with SIZE_MAX for a place no station claimed. One slot per place is
    // enough, since the matcher gives a place to one station at most.
    std::vector<size_t> stationOf(master.Places().size(), SIZE_MAX);
    int64_t keptForPercentiles = 0;
    std::string keptPercentiles;
    for (size_t s = 0; s < stations.size(); ++s)
        if (placeOf[s] >= 0)
            stationOf[static_cast<size_t>(placeOf[s])] = s;
    for (size_t p = 0; p < master.Places().size(); ++p) {
        if (stationOf[p] == SIZE_MAX) {
            ++result.NotInSources;
            continue;
        }
        const TStation& station = stations[stationOf[p]];
        const TLocationRecord& r = master.Places()[p].Record;
        // Points into origins, so it is fetched anew for each place and is not used after the Set
        // at the end of the round.
        const TPlaceOrigin* before = origins.Find(r.RegionNumber, r.SubRegionNumber, r.PlaceName);
        // The place's own percentiles, unless others are asked for.
        TPercentiles at = read;
        if (before && settings.Heating.empty() &&
            IsHeatingPercentile((*before)[ofHeatingPercentile]))
            at.Heating = (*before)[ofHeatingPercentile];
        if (before && settings.Cooling.empty() &&
            IsCoolingPercentile((*before)[ofCoolingPercentile]))
            at.Cooling = (*before)[ofCoolingPercentile];
        std::array<std::string, wvCount> values = station.Place.Values;
        // The station's main values are those for `read`. A place at other percentiles takes its
        // three values from the station's origin fields instead; a field that is empty there
        // leaves the place's value as it is.
        if (!(at == read)) {
            const auto fields = PercentileFields(at);
            values[wvHeatingTemperature] = station.Origin[fields[0]];
            values[wvCoolingDryBulb] = station.Origin[fields[1]];
            values[wvCoolingWetBulb] = station.Origin[fields[2]];
            // A missing wet bulb alone is not counted. Other values, such as wind speed, are still
            // updated for these places.
            if (values[wvHeatingTemperature].empty() || values[wvCoolingDryBulb].empty()) {
                ++keptForPercentiles;
                keptPercentiles = at.Heating + " % heating, " + at.Cooling + " % cooling";
            }
        }
        std::string changes;
        std::array<std::string, 14> fields;
        // Taken as text from the table, so the fields that do not change go into the new line
        // exactly as they stood.
        for (int f = 0; f < 14; ++f)
            fields[f] = master.FieldText(p, f);
        for (TWeatherValue v : kDesignValues) {
            // Region, sub-region and name are fields 0 to 2, and the values follow in their enum
            // order: value 0 is field 3, value 4 is field 7.
            const int f = 3 + v;
            if (values[v].empty())
                continue;
            if (SameNumber(values[v], fields[f]))
                continue;
            changes += std::string(changes.empty() ? " " : ", ") + DiffFieldName(f) + " " +
                       AnsiToUtf8(fields[f]) + " \xE2\x86\x92 " + AnsiToUtf8(values[v]);
            fields[f] = values[v];
        }
        // A place whose numbers all agree keeps its origin too, with the old date and source;
        // nothing about it is written anew.
        if (changes.empty()) {
            ++result.Unchanged;
            continue;
        }
        ++result.Updated;
        result.Changes += "~ " + std::to_string(r.RegionNumber) + "," +
                          std::to_string(r.SubRegionNumber) + "," + AnsiToUtf8(r.PlaceName) + ":" +
                          changes + "\n";
        std::string line;
        for (int f = 0; f < 14; ++f)
            line += (f ? "," : "") + fields[f];
        // The new origin: this station's, with what the place kept from before.
        TPlaceOrigin origin = before ? *before : TPlaceOrigin{};
        // The fields up to ofPeriod are taken over even when empty, or the old source's details
        // would stand beside the new source's name. Later fields are overwritten only by what the
        // station carries.
        for (int f = 0; f < ofCount; ++f)
            if (!station.Origin.Fields[f].empty() || f <= ofPeriod)
                origin.Fields[f] = station.Origin.Fields[f];
        origin.Region = r.RegionNumber;
        origin.SubRegion = r.SubRegionNumber;
        origin.Name = r.PlaceName;
        origin[ofHeatingPercentile] = at.Heating;
        origin[ofCoolingPercentile] = at.Cooling;
        std::array<std::string, wvCount> sources = station.ValueSource;
        // A value that neither the station nor its joined sources gave still comes from the
        // place's former origin, so that is named for it. This replaces any note from the join,
        // which may concern a value at other percentiles.
        for (TWeatherValue v : kDesignValues)
            if (values[v].empty())
                sources[v] = before ? SourceText(*before) : "no known origin";
        // Restricted to design values: the place keeps its own location and elevation, so a source
        // noted for those in the join does not apply to it.
        origin[ofOtherValues] = OtherValuesText(sources, IsDesignValue);
        origin[ofDate] = today;
        origin.Line = line;
        origins.Set(std::move(origin));
        replaced[p] = std::move(line);
    }
    if (keptForPercentiles > 0)
        result.Notes.push_back(
            std::to_string(keptForPercentiles) +
            (keptForPercentiles == 1 ? " place keeps its" : " places keep their") +
            " heating and cooling: the sources do not carry the percentiles of their origin (" +
            keptPercentiles + "); --heating and --cooling take the sources' own");

    // Stations found nowhere: added when they carry every value of a place.
    TRegionFiling filing("", "", settings.AddRegions, *index);
    // Starts with the places of the table and also takes in each new station, so that clashes
    // among the stations being added are caught as well.
    TPlaceSet names;
    std::string key;
    for (const TPlaceEntry& e : master.Places()) {
        PlaceKey(e.Record.RegionNumber, e.Record.SubRegionNumber, e.Record.PlaceName, key);
        names.FirstLine(key, e.Line);
    }
    TStrings appended;
    for (size_t s = 0; s < stations.size(); ++s) {
        if (placeOf[s] >= 0)
            continue;
        const TStation& station = stations[s];
        const std::string what =
            station.Path + ": station " + Quoted(station.Place.City) +
            (station.Origin[ofStation].empty() ? std::string()
                                               : " (WMO " + station.Origin[ofStation] + ")");
        std::string lacking;
        // An update can do with gaps, but a new line has no earlier value to fall back on, so one
        // empty value is enough to refuse the station.
        for (int v = 0; v < wvCount; ++v)
            if (station.Place.Values[v].empty())
                lacking += std::string(lacking.empty() ? "" : ", ") + WeatherValueNames[v];
        if (!lacking.empty()) {
            result.Lacking.push_back(what + ": lacks " + lacking +
                                     "; give a weather file or table that carries them");
            continue;
        }
        TEntry region, subRegion;
        std::string why;
        std::string name = StationName(station);
        // The order matters: Region fills `region`, which SubRegion then needs. When the name has
        // no letter neither runs, `why` stays empty, and the note says "no name".
        if (!HasLetter(name) || !filing.Region(station.Place, region, why) ||
            !filing.SubRegion(station.Place, region, subRegion, why)) {
            result.Notes.push_back(what + ": " + (why.empty() ? "no name" : why) + "; not added");
            continue;
        }
        // A negative number per station, apart from the others: station 0 gets -1, station 3 gets
        // -4. FirstLine returning this very number means the key was free and is now this
        // station's; another number means someone else holds it.
        const int64_t mark = -1 - static_cast<int64_t>(s);
        PlaceKey(region.Number, subRegion.Number, name, key);
        if (names.FirstLine(key, mark) != mark && !StationKey(station.Origin[ofStation]).empty()) {
            const std::string apart = NameWithStation(name, StationKey(station.Origin[ofStation]));
            result.Notes.push_back(what + ": another place is named " + Quoted(AnsiToUtf8(name)) +
                                   " in region " + AnsiToUtf8(region.Name) + ", sub-region " +
                                   AnsiToUtf8(subRegion.Name) + "; added as " +
                                   Quoted(AnsiToUtf8(apart)));
            name = apart;
            PlaceKey(region.Number, subRegion.Number, name, key);
        }
        // For a name that was free above, this asks again with the same mark and passes. It turns
        // away a station whose name is occupied when it has no number to set it apart, or when the
        // name with the number is occupied too.
        if (names.FirstLine(key, mark) != mark) {
            result.Notes.push_back(what + ": " + Quoted(AnsiToUtf8(name)) +
                                   " already stands in region " + AnsiToUtf8(region.Name) +
                                   ", sub-region " + AnsiToUtf8(subRegion.Name) +
                                   "; not added again");
            continue;
        }
        std::string line =
            std::to_string(region.Number) + "," + std::to_string(subRegion.Number) + "," + name;
        for (const std::string& value : station.Place.Values)
            line += "," + value;
        TPlaceOrigin origin = station.Origin;
        // All values are admitted here, unlike in an update, because the whole line of a new place
        // comes from the station.
        origin[ofOtherValues] = OtherValuesText(station.ValueSource, [](int) { return true; });
        origin.Region = region.Number;
        origin.SubRegion = subRegion.Number;
        origin.Name = name;
        origin[ofDate] = today;
        origin.Line = line;
        origins.Set(std::move(origin));
        result.Changes += "+ " + line + "\n";
        appended.push_back(std::move(line));
        ++result.Added;
    }
    const std::vector<TIndexEntry>& added = filing.Added();
    // Entries named AllRegionsSection are written to the index with the rest, but are left out of
    // the number shown to the user.
    result.AddedRegions =
        static_cast<size_t>(std::count_if(added.begin(), added.end(), [](const TIndexEntry& e) {
            return e.Name != AllRegionsSection;
        }));

    // New index entries alone are reason enough to write, even if no place was updated or added.
    if (!settings.Apply || (result.Updated == 0 && result.Added == 0 && added.empty()))
        return result;
    // The origin file is written whole: none of its lines may be lost.
    CheckNothingLost(origins);
    // Built before the staging because the origin file is formatted against this new text, not
    // against the one that was read.
    const std::string newSource = NewSource(master, replaced, appended);
    if (!added.empty())
        set->Stage("Regions.idx", IndexWithEntries(indexBytes, added));
    set->Stage("Norvanta.csv", newSource);
    set->StagePieces(originName, [&](const std::function<void(std::string_view)>& add) {
        origins.Format(newSource, add);
    });
    // Keeps the texts as they were read, under the suffixed names. The last argument is true for
    // the files staged above, which for Regions.idx depends on whether entries were added.
    set->Keep("Norvanta.csv", std::string("Norvanta.csv") + kKept, master.Text(), true);
    if (set->Existed("Regions.idx"))
        set->Keep("Regions.idx", std::string("Regions.idx") + kKept, indexBytes, !added.empty());
    if (set->Existed(originName))
        set->Keep(originName, originName + kKept, originBytes, true);
    TestStop("update-staged");
    // The last point at which the caller can stop: returning false leaves by exception with
    // everything staged and nothing committed.
    if (settings.BeforeCommit && !settings.BeforeCommit())
        throw EUpdateStopped();
    try {
        set->Commit();
    } catch (const EFileChanged& e) {
        throw EUpdateError(e.File() + " was changed while the update ran; nothing was written: "
                                      "update again");
    }
    result.Written = true;
    return result;
}

// The four counts always appear, and the clauses on refused stations and new regions only when
// they are not zero. One update, two additions, three unchanged and four missing give "1 place
// updated, 2 added, 3 unchanged, 4 not in the sources".
std::string UpdateSummary(const TUpdateResult& result) {
    std::string text = std::to_string(result.Updated) +
                       (result.Updated == 1 ? " place updated, " : " places updated, ") +
                       std::to_string(result.Added) + " added, " +
                       std::to_string(result.Unchanged) + " unchanged, " +
                       std::to_string(result.NotInSources) + " not in the sources";
    if (!result.Lacking.empty())
        text += "; " + std::to_string(result.Lacking.size()) +
                (result.Lacking.size() == 1 ? " station" : " stations") +
                " not added: they lack values";
    if (result.AddedRegions > 0)
        text += "; " + std::to_string(result.AddedRegions) +
                (result.AddedRegions == 1 ? " region or sub-region" : " regions and sub-regions") +
                " added";
    return text;
}

} // namespace norvanta
