// Times finding places among a million: reading +All.wdb into the find line's catalogue (both
// indexes), the answer to each keystroke of typed names and points, and norvanta-db find and
// nearest against dump of the same database to /dev/null. Works in a temporary folder.
#include "BenchTiming.h"
#include "data/LocationFile.h"
#include "data/PointText.h"
#include "suite/PlaceCatalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

using namespace norvanta;

extern char** environ;

namespace {

constexpr int kPlaces = 1000000;
constexpr int kRegions = 50;
constexpr int kSubRegions = 20;
constexpr int kRuns = 5;

// Processor time of this thread, so that other work on a shared machine counts less.
double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Names of one to three words of two to four syllables, some with Windows-1252 accents: words
// repeat across places as in a real list, with many near misses.
std::string PlaceName(std::mt19937& random) {
    static const char* syllables[] = {"ka",  "lo",  "m\xE9", "ri",    "ta",  "no", "s\xF8", "vi",
                                      "ber", "gen", "os",    "\xE5l", "dal", "by", "sund",  "vik"};
    std::string name;
    const int words = 1 + static_cast<int>(random() % 3);
    for (int w = 0; w < words; ++w) {
        if (w > 0)
            name += ' ';
        const int count = 2 + static_cast<int>(random() % 3);
        for (int s = 0; s < count; ++s)
            name += syllables[random() % 16];
    }
    name[0] = static_cast<char>(name[0] >= 'a' && name[0] <= 'z' ? name[0] - 32 : name[0]);
    return name.substr(0, 30);
}

struct TRunTime {
    double WallMs;
    double CpuMs;
};

// Runs a program with stdout to `out`; its wall-clock and processor time, in ms.
TRunTime Run(const std::vector<std::string>& args, const std::string& out = "/dev/null") {
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &end);
    posix_spawn_file_actions_destroy(&actions);
    getrusage(RUSAGE_CHILDREN, &after);
    const auto ms = [](const rusage& u) {
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
               (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    };
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::fprintf(stderr, "%s %s failed\n", args[0].c_str(), args[1].c_str());
        std::exit(1);
    }
    return {(end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6,
            ms(after) - ms(before)};
}

// The third field of every line of a dump: the names grep is given.
std::string NamesOfDump(const std::string& dump) {
    std::ifstream in(dump, std::ios::binary);
    std::string line, names;
    while (std::getline(in, line)) {
        const auto first = line.find(',');
        const auto second = line.find(',', first + 1);
        const auto third = line.find(',', second + 1);
        names.append(line, second + 1, third - second - 1);
        names += '\n';
    }
    return names;
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/norvanta-find-bench-XXXXXX";
    const fs::path root = ::mkdtemp(pattern);
    const std::string database = (root / "+All.wdb").string();
    const std::string index = (root / "Regions.idx").string();
    {
        std::ofstream out(index, std::ios::binary);
        out << "[+All]\r\n";
        for (int r = 1; r <= kRegions; ++r)
            out << "Region " << r << "=" << r << "\r\n";
        for (int r = 1; r <= kRegions; ++r) {
            out << "[Region " << r << "]\r\n+All=0\r\n";
            for (int s = 1; s <= kSubRegions; ++s)
                out << "Zone " << s << "=" << s << "\r\n";
        }
        std::mt19937 random(1);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        TLocationFile file = TLocationFile::Create(database);
        TLocationRecord record;
        for (int i = 0; i < kPlaces; ++i) {
            record.PlaceName = PlaceName(random);
            record.RegionNumber = 1 + static_cast<int32_t>(random() % kRegions);
            record.SubRegionNumber = 1 + static_cast<int32_t>(random() % kSubRegions);
            record.Latitude = static_cast<float>(std::asin(unit(random)) * 57.29577951308232);
            record.Longitude = static_cast<float>(unit(random) * 180);
            record.Altitude = static_cast<float>(random() % 3000);
            file.Append(record);
        }
        file.Close();
    }

    std::vector<double> reads;
    TPlaceCatalogue catalogue;
    for (int run = 0; run < 3; ++run) {
        const double start = CpuMs();
        catalogue = TPlaceCatalogue::Read(database, index);
        reads.push_back(CpuMs() - start);
    }
    std::printf("catalogue of %d places (processor time; read, name and spatial index): %.0f ms "
                "(median of 3, off the window's thread)\n",
                kPlaces, Median(reads));

    // Every keystroke of what users type, each answered as the find line does (100 rows).
    const char* typed[] = {"Bergen",
                           "Kalo vik",
                           "sundby",
                           "Dalbysund",
                           "Dalbysunf",
                           "vik berg",
                           "Osl\xE5",
                           "ma",
                           "Tamen\xF8 Kaber",
                           "Rivikby Dal",
                           ("S\xF8"
                            "ber"),
                           "xyz"};
    std::vector<double> keystrokes;
    double worst = 0;
    std::string worstText;
    for (const char* text : typed) {
        const std::string full = text;
        for (std::size_t length = 1; length <= full.size(); ++length) {
            const std::string prefix = full.substr(0, length);
            const double start = CpuMs();
            const auto hits = catalogue.FindByName(TNameQuery(prefix), 100);
            std::size_t chars = 0;
            for (const auto& hit : hits) {
                const auto& place = catalogue.Places()[hit.Index];
                chars += (place.Name + " \u2014 " + catalogue.SubRegionName(place) + ", " +
                          catalogue.RegionName(place))
                             .size();
            }
            const double ms = CpuMs() - start;
            keystrokes.push_back(ms);
            if (ms > worst) {
                worst = ms;
                worstText = prefix;
            }
            if (chars == 0 && hits.size() != 0)
                return 1;
        }
    }
    std::printf("name keystrokes (processor time): %zu, median %.2f ms, worst %.2f ms ('%s')\n",
                keystrokes.size(), Median(keystrokes), worst, worstText.c_str());

    std::vector<double> points;
    std::mt19937 random(2);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int q = 0; q < 1000; ++q) {
        char text[64];
        std::snprintf(text, sizeof text, "%.4f, %.4f", std::asin(unit(random)) * 57.29577951308232,
                      unit(random) * 180);
        const double start = CpuMs();
        double latitude = 0, longitude = 0;
        std::string error;
        ParsePoint(text, latitude, longitude, error);
        const auto nearest = catalogue.FindNearest(latitude, longitude, 10);
        points.push_back(CpuMs() - start);
        if (nearest.size() != 10)
            return 1;
    }
    std::printf(
        "point keystrokes (processor time; parse, nearest 10): median %.3f ms, worst %.3f ms\n",
        Median(points), *std::max_element(points.begin(), points.end()));

