// Times the revisions file of the Post action on generated data: an installation copy of LINES
// lines and a source file made from it with 1% of its lines changed and 1% added. For comparison,
// a plain scan of the remaining list for every installation line (what a string list's search
// would do) runs on 10,000 lines. Usage: revisions-bench [LINES] [RUNS]; prints best and median
// wall times.
#include "SourceGenerator.h"

#include "actions/Revisions.h"
#include "base/Ansi.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace norvanta;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The installation copy with every hundredth line changed in its last figure and a new line after
// every hundredth line, so that 2% of the lines of the result are revisions.
std::string Revise(const std::string& installation) {
    std::string out;
    out.reserve(installation.size() * 103 / 100);
    std::vector<std::string> lines = Lines(installation);
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i % 100 == 7)
            out += "5";
        out += "\r\n";
        if (i % 100 == 53)
            out += "1,1,Added place " + std::to_string(i) +
                   ",1.0,2.0,0,10,20.0,15.0,-5.0,3.5,30,"
                   "-10,8.0\r\n";
    }
    return out;
}

// The scanning way: every installation line looks through the list from its start and deletes the
// first equal line, as a string list search and delete would.
std::string ScanRevisions(const std::string& folder) {
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::vector<std::string> list = Lines(read(folder + "Norvanta.csv"));
    for (const std::string& line : Lines(read(folder + "bak/Norvanta.csv"))) {
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const std::string& l) { return AnsiSameText(l, line); });
        if (it != list.end())
            list.erase(it);
    }
    std::string out;
    for (const std::string& line : list)
        out += line + "\r\n";
    return out;
}

struct TTimes {
    double Best, Median, BestCpu;
};

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall times, and the process's processor time (user and system), which other programs' load on
// the machine distorts far less.
TTimes Time(int runs, const std::function<void()>& work) {
    std::vector<double> seconds, cpu;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        work();
        cpu.push_back(CpuSeconds() - cpuStart);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return {seconds.front(), seconds[seconds.size() / 2],
            *std::min_element(cpu.begin(), cpu.end())};
}

std::string MakeFolder(const fs::path& root, const char* name, long long lines) {
    fs::path folder = root / name;
    fs::create_directories(folder / "bak");
    const std::string installation = bench::GenerateSource(lines, 250, 8);
    std::ofstream(folder / "bak/Norvanta.csv", std::ios::binary) << installation;
    std::ofstream(folder / "Norvanta.csv", std::ios::binary) << Revise(installation);
    std::ofstream(folder / "Regions.idx", std::ios::binary) << bench::GenerateRegionIndex(250, 8);
    return folder.string() + "/";
}

} // namespace

int main(int argc, char** argv) {
    const long long lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const long long small = 10000;
    char pattern[] = "/tmp/norvanta-bench-XXXXXX";
    const fs::path root = ::mkdtemp(pattern);

    // The window's progress bar is driven as the window would drive it.
    long long steps = 0;
    TRevisionsProgress progress{[](int) {}, [&](int) { ++steps; }, [] {}, [] {}};

    const std::string big = MakeFolder(root, "big", lines);
    int revisions = 0;
    TTimes fast = Time(runs, [&] { revisions = BuildRevisionsFile(big, progress); });
    std::printf("BuildRevisionsFile, %lld lines (%d revisions, %lld progress steps per run): "
                "best %.3f s, median %.3f s over %d runs, best processor time %.3f s\n",
                lines, revisions, steps / runs, fast.Best, fast.Median, runs, fast.BestCpu);

    const std::string few = MakeFolder(root, "small", small);
    TTimes fastSmall = Time(runs, [&] { revisions = BuildRevisionsFile(few, progress); });
    const std::string hashed = [&] {
        std::ifstream in(few + "MyLocations.csv", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    std::string scanned;
    TTimes scan = Time(runs, [&] { scanned = ScanRevisions(few); });
    std::printf("BuildRevisionsFile, %lld lines (%d revisions): best %.4f s, median %.4f s, "
                "processor %.4f s\n",
                small, revisions, fastSmall.Best, fastSmall.Median, fastSmall.BestCpu);
    std::printf("list scan per line, %lld lines: best %.4f s, median %.4f s, processor %.4f s%s\n",
                small, scan.Best, scan.Median, scan.BestCpu,
                scanned == hashed ? "" : " (OUTPUT DIFFERS)");
    fs::remove_all(root);
    return scanned == hashed ? 0 : 1;
}
