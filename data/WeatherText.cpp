#include "data/WeatherText.h"

#include "base/Ansi.h"
#include "data/LocationRecord.h"
#include "data/Transliteration.h"

#include <algorithm>

namespace norvanta {

namespace {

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
    // An accent given as a combining mark joins its letter first, so that "e" and U+0301 become
    // the code page's "é".
    const std::string composed = ComposeUtf8(text);
    std::string_view rest = composed;
    out.Ansi.reserve(rest.size());
    // Characters the code page lacks go to ICU a run at a time, so that a word keeps its context.
    std::string run;
    auto flush = [&] {
        if (run.empty())
            return;
        out.Changed = true;
        const std::string latin = TransliterateToLatin(run);
        char32_t u = 0;
        for (size_t i = 0; i < latin.size();) {
            const size_t start = i;
            if (!DecodeUtf8(latin, i, u)) {
                ++i;
                continue;
            }
            std::string encoded = Utf8ToAnsi(std::string_view(latin).substr(start, i - start));
            if (encoded != "?" || u == '?')
                out.Ansi += encoded; // what ICU has no reading for is left out, never a "?"
        }
        run.clear();
    };
    for (size_t i = 0; i < rest.size();) {
        const size_t start = i;
        char32_t u = 0;
        DecodeUtf8(rest, i, u);
        const std::string_view character = rest.substr(start, i - start);
        // Utf8ToAnsi gives "?" for a character the code page lacks.
        std::string encoded = Utf8ToAnsi(character);
        if (encoded != "?" || u == '?') {
            flush();
            out.Ansi += encoded;
        } else {
            run += character;
        }
    }
    flush();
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
