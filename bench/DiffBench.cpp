// Times `norvanta-db diff`'s work on two generated sources of PLACES places each, the second with
// one place in a hundred changed (a third of those with other figures, a third removed, a third
// replaced by new places): both files read, compared, and the differences formatted as the
// companion prints them. The reading of both files alone is timed as the floor. Usage:
// diff-bench [PLACES] [RUNS]; prints best and median wall times and the counts.
#include "BenchTiming.h"
#include "SourceGenerator.h"

#include "actions/DatabaseDiff.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace norvanta;
namespace fs = std::filesystem;

namespace {

// The source with every hundredth line changed: its heating figure, its removal, or a new place.
std::string Changed(const std::string& source) {
    std::string out;
    out.reserve(source.size());
    size_t pos = 0;
    for (int64_t line = 0; pos < source.size(); ++line) {
        const size_t end = source.find('\n', pos) + 1;
        std::string text = source.substr(pos, end - pos);
        pos = end;
        if (line % 100 == 50) {
            switch (line / 100 % 3) {
            case 0: {
                // The tenth field (heating) gets "-33.3".
                size_t at = 0;
                for (int comma = 0; comma < 9; ++comma)
                    at = text.find(',', at) + 1;
                text.replace(at, text.find(',', at) - at, "-33.3");
                break;
            }
            case 1:
                text.clear();
                break;
            default:
                text.replace(text.find("Place "), 6, "New place ");
            }
        }
        out += text;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const int64_t places = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    char pattern[] = "/tmp/diff-bench-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const std::string oldName = (folder / "old.csv").string(),
                      newName = (folder / "new.csv").string();
    const std::string source = bench::GenerateSource(places, 250, 8);
    std::ofstream(oldName, std::ios::binary) << source;
    std::ofstream(newName, std::ios::binary) << Changed(source);

    std::vector<double> floor, times, cpu;
    TDatabaseDiff diff;
    size_t printed = 0;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        std::string a, b;
        ReadWholeFile(oldName, a);
        ReadWholeFile(newName, b);
        floor.push_back(Seconds(start));

        start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        const auto [oldTable, newTable] = LoadForDiff(oldName, newName);
        diff = DiffPlaces(oldTable, newTable);
        std::string out;
        AppendDiffText(out, oldTable, newTable, diff);
        cpu.push_back(static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        times.push_back(Seconds(start));
        printed = out.size();
    }
    std::sort(floor.begin(), floor.end());
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("diff of %lld against %lld places: %zu removed, %zu added, %zu changed (%zu bytes "
                "of output)\n",
                static_cast<long long>(places), static_cast<long long>(places), diff.Removed.size(),
                diff.Added.size(), diff.Changed.size(), printed);
    std::printf("  diff: best %.3f s, median %.3f s over %d runs (processor time: best %.3f s, "
                "median %.3f s)\n",
                times.front(), times[times.size() / 2], runs, cpu.front(), cpu[cpu.size() / 2]);
    std::printf("  floor (reading both files): best %.3f s, median %.3f s\n", floor.front(),
                floor[floor.size() / 2]);
    fs::remove_all(folder);
    return 0;
}
