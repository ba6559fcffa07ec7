// Numbers as text, independent of the user's locale: the full stop is the decimal separator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace norvanta {

// The integer syntax shared by source fields, INI values and registry text values: an optional
// "+" or "-", then decimal digits within the signed 32-bit range, or at most eight hexadecimal
// digits after "$", "x", "X", "0x" or "0X" taken as the 32 bits of the result. Nothing may follow.
// Returns false for any other text, the empty text included.
bool TryStrToInt(std::string_view text, int32_t& value);

// TryStrToInt with a default for text that is no such number.
int32_t StrToIntDef(std::string_view text, int32_t defaultValue);

} // namespace norvanta
