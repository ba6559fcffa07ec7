// Times `norvanta-db merge`'s work: REVISIONS revision files (each ten changed places and ten new
// ones, with its region index; every other one numbers the regions the other way round, so that
// its numbers are translated) merged into a generated master of PLACES places over 250 regions of
// 8 sub-regions, the new pair written to disk with the previous one kept. The reference, timed
// in the same run, reads the same files and writes a source of the same size atomically, keeping
// the previous one; the ratio is printed. Usage: merge-bench [PLACES] [REVISIONS] [RUNS];
// prints best and median wall times and the counts.
#include "BenchTiming.h"
#include "SourceGenerator.h"

#include "actions/RevisionMerge.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace norvanta;
namespace fs = std::filesystem;

namespace {

constexpr int kRegions = 250, kSubRegions = 8;

// The region index with region r numbered kRegions + 1 - r.
std::string ReversedIndex(const std::string& index) {
    std::string out;
    size_t pos = 0;
    bool inAll = false;
    while (pos < index.size()) {
        const size_t end = index.find('\n', pos) + 1;
        std::string line = index.substr(pos, end - pos);
        pos = end;
        if (line[0] == '[')
            inAll = line.rfind("[+All]", 0) == 0;
        else if (inAll && line.find('=') != std::string::npos)
            line = line.substr(0, line.find('=') + 1) +
                   std::to_string(kRegions + 1 - std::stoi(line.substr(line.find('=') + 1))) +
                   "\r\n";
        out += line;
    }
    return out;
}

// `line` with its maximum dry bulb brought into the range a merge takes: the generated master
// spreads it over -400 to 450, and a revision is refused a value no place can have.
std::string PlausibleLine(std::string line) {
    size_t begin = 0;
    for (int field = 0; field < 11; ++field)
        begin = line.find(',', begin) + 1;
    const size_t end = line.find(',', begin);
    return line.replace(begin, end - begin,
                        std::to_string(std::stoi(line.substr(begin, end - begin)) / 10));
}

} // namespace

int main(int argc, char** argv) {
    const int64_t places = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const int revisions = argc > 2 ? std::atoi(argv[2]) : 100;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    char pattern[] = "/tmp/merge-bench-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const fs::path program = folder / "Norvanta";
    fs::create_directories(program);
    const std::string master = bench::GenerateSource(places, kRegions, kSubRegions);
    const std::string index = bench::GenerateRegionIndex(kRegions, kSubRegions);
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < master.size();) {
        const size_t end = master.find("\r\n", pos);
        lines.push_back(master.substr(pos, end - pos));
        pos = end + 2;
    }

    TMergeSettings settings;
    settings.ProgramFolder = program.string() + "/";
    for (int r = 0; r < revisions; ++r) {
        const fs::path dir = folder / ("revision-" + std::to_string(r));
        fs::create_directories(dir);
        const bool reversed = r % 2 == 1;
        std::ofstream(dir / "MyRegions.idx", std::ios::binary)
            << (reversed ? ReversedIndex(index) : index);
        std::string text;
        for (int k = 0; k < 20; ++k) {
            // Ten distinct places of the master with another heating figure, then ten new ones.
            std::string line =
                PlausibleLine(lines[(static_cast<size_t>(r) * 20 + k) * 487 % lines.size()]);
            if (k >= 10)
                line.replace(line.find("Place "), 6, "Revision " + std::to_string(r) + " place ");
            else
                line += "1"; // the last figure, the range, gets another digit
            if (reversed) {
                const size_t comma = line.find(',');
                line = std::to_string(kRegions + 1 - std::stoi(line.substr(0, comma))) +
                       line.substr(comma);
            }
            text += line + "\r\n";
        }
        std::ofstream(dir / "MyLocations.csv", std::ios::binary) << text;
        settings.Revisions.push_back((dir / "MyLocations.csv").string());
    }

    std::vector<double> floor, times, cpu;
    TMergeResult result;
    const std::string sourceName = (program / "Norvanta.csv").string();
    for (int run = 0; run < runs; ++run) {
        std::ofstream(sourceName, std::ios::binary) << master;
        std::ofstream(program / "Regions.idx", std::ios::binary) << index;

        // The reference: reading every file the merge reads, and writing the new source (of the
        // master's and the revisions' bytes, as many as the merged source holds) atomically, the
        // previous one kept by a link, as the merge does.
        auto start = std::chrono::steady_clock::now();
        std::string bytes, read;
        ReadWholeFile(sourceName, bytes);
        ReadWholeFile((program / "Regions.idx").string(), read);
        for (const std::string& revision : settings.Revisions) {
            ReadWholeFile(revision, read);
            bytes += read;
            ReadWholeFile((fs::path(revision).parent_path() / "MyRegions.idx").string(), read);
        }
        const std::string floorName = (program / "floor.csv").string();
        ::unlink((floorName + ".before").c_str());
        ::link(floorName.c_str(), (floorName + ".before").c_str());
        SaveFileAtomic(floorName, bytes);
        floor.push_back(Seconds(start));

        start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        result = MergeRevisions(settings);
        cpu.push_back(static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        times.push_back(Seconds(start));
    }
    std::sort(floor.begin(), floor.end());
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("merge of %d revisions into %lld places: %lld replaced, %lld added, %lld "
                "unchanged, %zu conflicts, written: %s\n",
                revisions, static_cast<long long>(places), static_cast<long long>(result.Replaced),
                static_cast<long long>(result.Added), static_cast<long long>(result.Unchanged),
                result.Conflicts.size(), result.Written ? "yes" : "no");
    std::printf("  merge: best %.3f s, median %.3f s over %d runs (processor time: best %.3f s, "
                "median %.3f s)\n",
                times.front(), times[times.size() / 2], runs, cpu.front(), cpu[cpu.size() / 2]);
    std::printf(
        "  reference (reading the same files, writing the new source atomically, keeping the "
        "previous): best %.3f s, median %.3f s\n",
        floor.front(), floor[floor.size() / 2]);
    std::printf("  merge / reference: %.2f (medians)\n",
                times[times.size() / 2] / floor[floor.size() / 2]);
    fs::remove_all(folder);
    return 0;
}
