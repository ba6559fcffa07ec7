// Times importing a yearly design-conditions table into an empty program folder with
// --add-regions (every region and sub-region made, Regions.idx and Norvanta.csv written), against
// the floor of reading the table once. The table is read at run time from the path given; it is
// never part of the project.
// Usage: table-import-bench TABLE.csv [RUNS]; prints best and median wall times.
#include "BenchTiming.h"
#include "actions/WeatherImport.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace norvanta;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: table-import-bench TABLE.csv [RUNS]\n");
        return 2;
    }
    const std::string table = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    char pattern[] = "/tmp/table-import-bench-XXXXXX";
    const fs::path root = ::mkdtemp(pattern);
    std::vector<double> times, floors;
    size_t added = 0, regions = 0;
    for (int run = 0; run < runs; ++run) {
        const fs::path program = root / ("run" + std::to_string(run));
        fs::create_directories(program);
        auto start = std::chrono::steady_clock::now();
        std::string bytes;
        if (ReadWholeFile(table, bytes) != 0) {
            std::fprintf(stderr, "cannot read %s\n", table.c_str());
            return 1;
        }
        floors.push_back(Seconds(start));
        TImportSettings settings{program.string() + "/", "", "", false};
        settings.AddRegions = true;
        start = std::chrono::steady_clock::now();
        const TImportResult result = ImportWeatherFiles(settings, {table});
        times.push_back(Seconds(start));
        added = result.Lines.size();
        regions = result.AddedRegions;
    }
    fs::remove_all(root);
    std::sort(times.begin(), times.end());
    std::sort(floors.begin(), floors.end());
    std::printf("import of %s into an empty program folder with --add-regions: %zu places, %zu "
                "regions and sub-regions; best %.3f s, median %.3f s over %d runs (reading the "
                "table alone: median %.4f s)\n",
                table.c_str(), added, regions, times.front(), times[times.size() / 2], runs,
                floors[floors.size() / 2]);
    return 0;
}
