// Times `norvanta-db check`'s work, warnings and the comparison with each place's neighbours on,
// on two generated sources of LINES places over 250 regions of 8 sub-regions, with the matching
// region index: plausible figures spread over the earth with one line in a hundred breaking a
// limit, and random figures, where most lines break one or two. Each message is formatted as the
// companion prints it. Each run of the check is made next to a run of the reference, one thread
// converting and range-checking every field, and the ratio of the medians is printed with the
// peak memory a place. Each run is made in a process of its own, as the companion makes it:
// memory a process has used and freed before costs far less the second time. Usage:
// check-bench [LINES] [RUNS] [plausible|random]; prints best and median wall times and the counts
// of both sources, or of the one named.
#include "BenchTiming.h"
#include "SourceGenerator.h"

#include "actions/SourceCheck.h"
#include "base/Ansi.h"
#include "data/SourceLine.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace norvanta;
namespace fs = std::filesystem;

namespace {

void AppendFixed(std::string& out, double value) {
    char buffer[32];
    out.append(
        buffer,
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr);
}

// Places spread over the earth (each at a point of its own, a sub-region a cell of the map), whose
// figures keep every limit and agree with their neighbours', temperatures falling with latitude
// and altitude; but for every hundredth line, whose wet bulb is above its dry bulb.
std::string PlausibleSource(int64_t lines) {
    std::string out;
    out.reserve(static_cast<size_t>(lines) * 90);
    for (int64_t i = 0; i < lines; ++i) {
        const double u = std::fmod(i * 0.6180339887, 1.0), v = std::fmod(i * 0.7548776662, 1.0);
        const double lat = -60 + 130 * u, lon = -180 + 360 * v;
        const int r = static_cast<int>(v * 250) + 1, s = static_cast<int>(u * 8) + 1;
        const double alt = (i % 50) * 20, cool = 0.0065 * alt;
        const double heating = 25 - 0.8 * std::fabs(lat) - cool;
        const double cooling = 38 - 0.3 * std::fabs(lat) - cool;
        out += std::to_string(r) + "," + std::to_string(s) + ",Place " + std::to_string(i + 1);
        for (double value : {lat, lon, std::round(lon / 15), alt, cooling,
                             i % 100 == 0 ? cooling + 1 : cooling - 8, heating, 4.6, cooling + 3,
                             heating - 3, 9.5}) {
            out += ',';
            AppendFixed(out, value);
        }
        out += "\r\n";
    }
    return out;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `work` in a child process and returns what it returned (a trivially copyable struct).
template <class TWork> auto InChild(TWork&& work) {
    using TResult = decltype(work());
    int pipe[2];
    if (::pipe(pipe) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const TResult result = work();
        const bool written = ::write(pipe[1], &result, sizeof result) == sizeof result;
        ::_exit(written ? 0 : 2);
    }
    ::close(pipe[1]);
    TResult result{};
    static_assert(std::is_trivially_copyable_v<TResult>);
    const bool read = child > 0 && ::read(pipe[0], &result, sizeof result) == sizeof result;
    ::close(pipe[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "check-bench: a timed run failed\n");
        std::exit(2);
    }
    return result;
}

// The peak resident memory of this process, in bytes.
double PeakBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024;
}

// The reference the check is measured against: one thread that converts every field of every
// line and checks each value against a range, counting what is out of range.
int64_t PlainRangeCheck(const std::string& source) {
    static const float kRanges[][2] = {{-90, 90}, {-180, 180}, {-12, 14}, {-450, 9000},
                                       {-70, 70}, {-70, 70},   {-70, 70}, {0, 60},
                                       {-70, 70}, {-90, 60},   {0, 40}};
    auto reader = TSourceReader::OpenFile(source);
    std::string line;
    TStrings fields;
    TLocationRecord r;
    int64_t outside = 0;
    while (reader->ReadLine(line)) {
        SplitFields(line, ',', fields);
        FieldsToRecord(fields, r);
        const float values[] = {r.Latitude,           r.Longitude,      r.TimeZone,
                                r.Altitude,           r.CoolingDryBulb, r.CoolingWetBulb,
                                r.HeatingTemperature, r.WindSpeed,      r.MaxDryBulb,
                                r.MinDryBulb,         r.DryBulbRange};
        for (int f = 0; f < 11; ++f)
            outside += values[f] < kRanges[f][0] || values[f] > kRanges[f][1];
        outside += r.PlaceName.size() > kPlaceNameMax;
    }
    return outside;
}

} // namespace

