// Times `norvanta-db update` and what the origin file costs the writers that keep it.
//
// update: a table in the 2021 layout of 9,237 stations (as the 2021 table holds) onto a generated
// database of PLACES places whose origin file names a station for each, as an import writes it:
// 7,000 of the stations are found by number, the others go through the search by name and by
// distance and are listed as lacking values, as a third of the real table's are. Timed as a dry
// run and with --apply (the new set written to disk, the previous files kept).
//
// origin file: merge of 100 revision files and import of a 100-station table onto the same
// database, once with the origin file beside the source and once without one; the difference is
// what keeping the origins costs them. Before each run the folder's files are flushed to the disk
// and the origin file is dropped from the file cache, as a folder written long before holds them.
//
// Usage: update-bench [PLACES] [RUNS]; prints best and median wall times.
#include "BenchTiming.h"
#include "SourceGenerator.h"

#include "DesignTables.h"
#include "actions/PlaceUpdate.h"
#include "actions/RevisionMerge.h"
#include "actions/WeatherImport.h"
#include "data/OriginFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace norvanta;
namespace fs = std::filesystem;

namespace {

constexpr int kRegions = 250, kSubRegions = 8;
constexpr int kStations = 9237, kFound = 7000;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = text.find("\r\n", pos);
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

std::string Field(const std::string& line, int n) {
    size_t pos = 0;
    for (int i = 0; i < n; ++i)
        pos = line.find(',', pos) + 1;
    return line.substr(pos, line.find(',', pos) - pos);
}

// The origin file an import of a 2013 table writes for every place.
std::string Origins(const std::vector<std::string>& lines, const std::string& source) {
    TOriginTable table;
    for (size_t i = 0; i < lines.size(); ++i) {
        TPlaceOrigin o;
        o.Region = std::stoi(Field(lines[i], 0));
        o.SubRegion = std::stoi(Field(lines[i], 1));
        o.Name = Field(lines[i], 2);
        o[ofSource] = "table";
        o[ofFile] = "ASHRAE_2013_Yearly_DesignConditions.csv";
        o[ofEdition] = "2013";
        o[ofTitle] = "Climate Design Data 2013 ASHRAE Handbook";
        o[ofStation] = std::to_string(100000 + i);
        o[ofPeriod] = "86-10";
        o[ofHeatingPercentile] = "99.6";
        o[ofCoolingPercentile] = "0.4";
        o[ofColdestMonth] = "1";
        o[ofHottestMonth] = "7";
        o[ofHeatingWind] = "3.1";
        o[ofHeatingWindDirection] = "340";
        o[ofCoolingWind] = "4.8";
        o[ofCoolingWindDirection] = "90";
        o[ofHeating996] = Field(lines[i], 9);
        o[ofHeating990] = "-14.9";
        o[ofCooling004] = Field(lines[i], 7);
        o[ofCoolingWetBulb004] = Field(lines[i], 8);
        o[ofCooling010] = "8.6";
        o[ofCoolingWetBulb010] = "7.5";
        o[ofCooling020] = "8";
        o[ofCoolingWetBulb020] = "7.2";
        o[ofDate] = "2027-01-04";
        o.Line = lines[i];
        table.Set(std::move(o));
    }
    return table.Format(source);
}

// `uncached`: the file's bytes are also dropped from the memory that caches files, as for a file
// that nothing has read since it was written long ago.
void WriteFlushed(const fs::path& path, const std::string& bytes, bool uncached = false) {
    std::ofstream(path, std::ios::binary) << bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    if (uncached)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

struct TTimes {
    std::vector<double> Wall;
    void Add(double s) { Wall.push_back(s); }
    double Best() {
        std::sort(Wall.begin(), Wall.end());
        return Wall.front();
    }
    double Median() {
        std::sort(Wall.begin(), Wall.end());
        return Wall[Wall.size() / 2];
    }
};

} // namespace

int main(int argc, char** argv) {
    const int64_t places = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    char pattern[] = "/tmp/update-bench-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const fs::path program = folder / "Norvanta";
    fs::create_directories(program);
    const std::string source = bench::GenerateSource(places, kRegions, kSubRegions);
    const std::string index = bench::GenerateRegionIndex(kRegions, kSubRegions);
    const std::vector<std::string> lines = Lines(source);
    const std::string origins = Origins(lines, source);
    std::printf("%lld places: source %.1f MB, origin file %.1f MB\n",
                static_cast<long long>(places), source.size() / 1e6, origins.size() / 1e6);

    // The 2021 table: stations found by number, spread over the database, and new ones.
    std::vector<test::TStationValues> stations;
    for (int s = 0; s < kStations; ++s) {
        const bool found = s < kFound;
        const size_t place = static_cast<size_t>(s) * 104729 % lines.size();
        const std::string& line = lines[place];
        const float lat = std::stof(Field(line, 3)), lon = std::stof(Field(line, 4));
        stations.push_back(
            {{"Country", "Region " + Field(line, 0)},
             {"Station", found ? Field(line, 2) : "NEW STATION " + std::to_string(s)},
             {"WMO", found ? "0" + std::to_string(100000 + place) : std::to_string(5000000 + s)},
             {"Latitude", std::to_string(std::abs(lat)) + (lat < 0 ? "S" : "N")},
             {"Longitude", std::to_string(std::abs(lon)) + (lon < 0 ? "W" : "E")},
             {"Heating DB 99.6%", "-20.5"},
             {"Heating DB 99%", "-18.5"},
             {"Cooling DB 0.4%", "30.5"},
             {"Cooling MCWB 0.4%", "20.5"}});
    }
    const fs::path table = folder / "Climate_Data_2021.csv";
    std::ofstream(table, std::ios::binary) << test::Table2021(stations);

    // The folder as a user's disk holds it: its files written and flushed to the disk before the
    // run, so that no run pays for writing back what the bench itself wrote.
    auto reset = [&](bool withOrigins) {
        WriteFlushed(program / "Norvanta.csv", source);
        WriteFlushed(program / "Regions.idx", index);
        fs::remove(program / "Norvanta.origin");
        if (withOrigins)
            WriteFlushed(program / "Norvanta.origin", origins, true);
    };

    TUpdateSettings update;
    update.ProgramFolder = program.string() + "/";
    update.Sources = {table.string()};
    TTimes dry, apply;
    TUpdateResult result;
    for (int run = 0; run < runs; ++run) {
        reset(true);
        for (bool write : {false, true}) {
            update.Apply = write;
            const auto start = std::chrono::steady_clock::now();
            result = UpdatePlaces(update);
            (write ? apply : dry).Add(Seconds(start));
        }
    }
    std::printf("update of %d stations (2021 layout) onto %lld places: %lld updated, %lld "
                "unchanged, %lld not in the sources, %zu lacking values\n",
                kStations, static_cast<long long>(places), static_cast<long long>(result.Updated),
                static_cast<long long>(result.Unchanged),
                static_cast<long long>(result.NotInSources), result.Lacking.size());
    std::printf("  dry run: best %.3f s, median %.3f s; --apply: best %.3f s, median %.3f s "
                "(%d runs)\n",
                dry.Best(), dry.Median(), apply.Best(), apply.Median(), runs);

    // Merge and import with the origin file and without it.
    TMergeSettings merge;
    merge.ProgramFolder = program.string() + "/";
    for (int r = 0; r < 100; ++r) {
        const fs::path dir = folder / ("revision-" + std::to_string(r));
        fs::create_directories(dir);
        std::ofstream(dir / "MyRegions.idx", std::ios::binary) << index;
        std::string text;
        for (int k = 0; k < 20; ++k) {
            // A place of the database at its position, with design values in their ranges (the
            // generated ones need not be): ten changed places, ten new ones.
            const std::string& place =
                lines[(static_cast<size_t>(r) * 20 + k) * 487 % lines.size()];
            std::string line;
            for (int f = 0; f < 5; ++f)
                line += Field(place, f) + ",";
            line += "1,12,24.1,17.3,-8.1,6.2,27.9,-11.8,6." + std::to_string(r % 10);
            if (k >= 10)
                line.replace(line.find("Place "), 6, "Revision " + std::to_string(r) + " place ");
            text += line + "\r\n";
        }
        std::ofstream(dir / "MyLocations.csv", std::ios::binary) << text;
        merge.Revisions.push_back((dir / "MyLocations.csv").string());
    }
    std::vector<test::TStationValues> newStations;
    for (int s = 0; s < 100; ++s)
        newStations.push_back({{"Country", "Region 1"},
                               {"ProvState", "Zone 1.1"},
                               {"Station", "IMPORTED " + std::to_string(s)},
                               {"WMO#", std::to_string(800000 + s)},
                               {"Lat", "60.5"},
                               {"Long", "10.5"},
                               {"Elev", "12"},
                               {"TZ", "1"},
                               {"DB996", "-8.1"},
                               {"DB004", "24.1"},
                               {"WB_DB004", "17.3"},
                               {"WS_DB996", "6.2"},
                               {"DBR", "6.5"},
                               {"DBmax_mean", "27.9"},
                               {"DBmin_mean", "-11.8"}});
    const fs::path importTable = folder / "design-2013.csv";
    std::ofstream(importTable, std::ios::binary) << test::Table2013(newStations);
    TImportSettings import{program.string() + "/", "", "", false};

    TTimes merged[2], imported[2];
    for (int run = 0; run < runs; ++run)
        for (int with = 0; with < 2; ++with) {
            reset(with == 1);
            auto start = std::chrono::steady_clock::now();
            const TMergeResult mergeResult = MergeRevisions(merge);
            merged[with].Add(Seconds(start));
            if (!mergeResult.Written || mergeResult.Added != 1000) {
                std::fprintf(stderr, "merge wrote nothing or not the 1,000 places expected\n");
                return 1;
            }
            reset(with == 1);
            start = std::chrono::steady_clock::now();
            const TImportResult importResult = ImportWeatherFiles(import, {importTable.string()});
            imported[with].Add(Seconds(start));
            if (importResult.Lines.size() != 100) {
                std::fprintf(stderr, "import did not add the 100 stations\n");
                return 1;
            }
        }
    auto line = [](const char* what, TTimes(&t)[2]) {
        const double without = t[0].Median(), with = t[1].Median();
        std::printf("  %s: median %.3f s with the origin file, %.3f s without (best %.3f, %.3f): "
                    "%+.1f %%\n",
                    what, with, without, t[1].Best(), t[0].Best(), (with / without - 1) * 100);
    };
    std::printf("origin file of %lld places:\n", static_cast<long long>(places));
    line("merge of 100 revisions", merged);
    line("import of a 100-station table", imported);
    fs::remove_all(folder);
    return 0;
}