    // The command line: each run reads the whole database, as dump does. The peer is grep over
    // the names dump prints, one process either way, one after the other in each round.
    const std::string db = NORVANTA_DB;
    const std::string dumpFile = (root / "dump.txt").string();
    const std::string namesFile = (root / "names.txt").string();
    const std::string grepFile = (root / "grep.txt").string();
    Run({db, "dump", database}, dumpFile);
    std::ofstream(namesFile, std::ios::binary) << NamesOfDump(dumpFile);
    struct TQuery {
        const char* Label;
        std::vector<std::string> Words;
    };
    const TQuery queries[] = {
        {"one word", {"dalby"}}, {"two words", {"dalby", "sund"}}, {"a typo", {"dalbysunf"}}};
    std::vector<double> dumps, nearests, greps;
    std::vector<std::vector<TRunTime>> finds(std::size(queries));
    for (int run = 0; run < kRuns; ++run) {
        dumps.push_back(Run({db, "dump", database}).CpuMs);
        // To a file: grep stops at its first match when its output is /dev/null, and -a, for the
        // names are Windows-1252, which it would otherwise take for binary and stop at once.
        greps.push_back(Run({"grep", "-a", "-i", "-F", "dalby", namesFile}, grepFile).WallMs);
        for (std::size_t q = 0; q < std::size(queries); ++q) {
            std::vector<std::string> args = {db, "find", "--database", database, "--count", "10"};
            args.insert(args.end(), queries[q].Words.begin(), queries[q].Words.end());
            finds[q].push_back(Run(args));
        }
        nearests.push_back(
            Run({db, "nearest", "--database", database, "--count", "10", "-33.87", "151.21"})
                .CpuMs);
    }
    std::printf("norvanta-db over %d places (processor time, medians of %d): dump %.0f ms, "
                "nearest %.0f ms (%.2fx dump)\n",
                kPlaces, kRuns, Median(dumps), Median(nearests), Median(nearests) / Median(dumps));
    const double grep = Median(greps);
    std::printf(
        "grep -a -i -F dalby over the %d names of dump (wall clock, median of %d): %.1f ms\n",
        kPlaces, kRuns, grep);
    for (std::size_t q = 0; q < std::size(queries); ++q) {
        std::vector<double> wall, cpu;
        for (const TRunTime& t : finds[q]) {
            wall.push_back(t.WallMs);
            cpu.push_back(t.CpuMs);
        }
        std::printf("norvanta-db find, %s (wall clock, median of %d): %.1f ms, %.2fx grep "
                    "(processor time %.1f ms)\n",
                    queries[q].Label, kRuns, Median(wall), Median(wall) / grep, Median(cpu));
    }
    if (std::getenv("NORVANTA_BENCH_KEEP")) {
        std::printf("kept %s\n", root.c_str());
        return 0;
    }
    fs::remove_all(root);
    return 0;
}
