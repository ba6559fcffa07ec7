// Makes source files and region indexes of any size for benchmarks and large tests: `places` lines
// spread over `regions` regions of `subRegions` sub-regions each, deterministic for a given seed.
#pragma once

#include <cstdint>
#include <string>

namespace norvanta::bench {

// The bytes of a Norvanta.csv with `places` lines (CR LF line ends).
std::string GenerateSource(int64_t places, int regions, int subRegions, uint32_t seed = 1);

// The bytes of a matching Regions.idx: "+All" numbering regions 1..regions, then one section per
// region numbering its sub-regions 1..subRegions.
std::string GenerateRegionIndex(int regions, int subRegions);

} // namespace norvanta::bench
