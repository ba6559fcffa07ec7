// Writes a generated source and its region index into a program folder, for comparing what the
// commands print and write on large sources. Usage:
// generate-source FOLDER PLACES [REGIONS SUB-REGIONS [SEED]]; writes FOLDER/Norvanta.csv and
// FOLDER/Regions.idx (250 regions of 8 sub-regions, seed 1 unless told).
#include "SourceGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: generate-source FOLDER PLACES [REGIONS SUB-REGIONS [SEED]]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const long long places = std::atoll(argv[2]);
    const int regions = argc > 4 ? std::atoi(argv[3]) : 250;
    const int subRegions = argc > 4 ? std::atoi(argv[4]) : 8;
    const auto seed = static_cast<uint32_t>(argc > 5 ? std::atoll(argv[5]) : 1);
    std::ofstream source(folder + "/Norvanta.csv", std::ios::binary);
    source << norvanta::bench::GenerateSource(places, regions, subRegions, seed);
    std::ofstream index(folder + "/Regions.idx", std::ios::binary);
    index << norvanta::bench::GenerateRegionIndex(regions, subRegions);
    return source && index ? 0 : 1;
}
