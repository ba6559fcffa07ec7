#include "SourceGenerator.h"

#include "base/NumberText.h"

#include <random>

namespace norvanta::bench {

namespace {

std::string RegionName(int r) {
    return "Region " + std::to_string(r);
}

} // namespace

std::string GenerateSource(int64_t places, int regions, int subRegions, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> region(1, regions), sub(1, subRegions);
    std::uniform_int_distribution<int> tenths(-900, 900), temp(-400, 450), small(0, 200);
    std::string out;
    out.reserve(static_cast<size_t>(places) * 80);
    for (int64_t i = 0; i < places; ++i) {
        out += std::to_string(region(random));
        out += ',';
        out += std::to_string(sub(random));
        out += ",Place ";
        out += std::to_string(i + 1);
        auto number = [&](int value, int decimals) {
            out += ',';
            out += FloatToFixed(value / (decimals ? 10.0 : 1.0), decimals);
        };
        number(tenths(random), 1);      // latitude
        number(tenths(random) * 2, 1);  // longitude
        number(tenths(random) / 75, 0); // time zone
        number(small(random) * 10, 0);  // altitude
        number(temp(random), 1);        // cooling dry bulb
        number(temp(random) / 2, 1);    // cooling wet bulb
        number(-small(random), 1);      // heating
        number(small(random) / 2, 1);   // wind
        number(temp(random), 0);        // max dry bulb
        number(-small(random) / 4, 0);  // min dry bulb
        number(small(random) / 10, 1);  // range
        out += "\r\n";
    }
    return out;
}

std::string GenerateRegionIndex(int regions, int subRegions) {
    std::string out = "[+All]\r\n";
    for (int r = 1; r <= regions; ++r)
        out += RegionName(r) + "=" + std::to_string(r) + "\r\n";
    for (int r = 1; r <= regions; ++r) {
        out += "\r\n[" + RegionName(r) + "]\r\n+All=0\r\n";
        for (int s = 1; s <= subRegions; ++s)
            out += "Zone " + std::to_string(r) + "." + std::to_string(s) + "=" + std::to_string(s) +
                   "\r\n";
    }
    return out;
}

} // namespace norvanta::bench
