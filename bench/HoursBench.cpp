// The speed of design values from hours: one file of 8,760 hours read and computed (median of
// many runs), and `norvanta-db import --from-hours --dry-run` of 1,000 such files against the
// time of reading their bytes.
//
//   hours-bench FILE.epw    (a real weather file of one year; each copy gets its own station)
#include "BenchTiming.h"
#include "actions/WeatherImport.h"
#include "data/HourlyRecords.h"
#include "data/HoursDesign.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace norvanta;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: hours-bench FILE.epw [COPIES]\n");
        return 2;
    }
    std::string text;
    if (ReadWholeFile(argv[1], text) != 0) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    const size_t copies = argc > 2 ? std::stoul(argv[2]) : 1000;

    std::vector<double> one;
    for (int run = 0; run < 200; ++run) {
        const auto start = Clock::now();
        THourlyRecords records;
        ReadEpwHours(text, records);
        const THoursDesign d = DesignFromHours(records, 100, 45);
        one.push_back(Seconds(start));
        if (d.Hours == 0)
            return 1;
    }
    std::printf("one file of %zu bytes: %.2f ms to read its hours and compute (median of 200)\n",
                text.size(), Median(one) * 1e3);

    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "hours-bench";
    fs::remove_all(folder);
    fs::create_directories(folder / "files");
    // Each copy is a station of its own: its own name (field 1) and WMO number (field 5).
    auto fieldAt = [&](int field) {
        size_t at = 0;
        for (int comma = 0; comma < field; ++comma)
            at = text.find(',', at) + 1;
        return at;
    };
    const size_t wmoAt = fieldAt(5), wmoEnd = text.find(',', wmoAt);
    const size_t cityAt = fieldAt(1), cityEnd = text.find(',', cityAt);
    std::vector<std::string> files;
    for (size_t i = 0; i < copies; ++i) {
        std::string copy = text;
        copy.replace(wmoAt, wmoEnd - wmoAt, std::to_string(100000 + i));
        copy.replace(cityAt, cityEnd - cityAt, "Station " + std::to_string(i));
        files.push_back((folder / "files" / ("station" + std::to_string(i) + ".epw")).string());
        std::ofstream(files.back(), std::ios::binary) << copy;
    }
    std::ofstream(folder / "Norvanta.csv");
    std::ofstream(folder / "Regions.idx") << "[+All]\r\nNorway=1\r\n\r\n[Norway]\r\n+All=0\r\n";

    std::vector<double> floor, import;
    for (int run = 0; run < 5; ++run) {
        auto start = Clock::now();
        size_t bytes = 0;
        for (const std::string& file : files) {
            std::string content;
            ReadWholeFile(file, content);
            bytes += content.size();
        }
        floor.push_back(Seconds(start));

        TImportSettings settings;
        settings.ProgramFolder = folder.string() + "/";
        settings.DryRun = true;
        settings.AddRegions = true;
        settings.FromHours = THoursUse::Always;
        start = Clock::now();
        const TImportResult result = ImportWeatherFiles(settings, files);
        import.push_back(Seconds(start));
        if (result.Lines.size() != copies || bytes == 0) {
            std::fprintf(stderr, "%zu places of %zu files\n", result.Lines.size(), copies);
            return 1;
        }
    }
    std::printf("%zu files: reading their bytes %.3f s, import --from-hours --dry-run %.3f s "
                "(medians of 5), ratio %.2f\n",
                copies, Median(floor), Median(import), Median(import) / Median(floor));
    fs::remove_all(folder);
    return 0;
}
