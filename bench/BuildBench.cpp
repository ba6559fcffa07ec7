// Times the whole database build (conversion, region files and the copies into the shared data
// folder) on generated data. Usage: build-bench PLACES [RUNS]. Prints the median and best wall
// time and the process's peak memory. Run each size in its own process so the peak is its own.
#include "SourceGenerator.h"

#include "app/DatabaseBuild.h"
#include "data/RegionIndex.h"
#include "suite/QvIniFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace norvanta;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: build-bench PLACES [RUNS]\n");
        return 2;
    }
    const long long places = std::atoll(argv[1]);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    char pattern[] = "/tmp/norvanta-bench-XXXXXX";
    fs::path root = ::mkdtemp(pattern);
    fs::path program = root / "Quorvane/Norvanta", shared = root / "Quorvane/Common Files";
    fs::create_directories(program);
    fs::create_directories(shared);
    std::ofstream(program / "Norvanta.csv", std::ios::binary)
        << bench::GenerateSource(places, 250, 8);
    std::ofstream(program / "Regions.idx", std::ios::binary) << bench::GenerateRegionIndex(250, 8);

    TBuildSettings settings;
    settings.ProgramFolder = program.string() + "/";
    settings.SharedDataFolder = shared.string() + "/";
    std::vector<double> seconds;
    std::string status;
    for (int i = 0; i < runs; ++i) {
        // Each run starts once the previous one's writes have reached the disk, so that it pays
        // for its own work only.
        ::sync();
        auto start = std::chrono::steady_clock::now();
        // The section list is taken when the program starts; it is part of no build.
        TIniFile index(settings.ProgramFolder + "Regions.idx");
        if (i == 0)
            settings.RegionSections = ReadRegionSections(index);
        status = BuildDatabase(settings, index);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%lld places: median %.3f s, best %.3f s over %d runs, peak memory %.0f MB (%s)\n",
                places, seconds[seconds.size() / 2], seconds.front(), runs,
                usage.ru_maxrss / 1024.0, status.c_str());
    fs::remove_all(root);
    return 0;
}
