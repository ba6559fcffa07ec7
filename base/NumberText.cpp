#include "base/NumberText.h"

namespace norvanta {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool TryHexToUInt32(std::string_view digits, uint32_t& value) {
    if (digits.empty() || digits.size() > 8)
        return false;
    uint32_t bits = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0)
            return false;
        bits = (bits << 4) | static_cast<uint32_t>(d);
    }
    value = bits;
    return true;
}

void AppendHexDigits(std::string& out, uint32_t value, int count) {
    static const char digits[] = "0123456789abcdef";
    for (int shift = 4 * (count - 1); shift >= 0; shift -= 4)
        out += digits[(value >> shift) & 15];
}

bool TryStrToInt(std::string_view text, int32_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string_view rest = text.substr(i);
    bool hex = false;
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        hex = true;
        rest.remove_prefix(1);
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        hex = true;
        rest.remove_prefix(2);
    }
    if (rest.empty())
        return false;
    if (hex) {
        uint32_t bits = 0;
        if (!TryHexToUInt32(rest, bits))
            return false;
        if (negative)
            bits = 0u - bits;
        value = static_cast<int32_t>(bits);
        return true;
    }
    int64_t magnitude = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL)
            return false;
    }
    if (negative)
        magnitude = -magnitude;
    if (magnitude > INT32_MAX || magnitude < INT32_MIN)
        return false;
    value = static_cast<int32_t>(magnitude);
    return true;
}

int32_t StrToIntDef(std::string_view text, int32_t defaultValue) {
    int32_t value;
    return TryStrToInt(text, value) ? value : defaultValue;
}

} // namespace norvanta

// ---------------------------------------------------------------------------------------------
// Floating point text.

#include "base/Ansi.h"
#include "base/Errors.h"
#include "base/Strings.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace norvanta {

namespace {

// Powers of ten exactly representable in the 64-bit mantissa of long double: 5^27 < 2^64.
constexpr long double kPow10[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                  1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L,
                                  1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
constexpr int kMaxExactPow10 = 27;
constexpr int kMaxFastDigits = 19; // any 19 digits fit a uint64 and the long double mantissa
constexpr int64_t kExponentCap = 1000000000000LL;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

float WithSign(float magnitude, bool negative) {
    return negative ? -magnitude : magnitude;
}

} // namespace

// The value is first rounded to extended precision, then to float, as the program's numbers
// always were. Rounding twice can differ from rounding once near a float tie, so both steps are
// done for real, never replaced by a single decimal->float or decimal->double conversion:
//  - Fast path: at most 19 significant digits M and a decimal exponent E with |E| <= 27. M and
//    10^|E| are both exact in long double (M < 2^64, 5^27 < 2^64), and one IEEE multiplication or
//    division rounds exactly once, so M * 10^E (or M / 10^-E) is the correctly rounded extended
//    value. The cast to float is the second rounding. This covers every ordinary source field.
//  - Values certainly above 1e39 overflow and values certainly below 1e-46 (less than half the
//    smallest float) become zero without further work.
//  - Anything else goes through std::from_chars for long double, which rounds correctly and
//    ignores the locale, on a text rebuilt from the digits already checked here.
TFloatResult TryStrToFloat(std::string_view text, float& value) {
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t intBegin = i;
    uint64_t mantissa = 0;
    int significant = 0; // digits held in mantissa
    bool droppedNonZero = false;
    int64_t scale = 0; // decimal exponent of the mantissa's last digit, before the exponent part
    while (i < n && IsDigit(text[i])) {
        int d = text[i] - '0';
        if (mantissa == 0 && d == 0) {
        } else if (significant < kMaxFastDigits) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(d);
            ++significant;
        } else {
            droppedNonZero |= d != 0;
            ++scale;
        }
        ++i;
    }
    const size_t intEnd = i;
    size_t fracBegin = i, fracEnd = i;
    if (i < n && text[i] == '.') {
        fracBegin = ++i;
        while (i < n && IsDigit(text[i])) {
            int d = text[i] - '0';
            if (mantissa == 0 && d == 0) {
                --scale;
            } else if (significant < kMaxFastDigits) {
                mantissa = mantissa * 10 + static_cast<uint64_t>(d);
                ++significant;
                --scale;
            } else {
                droppedNonZero |= d != 0;
            }
            ++i;
        }
        fracEnd = i;
    }
    if (intEnd == intBegin && fracEnd == fracBegin)
        return TFloatResult::NotANumber;
    int64_t exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            expNegative = text[i] == '-';
            ++i;
        }
        if (i >= n || !IsDigit(text[i]))
            return TFloatResult::NotANumber;
        while (i < n && IsDigit(text[i])) {
            if (exponent < kExponentCap)
                exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (expNegative)
            exponent = -exponent;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return TFloatResult::NotANumber;

    if (mantissa == 0) {
        value = WithSign(0.0f, negative);
        return TFloatResult::Ok;
    }
    const int64_t e = scale + exponent;
    long double extended;
    if (!droppedNonZero && e >= -kMaxExactPow10 && e <= kMaxExactPow10) {
        extended = e >= 0 ? static_cast<long double>(mantissa) * kPow10[e]
                          : static_cast<long double>(mantissa) / kPow10[-e];
    } else if (significant - 1 + e >= 39) {
        return TFloatResult::Overflow;
    } else if (significant + e <= -46) {
        value = WithSign(0.0f, negative);
        return TFloatResult::Ok;
    } else {
        std::string digits;
        digits.reserve(intEnd - intBegin + fracEnd - fracBegin + 24);
        digits.append(text.substr(intBegin, intEnd - intBegin));
        digits.append(text.substr(fracBegin, fracEnd - fracBegin));
        digits += 'e';
        digits += std::to_string(exponent - static_cast<int64_t>(fracEnd - fracBegin));
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), extended);
        if (ec != std::errc() || ptr != digits.data() + digits.size())
            return TFloatResult::NotANumber; // cannot happen: the digits were checked above
    }
    float rounded = static_cast<float>(extended);
    if (std::isinf(rounded))
        return TFloatResult::Overflow;
    value = WithSign(rounded, negative);
    return TFloatResult::Ok;
}

