// Numbers as text, independent of the user's locale: the full stop is the decimal separator.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace norvanta {

// The integer syntax shared by source fields, INI values and registry text values: an optional
// "+" or "-", then decimal digits within the signed 32-bit range, or at most eight hexadecimal
// digits after "$", "x", "X", "0x" or "0X" taken as the 32 bits of the result. Nothing may follow.
// Returns false for any other text, the empty text included.
bool TryStrToInt(std::string_view text, int32_t& value);

// The value of one to eight hexadecimal digits of either case. Returns false for no digits, more
// than eight, or any other character.
bool TryHexToUInt32(std::string_view digits, uint32_t& value);

// Appends the lowest `count` (1..8) hexadecimal digits of `value`, lower case with leading zeros:
// AppendHexDigits(out, 0x1F, 2) appends "1f".
void AppendHexDigits(std::string& out, uint32_t value, int count);

// TryStrToInt with a default for text that is no such number.
int32_t StrToIntDef(std::string_view text, int32_t defaultValue);

// TryStrToInt that raises EConvertError "'%s' is not a valid integer value" for any other text.
int32_t StrToInt(std::string_view text);

enum class TFloatResult { Ok, NotANumber, Overflow };

// The float syntax of the source fields: optional blanks (" "), an optional "+" or "-",
// digits with an optional "." and fraction digits (".5" and "5." too, but not "."), an optional
// exponent ("E" or "e", optional sign, digits), optional blanks. The value is rounded to the
// nearest extended (64-bit mantissa) value, then to the nearest 4-byte float; a value too small
// becomes the nearest float, 0 included. Overflow when the float would be infinite; `value` is
// set only for Ok.
TFloatResult TryStrToFloat(std::string_view text, float& value);

// TryStrToFloat that raises EConvertError "'%s' is not a valid floating point value" or
// EOverflow "Floating point overflow".
float StrToFloat(std::string_view text);

// `value` with exactly `decimals` decimals (0..60), halves of its exact binary value rounded away
// from zero (2.5 -> "3", 0.125 -> "0.13", 2.675f -> "2.67" since it is really 2.67499995...).
// A value that rounds to zero has no minus sign. Infinite and NaN give "INF", "-INF", "NAN".
std::string FloatToFixed(double value, int decimals);

// Replaces each "%[-][width][.decimals]f" item of `pattern` in turn by the next value, formatted as
// FloatToFixed (width pads with blanks, on the left or, with "-", on the right; no ".decimals"
// means 6); "%%" gives "%"; other text is copied. E.g. "%0.1f/%0.1f °C" with {26.5, 18.2}.
// Raises EConvertError "Format '%s' invalid or incompatible with argument" for any other item
// or too few values.
std::string FormatFixed(std::string_view pattern, std::initializer_list<double> values);

// The shortest text that TryStrToFloat reads back to the very same float (all 32 bits, so "-0"
// for negative zero), e.g. "59.9", "1e-45". Infinite and NaN give "INF", "-INF", "NAN", which
// are no numbers to TryStrToFloat.
std::string FloatToShortText(float value);

} // namespace norvanta
