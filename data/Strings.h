// The list of texts that the text operations fill and take (the source line's fields, an INI
// file's sections). suite/QvIniFiles.h declares the same alias.
#pragma once

#include <string>
#include <vector>

namespace norvanta {

using TStrings = std::vector<std::string>;

} // namespace norvanta