namespace {

// A field (program text) quoted in an error message, which is UTF-8 like every message.
std::string QuotedField(std::string_view text) {
    return AnsiToUtf8(QuotedText(text));
}

} // namespace

float StrToFloat(std::string_view text) {
    float value = 0;
    switch (TryStrToFloat(text, value)) {
    case TFloatResult::Ok:
        return value;
    case TFloatResult::Overflow:
        throw EOverflow("Floating point overflow");
    default:
        throw EConvertError(QuotedField(text) + " is not a valid floating point value");
    }
}

int32_t StrToInt(std::string_view text) {
    int32_t value;
    if (!TryStrToInt(text, value))
        throw EConvertError(QuotedField(text) + " is not a valid integer value");
    return value;
}

std::string FloatToFixed(double value, int decimals) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    decimals = std::clamp(decimals, 0, 60);
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    // Enough fraction digits to write the binary value exactly, so that the rounding below sees
    // the true value: 2.675f is 2.67499995..., not a half.
    int binaryExponent = 0;
    std::frexp(magnitude, &binaryExponent);
    const int exactDigits = magnitude == 0 ? 0 : std::clamp(53 - binaryExponent, 0, 1100);
    char buffer[1600];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed,
                                std::max(exactDigits, decimals + 1));
    std::string_view exact(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t point = exact.find('.');
    std::string digits(exact.substr(0, point)); // integer part, then the kept decimals
    digits.append(exact.substr(point + 1, static_cast<size_t>(decimals)));
    if (exact[point + 1 + static_cast<size_t>(decimals)] >= '5') {
        size_t k = digits.size();
        while (k > 0 && digits[k - 1] == '9')
            digits[--k] = '0';
        if (k == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[k - 1];
    }
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string out;
    if (negative && !zero)
        out += '-';
    const size_t intDigits = digits.size() - static_cast<size_t>(decimals);
    out.append(digits, 0, intDigits);
    if (decimals > 0) {
        out += '.';
        out.append(digits, intDigits, std::string::npos);
    }
    return out;
}

std::string FormatFixed(std::string_view pattern, std::initializer_list<double> values) {
    auto invalid = [&] {
        return EConvertError("Format '" + std::string(pattern) +
                             "' invalid or incompatible with argument");
    };
    std::string out;
    auto next = values.begin();
    size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i < pattern.size() && pattern[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        bool left = false;
        if (i < pattern.size() && pattern[i] == '-') {
            left = true;
            ++i;
        }
        size_t width = 0;
        while (i < pattern.size() && IsDigit(pattern[i]) && width < 1000)
            width = width * 10 + static_cast<size_t>(pattern[i++] - '0');
        int decimals = 6;
        if (i < pattern.size() && pattern[i] == '.') {
            ++i;
            decimals = 0;
            while (i < pattern.size() && IsDigit(pattern[i]) && decimals < 1000)
                decimals = decimals * 10 + (pattern[i++] - '0');
        }
        if (i >= pattern.size() || (pattern[i] != 'f' && pattern[i] != 'F') || next == values.end())
            throw invalid();
        ++i;
        std::string item = FloatToFixed(*next++, decimals);
        if (item.size() < width) {
            if (left)
                item.append(width - item.size(), ' ');
            else
                item.insert(0, width - item.size(), ' ');
        }
        out += item;
    }
    return out;
}

std::string FloatToShortText(float value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    char buffer[160];
    auto readsBack = [&](std::string_view text) {
        float back = 0;
        return TryStrToFloat(text, back) == TFloatResult::Ok &&
               std::bit_cast<uint32_t>(back) == std::bit_cast<uint32_t>(value);
    };
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view shortest(buffer, static_cast<size_t>(result.ptr - buffer));
    if (readsBack(shortest))
        return std::string(shortest);
    // The shortest correctly rounded text can miss by the double rounding near a float tie; more
    // digits always get there, at the latest with the exact value (at most 112 digits).
    for (int precision = 1; precision <= 150; ++precision) {
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                               precision);
        std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
        if (readsBack(text))
            return std::string(text);
    }
    return std::string(shortest);
}

} // namespace norvanta