int main(int argc, char** argv) {
    const int64_t lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string only = argc > 3 ? argv[3] : "";
    char pattern[] = "/tmp/check-bench-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const std::string index = bench::GenerateRegionIndex(250, 8);
    for (const bool plausible : {true, false}) {
        if (!only.empty() && only != (plausible ? "plausible" : "random"))
            continue;
        const std::string source = (folder / "Norvanta.csv").string();
        std::ofstream(source, std::ios::binary)
            << (plausible ? PlausibleSource(lines) : bench::GenerateSource(lines, 250, 8));
        std::printf("%s figures:\n", plausible ? "plausible" : "random");

        struct TRun {
            double Seconds, ProcessorSeconds;
            TCheckCounts Counts;
            double PeakBytes;
        };
        // The reference, timed in the same run, each run of it next to a run of the check.
        std::vector<double> reference;
        std::vector<TRun> checks;
        for (int run = 0; run < runs; ++run) {
            reference.push_back(InChild([&] {
                                    const auto start = std::chrono::steady_clock::now();
                                    const int64_t outside = PlainRangeCheck(source);
                                    return TRun{Since(start), static_cast<double>(outside), {}, 0};
                                }).Seconds);
            checks.push_back(InChild([&] {
                const auto start = std::chrono::steady_clock::now();
                const std::clock_t cpuStart = std::clock();
                FILE* sink = std::fopen("/dev/null", "wb");
                auto reader = TSourceReader::OpenFile(source);
                std::string out;
                const TCheckCounts counts = CheckSource(
                    *reader, source, &index, "Regions.idx", [&](const TCheckMessage& m) {
                        AppendCheckMessage(out, m, false);
                        if (out.size() > (1 << 16)) {
                            std::fwrite(out.data(), 1, out.size(), sink);
                            out.clear();
                        }
                    });
                std::fwrite(out.data(), 1, out.size(), sink);
                std::fclose(sink);
                return TRun{Since(start),
                            static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC, counts,
                            PeakBytes()};
            }));
        }
        std::printf("  reference, one thread converting and range-checking every field: median "
                    "%.3f s\n",
                    Median(reference));
        std::vector<double> times, cpu;
        for (const TRun& run : checks) {
            times.push_back(run.Seconds);
            cpu.push_back(run.ProcessorSeconds);
        }
        std::sort(times.begin(), times.end());
        std::sort(cpu.begin(), cpu.end());
        const TCheckCounts& counts = checks.front().Counts;
        std::printf(
            "  check of %lld lines: %lld errors, %lld warnings; best %.3f s, median %.3f s over "
            "%d runs (processor time best %.3f s)\n",
            static_cast<long long>(counts.Lines), static_cast<long long>(counts.Errors),
            static_cast<long long>(counts.Warnings), times.front(), times[times.size() / 2], runs,
            cpu.front());
        double peak = 0;
        for (const TRun& run : checks)
            peak = std::max(peak, run.PeakBytes);
        std::printf(
            "  check / reference: %.2f (medians); peak memory %.0f MB, %.0f bytes a place\n",
            times[times.size() / 2] / Median(reference), peak / 1e6,
            peak / static_cast<double>(lines));
        std::printf("  each run:");
        for (const TRun& run : checks)
            std::printf(" %.3f", run.Seconds);
        std::printf(" s\n");
    }
    fs::remove_all(folder);
    return 0;
}
