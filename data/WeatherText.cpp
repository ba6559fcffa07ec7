#include "data/WeatherText.h"

#include "data/Ansi.h"
#include "data/LocationRecord.h"

#include <algorithm>

namespace norvanta {

namespace {

// Latin Extended-A (U+0100..U+017F) by its base letters; "?" where there is none. The letters of
// that block that Windows-1252 holds (Œ œ Š š Ÿ Ž ž) never get here.
constexpr const char kLatinExtendedA[] = "AaAaAaCcCcCcCcDd"
                                         "DdEeEeEeEeEeGgGg"
                                         "GgGgHhHhIiIiIiIi"
                                         "Ii??JjKkkLlLlLlL"
                                         "lLlNnNnNnnNnOoOo"
                                         "OoOoRrRrRrSsSsSs"
                                         "SsTtTtTtUuUuUuUu"
                                         "UuUuWwYyYZzZzZzs";
static_assert(sizeof(kLatinExtendedA) == 129);

// The closest Windows-1252 character of a code point outside that code page, or 0 to drop it.
char CloseLetter(char32_t u) {
    if (u >= 0x100 && u < 0x180)
        return kLatinExtendedA[u - 0x100];
    switch (u) {
    case 0x0218: // Ș
        return 'S';
    case 0x0219:
        return 's';
    case 0x021A: // Ț
        return 'T';
    case 0x021B:
        return 't';
    case 0x2010: // hyphens and the minus sign
    case 0x2011:
    case 0x2012:
    case 0x2212:
        return '-';
    case 0x201B:
        return '\'';
    case 0x201F:
        return '"';
    default:
        break;
    }
    if (u >= 0x0300 && u < 0x0370) // combining accents: the base letter before them stays
        return 0;
    return '?';
}

// Decodes one UTF-8 sequence at `i`; false for a malformed or overlong one.
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& u) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t len;
    if (b < 0x80) {
        u = b;
        ++i;
        return true;
    } else if (b >= 0xC2 && b < 0xE0) {
        u = b & 0x1F;
        len = 2;
    } else if (b >= 0xE0 && b < 0xF0) {
        u = b & 0x0F;
        len = 3;
    } else if (b >= 0xF0 && b < 0xF5) {
        u = b & 0x07;
        len = 4;
    } else {
        return false;
    }
    if (i + len > s.size())
        return false;
    for (size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return false;
        u = (u << 6) | (c & 0x3F);
    }
    if ((len == 3 && u < 0x800) || (len == 4 && (u < 0x10000 || u > 0x10FFFF)) ||
        (u >= 0xD800 && u < 0xE000))
        return false;
    i += len;
    return true;
}

bool ValidUtf8(std::string_view s, bool& high) {
    high = false;
    char32_t u;
    for (size_t i = 0; i < s.size();) {
        if (!DecodeUtf8(s, i, u))
            return false;
        high = high || u >= 0x80;
    }
    return true;
}

} // namespace

bool LooksLikeUtf8(std::string_view text) {
    // Most lines are plain ASCII: settle those without decoding.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c & 0x80; }))
        return false;
    bool high;
    return ValidUtf8(text, high) && high;
}

TWeatherText WeatherTextToAnsi(std::string_view text) {
    TWeatherText out;
    bool high;
    if (!ValidUtf8(text, high) || !high) {
        out.Ansi = text;
        return out;
    }
    out.Ansi.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        char32_t u;
        DecodeUtf8(text, i, u);
        // Utf8ToAnsi gives "?" for a character the code page lacks.
        std::string encoded = Utf8ToAnsi(text.substr(start, i - start));
        if (encoded != "?" || u == '?') {
            out.Ansi += encoded;
            continue;
        }
        out.Changed = true;
        if (char c = CloseLetter(u))
            out.Ansi += c;
    }
    return out;
}

std::string SourcePlaceName(std::string_view ansi) {
    std::string name(ansi);
    for (char& c : name)
        if (c == ',' || static_cast<unsigned char>(c) < 32 || c == 127)
            c = ' ';
    std::string_view cut = TrimControl(name);
    if (cut.size() > kPlaceNameMax)
        cut = TrimControl(cut.substr(0, kPlaceNameMax));
    return std::string(cut);
}

} // namespace norvanta
