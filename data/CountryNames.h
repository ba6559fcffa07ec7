// Countries by their ISO 3166 codes, named in English through ICU, and the region name a country
// gets in the region index.
#pragma once

#include <string>
#include <string_view>

namespace norvanta {

// The English name (UTF-8) of the country with this two- or three-letter code, case ignored:
// "DEU" and "de" give "Germany". Empty for a code ICU does not know.
std::string CountryNameOfCode(std::string_view code);

// The length of the country that `text` ends with: the longest English country name (as ICU
// names it, with `separator` standing for each blank) or ISO 3166 code (two or three letters),
// case ignored, that stands there as a whole word (at the start or after `separator`); 0 for
// none. "Christchurch Canterbury New Zealand" ends with "New Zealand", "HAVANA/JOSE_MARTI_CUB"
// (separator "_") with "CUB".
size_t CountryAtEnd(std::string_view text, char separator);

// A region name made from program text (Windows-1252) by the safe-name rules: it names the
// region's database file and an entry of the region index, so the characters that a file name on
// Windows or an INI entry name cannot hold (\ / : * ? " < > | = [ ] ; and control characters)
// become blanks, runs of blanks become one, and blanks and dots at either end are removed.
std::string SafeRegionName(std::string_view ansi);

} // namespace norvanta
