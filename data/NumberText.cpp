/*
 * Parses a signed 32-bit integer in three steps, the sign, then a hexadecimal prefix, then the
 * digits, with a loop of its own for each base.
 */
#include "NumberText.h"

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

// On false, value keeps what the caller had in it.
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
        // Eight digits fill the 32 bits, so "$FFFFFFFF" gives -1 and "-$1" gives the same; a ninth
        // digit would push the first one out.
        if (rest.size() > 8)
            return false;
        uint32_t bits = 0;
        for (char c : rest) {
            int d = HexDigit(c);
            if (d < 0)
                return false;
            bits = (bits << 4) | static_cast<uint32_t>(d);
        }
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
        // Stopping here keeps a long run of digits from overflowing the 64-bit sum. The limit is
        // one above INT32_MAX so that "-2147483648" gets through; "2147483648" without the sign is
        // turned down by the range test below.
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
