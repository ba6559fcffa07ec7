// How far design values computed from a weather file's hours lie from the handbook's: reads each
// .epw file that carries both DESIGN CONDITIONS and hours, computes the place from its hours and
// prints, per value, the median and the worst difference (computed minus handbook) over the
// files. With --zones FILE (lines "WMO<TAB>zone", such as a station index's), also how often the
// computed climate zone agrees with the published one.
//
//   hours-measure [--zones ZONES.tsv] FILE.epw...
#include "BenchTiming.h"
#include "data/HourlyRecords.h"
#include "data/HoursDesign.h"
#include "data/WeatherFile.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace norvanta;

namespace {

struct TStation {
    std::string Wmo;
    double Elevation = 0, Latitude = 0;
};

// The LOCATION fields the computation needs: WMO number, latitude, elevation.
TStation StationOf(std::string_view text) {
    TStation s;
    const std::string_view line = text.substr(0, text.find('\n'));
    std::vector<std::string> fields;
    std::stringstream in{std::string(line)};
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f);
    if (fields.size() >= 10) {
        s.Wmo = fields[5];
        s.Latitude = std::atof(fields[6].c_str());
        s.Elevation = std::atof(fields[9].c_str());
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> zones;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--zones" && i + 1 < argc) {
            std::ifstream in(argv[++i]);
            for (std::string wmo, zone; std::getline(in, wmo, '\t') && std::getline(in, zone);)
                zones.emplace(wmo, zone);
        } else {
            files.push_back(arg);
        }
    }
    static const struct {
        const char* Name;
        TWeatherValue Value;
    } kValues[] = {
        {"heating 99.6 %", wvHeatingTemperature},
        {"cooling dry bulb 0.4 %", wvCoolingDryBulb},
        {"cooling wet bulb", wvCoolingWetBulb},
        {"wind speed", wvWindSpeed},
        {"range", wvDryBulbRange},
        {"maximum dry bulb", wvMaxDryBulb},
        {"minimum dry bulb", wvMinDryBulb},
    };
    std::vector<std::vector<double>> diffs(std::size(kValues));
    std::vector<std::string> worstFile(std::size(kValues));
    size_t zoneCompared = 0, numberAgree = 0, letterCompared = 0, letterAgree = 0, measured = 0;
    for (const std::string& path : files) {
        std::string text;
        if (ReadWholeFile(path, text) != 0) {
            std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
            continue;
        }
        const TStation station = StationOf(text);
        THoursDesign computed;
        try {
            THourlyRecords records;
            ReadEpwHours(text, records);
            computed = DesignFromHours(records, station.Elevation, station.Latitude);
        } catch (const Exception& e) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), e.Message().c_str());
            continue;
        }
        if (auto it = zones.find(station.Wmo); it != zones.end()) {
            const std::string& published = it->second;
            const std::string& zone = computed.ClimateZone;
            ++zoneCompared;
            numberAgree += !published.empty() && zone[0] == published[0];
            // The letter is compared where both give one (none for 7 and 8, none where the
            // file's precipitation is missing).
            if (zone.size() > 1 && published.size() > 1) {
                ++letterCompared;
                letterAgree += zone[1] == published[1];
            }
            std::printf("%-60s zone %-3s published %s\n", path.c_str(), zone.c_str(),
                        published.c_str());
        }
        TWeatherPlace handbook;
        try {
            handbook = ParseEpwHeader(text);
        } catch (const Exception&) {
            continue; // no design conditions to compare with
        }
        ++measured;
        const double values[] = {computed.Heating,     computed.Cooling, computed.CoolingWetBulb,
                                 computed.HeatingWind, computed.Range,   computed.MaxDryBulb,
                                 computed.MinDryBulb};
        for (size_t v = 0; v < std::size(kValues); ++v) {
            const double d = values[v] - std::atof(handbook.Values[kValues[v].Value].c_str());
            diffs[v].push_back(d);
            if (std::fabs(d) >= std::fabs(*std::max_element(diffs[v].begin(), diffs[v].end(),
                                                            [](double a, double b) {
                                                                return std::fabs(a) < std::fabs(b);
                                                            })))
                worstFile[v] = path.substr(path.rfind('/') + 1);
        }
    }
    std::printf("\n%zu files with both design conditions and hours\n", measured);
    std::printf("%-24s %8s %8s %8s  %s\n", "value", "median", "med|d|", "worst", "worst file");
    for (size_t v = 0; v < std::size(kValues) && measured > 0; ++v) {
        std::vector<double> absolute;
        for (double d : diffs[v])
            absolute.push_back(std::fabs(d));
        const double worst =
            *std::max_element(diffs[v].begin(), diffs[v].end(),
                              [](double a, double b) { return std::fabs(a) < std::fabs(b); });
        std::printf("%-24s %+8.2f %8.2f %+8.2f  %s\n", kValues[v].Name, Median(diffs[v]),
                    Median(absolute), worst, worstFile[v].c_str());
    }
    if (zoneCompared > 0)
        std::printf("\nclimate zone: %zu files with a published zone; the thermal number agrees "
                    "for %zu; of the %zu where both give a moisture letter, it agrees for %zu\n",
                    zoneCompared, numberAgree, letterCompared, letterAgree);
    return 0;
}
