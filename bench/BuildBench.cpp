// Times the whole database build (conversion, region files and the copies into the shared data
// folder) on generated data, against the floor of the same disk work measured in the same run:
// reading the source, writing the same database bytes into the same number of files, copying
// them into a second folder and flushing the file system once, as the build's install does.
// Usage: build-bench PLACES [RUNS]. Prints the medians, best times, their ratio and the build's
// peak memory. Run each size in its own process so the peak is its own.
#include "BenchTiming.h"
#include "SourceGenerator.h"

#include "actions/DatabaseBuild.h"
#include "suite/QvIniFiles.h"
#include "suite/RegionIndex.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace norvanta;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::perror(what);
        std::exit(1);
    }
}

// The whole file with one read(2) of its size (and one more to see its end), no stream between.
std::string ReadAll(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    Check(fd >= 0 && ::fstat(fd, &st) == 0, "open to read");
    std::string bytes(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t used = 0;
    for (ssize_t n; (n = ::read(fd, bytes.data() + used, bytes.size() - used)) > 0;)
        used += static_cast<size_t>(n);
    ::close(fd);
    bytes.resize(used);
    return bytes;
}

// A new file with its bytes in as few write(2) calls as the kernel takes.
void WriteFile(const fs::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0, "create");
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        Check(n > 0, "write");
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

void CopyFile(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(in >= 0 && out >= 0, "open for copy");
    while (::copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0) > 0) {
    }
    ::close(in);
    ::close(out);
}

// The floor: the bytes every build must move, in the fastest plain way, with no conversion and no
// safety around them: the source in one read, each database in one write, each copy by
// copy_file_range, one syncfs.
void Floor(const fs::path& source, const std::vector<std::pair<std::string, std::string>>& files,
           const fs::path& program, const fs::path& shared) {
    std::string text = ReadAll(source);
    Check(!text.empty() || fs::file_size(source) == 0, "read source");
    for (const auto& [name, bytes] : files)
        WriteFile(program / name, bytes);
    for (const auto& [name, bytes] : files)
        CopyFile(program / name, shared / name);
    const int dir = ::open(shared.c_str(), O_RDONLY | O_DIRECTORY);
    Check(dir >= 0 && ::syncfs(dir) == 0, "syncfs");
    ::close(dir);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: build-bench PLACES [RUNS]\n");
        return 2;
    }
    const long long places = std::atoll(argv[1]);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    // Beside the project, on the machine's own disk (not a memory file system), unless told.
    const char* base = std::getenv("NORVANTA_BENCH_DIR");
    std::string pattern = std::string(base ? base : "/var/tmp") + "/norvanta-bench-XXXXXX";
    fs::path root = ::mkdtemp(pattern.data());
    fs::path program = root / "Quorvane/Norvanta", shared = root / "Quorvane/Common Files";
    fs::path floorProgram = root / "floor/program", floorShared = root / "floor/shared";
    for (const auto& folder : {program, shared, floorProgram, floorShared})
        fs::create_directories(folder);
    std::ofstream(program / "Norvanta.csv", std::ios::binary)
        << bench::GenerateSource(places, 250, 8);
    std::ofstream(program / "Regions.idx", std::ios::binary) << bench::GenerateRegionIndex(250, 8);

    TBuildSettings settings;
    settings.ProgramFolder = program.string() + "/";
    settings.SharedDataFolder = shared.string() + "/";
    std::vector<double> build, floor;
    std::vector<std::pair<std::string, std::string>> files;
    std::string status;
    double buildPeak = 0;
    for (int i = 0; i < runs; ++i) {
        // Each run starts once the previous one's writes have reached the disk, so that it pays
        // for its own work only.
        ::sync();
        auto start = Clock::now();
        // The section list is taken when the program starts; it is part of no build.
        TIniFile index(settings.ProgramFolder + "Regions.idx");
        if (i == 0)
            settings.RegionSections = ReadRegionSections(index);
        status = BuildDatabase(settings, index);
        build.push_back(std::chrono::duration<double>(Clock::now() - start).count());

        if (i == 0) {
            // The build's own peak, before the floor holds the installed bytes in memory.
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            buildPeak = usage.ru_maxrss / 1024.0;
            for (const auto& entry : fs::directory_iterator(shared))
                files.emplace_back(entry.path().filename().string(), ReadAll(entry.path()));
        }
        ::sync();
        start = Clock::now();
        Floor(program / "Norvanta.csv", files, floorProgram, floorShared);
        floor.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    const double b = Median(build), f = Median(floor);
    std::printf("%lld places: build median %.3f s (best %.3f), floor median %.3f s (best %.3f), "
                "ratio %.2f over %d runs, build's peak memory %.0f MB (%s)\n",
                places, b, *std::min_element(build.begin(), build.end()), f,
                *std::min_element(floor.begin(), floor.end()), b / f, runs, buildPeak,
                status.c_str());
    fs::remove_all(root);
    return 0;
}
