// The source line of Norvanta.csv and the small text operations other parts share.
#pragma once

#include "base/Strings.h"
#include "data/LocationRecord.h"

#include <string>
#include <string_view>

namespace norvanta {

// Empties `list` and fills it with the fields of `line`, split at `delimiter`. Every field loses
// its leading characters of code <= 32; a field followed by a delimiter keeps its trailing ones,
// the last field loses them; a delimiter at the end adds no empty field; a blank line gives none.
// Never fails.
void SplitFields(std::string_view line, char delimiter, TStrings& list);

// Fills all 14 fields of `record` from fields[0..13] in record order (fields after the 14th are
// ignored). Raises at the first field that cannot be taken, the earlier ones already stored:
//   EConvertError "'%s' is not a valid integer value"         (fields 1, 2)
//   EConvertError "'%s' is not a valid floating point value"  (fields 4 to 14)
//   EOverflow "Floating point overflow"                       (beyond the 4-byte float range)
//   EStringListError "List index out of bounds (%d)"          (missing field, numbered from 0)
// The name (field 3) is cut to its first 30 bytes.
void FieldsToRecord(const TStrings& fields, TLocationRecord& record);

// Field number n (from 1) of `text` split at `delimiter`, with the leading characters of code <= 32
// of each field removed; the field keeps its trailing blanks when a delimiter follows it. A field
// beyond the last one, and n <= 0, give an empty text. Never fails.
std::string NthField(int n, char delimiter, std::string_view text);

// The magnitude of `value` formatted by `pattern` (e.g. "%0.2f", halves rounded away from zero,
// full stop), followed by `positive` when value >= 0, else by `negative`: -33.125 with "N", "S",
// "%0.2f" gives "33.13S". Never fails for a pattern with one "%0.Nf" item.
std::string FormatHemisphere(float value, std::string_view positive, std::string_view negative,
                             std::string_view pattern);

} // namespace norvanta
