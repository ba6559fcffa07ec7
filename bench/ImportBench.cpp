// Times importing FILES generated weather files (.epw with a full header, the 2009 or 2021 layout,
// a day of hourly rows, which the import never reads) into a program folder whose Norvanta.csv
// already holds SOURCE places, region and sub-region matched from each file's country and state.
// Usage: import-bench [FILES] [SOURCE] [RUNS]; prints best and median wall times.
#include "SourceGenerator.h"

#include "actions/WeatherImport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace norvanta;
namespace fs = std::filesystem;

namespace {

// Half the files in the 2009 layout, half in the 2021 layout (wind shelter factor, Cooling ending
// with the extreme wet bulb); every tenth station named in Cyrillic, which goes through ICU.
std::string Epw(int i) {
    const bool newer = i % 2 == 1;
    const std::string heat = std::string("Heating,2,-19.8,-16.4,-25.1,0.4,-19.0,-22.0,0.5,-16.0,"
                                         "10.9,-1.8,9.6,-2.5,4.6,20") +
                             (newer ? ",0.476" : "");
    const std::string cool = std::string("Cooling,7,9.5,26.5,18.2,24.8,17.3,23.1,16.5,19.6,24.9,"
                                         "18.5,23.5,17.5,22.1,4.2,180,16.6,11.9,21.4,15.5,11.1,"
                                         "20.2,14.5,10.4,19.3,56.4,24.7,53.0,23.3,50.0,21.9,") +
                             (newer ? "22.3" : "589");
    const std::string ext = std::string("Extremes,10.2,8.9,7.9,") + (newer ? "" : "22.3,") +
                            "-24,30.5,3.9,1.9,-26.8,31.9,-29.1,33.0,-31.3,34.1,-34.2,35.5";
    const std::string title = newer ? "2021 ASHRAE Handbook -- Fundamentals - Chapter 14 "
                                      "Climatic Design Information"
                                    : "Climate Design Data 2009 ASHRAE Handbook";
    const std::string name =
        i % 10 == 0 ? "\xD0\xA1\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD1\x8F " // Станция
                    : "Station ";
    std::string out = "LOCATION," + name + std::to_string(i) + ",Zone " +
                      std::to_string(i % 250 + 1) + "." + std::to_string(i % 8 + 1) + ",Region " +
                      std::to_string(i % 250 + 1) + ",Bench,0" + std::to_string(i) +
                      ",59.90,10.75,1.0,94.0\r\n";
    out += "DESIGN CONDITIONS,1," + title + ",," + heat + "," + cool + "," + ext + "\r\n";
    out += "TYPICAL/EXTREME PERIODS,0\r\nGROUND TEMPERATURES,0\r\nHOLIDAYS/DAYLIGHT SAVINGS,No,"
           "0,0,0\r\nCOMMENTS 1,bench\r\nCOMMENTS 2,bench\r\nDATA PERIODS,1,1,Data,Sunday, 1/ "
           "1,12/31\r\n";
    for (int hour = 1; hour <= 24; ++hour)
        out += "1999,1,1," + std::to_string(hour) +
               ",0,?9?9?9?9E0?9?9?9?9?9?9?9?9?9?9?9?9?9?9?9*9*9,-2.0,-4.0,86,99500,0,0,285,0,0,"
               "0,0,0,0,0,180,3.1,10,10,9999,999,9,999999999,0,0.0,0,88,0.000,0.0,0.0\r\n";
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int64_t places = argc > 2 ? std::atoll(argv[2]) : 10000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    char pattern[] = "/tmp/import-bench-XXXXXX";
    const fs::path root = ::mkdtemp(pattern);
    const fs::path program = root / "Norvanta";
    fs::create_directories(program);
    fs::create_directories(root / "weather");
    const std::string source = bench::GenerateSource(places, 250, 8);
    std::ofstream(program / "Regions.idx", std::ios::binary) << bench::GenerateRegionIndex(250, 8);
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        paths.push_back((root / "weather" / ("station-" + std::to_string(i) + ".epw")).string());
        std::ofstream(paths.back(), std::ios::binary) << Epw(i);
    }

    std::vector<double> times;
    size_t added = 0;
    for (int run = 0; run < runs; ++run) {
        std::ofstream(program / "Norvanta.csv", std::ios::binary) << source;
        const auto start = std::chrono::steady_clock::now();
        TImportResult result = ImportWeatherFiles({program.string() + "/", "", "", false}, paths);
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        added = result.Lines.size();
    }
    fs::remove_all(root);
    std::sort(times.begin(), times.end());
    std::printf("import of %d weather files into a source of %lld places: %zu added; best %.3f s, "
                "median %.3f s over %d runs\n",
                files, static_cast<long long>(places), added, times.front(),
                times[times.size() / 2], runs);
    return 0;
}
