// Small text helpers shared by every layer: the list of texts that the text operations fill and
// take (a source line's fields, an INI file's sections), trimming, and the check for characters
// that would break a line-based file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

using TStrings = std::vector<std::string>;

// `text` without the characters at either end for which `trimmed` is true.
std::string_view TrimWhere(std::string_view text, bool (*trimmed)(char));

// `text` without the characters at its start for which `trimmed` is true.
std::string_view TrimLeftWhere(std::string_view text, bool (*trimmed)(char));

// `text` in single quotes for a message: whole when it is of a sensible length (64 bytes), else its
// start and "...", so that a runaway field (a megabyte without a comma) makes a short message.
// The bytes are not converted: the caller quotes text of one kind and converts the message.
std::string QuotedText(std::string_view text);

// True when `text` holds a carriage return, a line feed or a NUL: a value that a line-based file
// (an INI file, a registry file) cannot hold as it stands.
bool HasLineBreakOrNul(std::string_view text);

} // namespace norvanta
