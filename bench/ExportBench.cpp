// Times norvanta-db export --ddy --all of 1,000,000 places: to standard output (into /dev/null)
// and into a file with -o, with an origin for every place, as the command runs (one process a
// run, wall-clock time). Works in a temporary folder, which it removes, or in the folder named
// as its argument, which it keeps.
#include "BenchTiming.h"
#include "SourceGenerator.h"
#include "actions/PlaceLookup.h"
#include "data/LocationFile.h"
#include "data/OriginFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace norvanta;

extern char** environ;

namespace {

constexpr int64_t kPlaces = 1000000;
constexpr int kRuns = 5;

// Runs norvanta-db with its standard output to `out`; the wall-clock seconds it took.
double Run(const std::vector<std::string>& args, const char* out) {
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "norvanta-db export failed\n");
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/norvanta-export-bench-XXXXXX";
    const bool keep = argc > 1;
    const fs::path root = keep ? fs::path(argv[1]) : fs::path(::mkdtemp(pattern));
    fs::create_directories(root);
    const std::string folder = root.string() + "/";
    {
        const std::string source = bench::GenerateSource(kPlaces, 250, 8);
        std::ofstream(folder + "Norvanta.csv", std::ios::binary) << source;
        std::ofstream(folder + "Regions.idx", std::ios::binary)
            << bench::GenerateRegionIndex(250, 8);
        // Every place with an origin that gives its months, winds and other percentiles.
        std::string origins = OriginHeaderLine();
        TLocationFile database = TLocationFile::Create(folder + "+All.wdb");
        ReadPlaces(folder + "Norvanta.csv", [&](const TLocationRecord& record) {
            database.Append(record);
            TPlaceOrigin origin;
            origin.Region = record.RegionNumber;
            origin.SubRegion = record.SubRegionNumber;
            origin.Name = record.PlaceName;
            origin[ofSource] = "epw";
            origin[ofFile] = "station.epw";
            origin[ofEdition] = "2009";
            origin[ofStation] = "014880";
            origin[ofColdestMonth] = "1";
            origin[ofHottestMonth] = "7";
            origin[ofHeatingWindDirection] = "20";
            origin[ofCoolingWind] = "3.9";
            origin[ofCoolingWindDirection] = "250";
            origin[ofHeating990] = "-17.1";
            AppendOriginLine(origins, origin);
        });
        database.Close();
        std::ofstream(folder + "Norvanta.origin", std::ios::binary) << origins;
    }
    const std::string db = NORVANTA_DB;
    const std::vector<std::string> common = {db,           "export",           "--ddy",
                                             "--all",      "--program-folder", folder,
                                             "--database", folder + "+All.wdb"};
    std::vector<double> toNull, toFile;
    for (int run = 0; run < kRuns; ++run) {
        toNull.push_back(Run(common, "/dev/null"));
        std::vector<std::string> withFile = common;
        withFile.push_back("-o");
        withFile.push_back(folder + "places.ddy");
        toFile.push_back(Run(withFile, "/dev/null"));
    }
    const auto bytes = fs::file_size(folder + "places.ddy");
    std::printf("export --ddy --all of %lld places (%.0f MB of design days), median of %d runs:\n",
                static_cast<long long>(kPlaces), static_cast<double>(bytes) / 1e6, kRuns);
    std::printf("  to standard output (/dev/null): %.2f s (best %.2f s)\n", Median(toNull),
                *std::min_element(toNull.begin(), toNull.end()));
    std::printf(
        "  into a file with -o (flushed to disk, renamed into place): %.2f s (best %.2f s)\n",
        Median(toFile), *std::min_element(toFile.begin(), toFile.end()));
    if (!keep)
        fs::remove_all(root);
    return 0;
}
