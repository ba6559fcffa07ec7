// A place of the source that the check doubts: its line, its record as the line converts, and
// the first warning the check gives for it. What the window counts after a build and what the
// map marks in red and lists.
#pragma once

#include "data/LocationRecord.h"

#include <cstdint>
#include <string>

namespace norvanta {

struct TPlaceWarning {
    int64_t Line = 0; // in Norvanta.csv, from 1
    TLocationRecord Record;
    std::string Text; // UTF-8
};

} // namespace norvanta
