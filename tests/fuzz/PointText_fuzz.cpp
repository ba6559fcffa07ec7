// Arbitrary bytes as the point `nearest` is given: a point read is on the globe, a refusal says
// why, and nothing reads out of bounds.
#include "data/PointText.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace norvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double latitude = 1000, longitude = 1000;
    std::string error;
    if (ParsePoint(text, latitude, longitude, error)) {
        if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 ||
            std::fabs(longitude) > 180 || !error.empty())
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    LooksLikePoint(text);
    return 0;
}
