// The work of `norvanta-db origin`: where the places of the program folder's Norvanta.csv came
// from, as Norvanta.origin beside it says.
#pragma once

#include "base/Path.h"

#include <string>
#include <vector>

namespace norvanta {

// For each name (as `find` takes it, the places that fit it best first, or REGION,SUB-REGION,NAME
// for one place), the place's line "R,S,NAME" and its origin (OriginDetails), in UTF-8; "NAME: no
// such place\n" for a name nothing fits. Raises EInOutError when Norvanta.csv cannot be read;
// a missing or unreadable origin file means no known origins.
std::string OriginReport(const TPath& programFolder, const std::vector<std::string>& names,
                         bool& allFound);

} // namespace norvanta
