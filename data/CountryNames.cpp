#include "data/CountryNames.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cctype>
#include <map>
#include <mutex>
#include <vector>

namespace norvanta {

namespace {

std::string Upper(std::string_view code) {
    std::string out(code);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Three-letter codes to two-letter ones, built once from ICU's list of countries.
const std::map<std::string, std::string>& ThreeToTwo() {
    static std::map<std::string, std::string> map;
    static std::once_flag made;
    std::call_once(made, [] {
        for (const char* const* two = icu::Locale::getISOCountries(); *two; ++two) {
            const icu::Locale locale("", *two);
            if (const char* three = locale.getISO3Country(); three && *three)
                map[three] = *two;
        }
    });
    return map;
}

} // namespace

namespace {

std::string LookUpCountryName(std::string two) {
    if (two.size() == 3) {
        const auto& map = ThreeToTwo();
        const auto it = map.find(two);
        if (it == map.end())
            return {};
        two = it->second;
    }
    if (two.size() != 2 || !std::isalpha(static_cast<unsigned char>(two[0])) ||
        !std::isalpha(static_cast<unsigned char>(two[1])))
        return {};
    const icu::Locale locale("", two.c_str());
    icu::UnicodeString name;
    locale.getDisplayCountry(icu::Locale::getEnglish(), name);
    std::string out;
    name.toUTF8String(out);
    // ICU echoes a code it has no name for.
    return out == two ? std::string() : out;
}

} // namespace

std::string CountryNameOfCode(std::string_view code) {
    // A table names the same few hundred countries thousands of times: each is looked up once.
    static std::mutex lock;
    static std::map<std::string, std::string> known;
    std::string key = Upper(code);
    std::lock_guard<std::mutex> guard(lock);
    auto it = known.find(key);
    if (it == known.end())
        it = known.emplace(key, LookUpCountryName(key)).first;
    return it->second;
}

namespace {

// Every ISO 3166 code and English country name, upper case, blanks kept.
const std::vector<std::string>& CountryWords() {
    static std::vector<std::string> words;
    static std::once_flag made;
    std::call_once(made, [] {
        for (const char* const* two = icu::Locale::getISOCountries(); *two; ++two) {
            words.push_back(*two);
            const std::string name = Upper(CountryNameOfCode(*two));
            if (!name.empty())
                words.push_back(name);
        }
        for (const auto& entry : ThreeToTwo())
            words.push_back(entry.first);
    });
    return words;
}

} // namespace

size_t CountryAtEnd(std::string_view text, char separator) {
    size_t best = 0;
    for (const std::string& word : CountryWords()) {
        if (word.size() > text.size() || word.size() <= best)
            continue;
        const size_t at = text.size() - word.size();
        if (at > 0 && text[at - 1] != separator)
            continue;
        bool same = true;
        for (size_t i = 0; same && i < word.size(); ++i) {
            const char expected = word[i] == ' ' ? separator : word[i];
            same = std::toupper(static_cast<unsigned char>(text[at + i])) ==
                   static_cast<unsigned char>(expected);
        }
        if (same)
            best = word.size();
    }
    return best;
}

std::string SafeRegionName(std::string_view ansi) {
    std::string out;
    for (char ch : ansi) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unsafe = c < 32 || c == 127 ||
                            std::string_view("\\/:*?\"<>|=[];").find(ch) != std::string_view::npos;
        const char put = unsafe ? ' ' : ch;
        if (put == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += put;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    size_t lead = 0;
    while (lead < out.size() && out[lead] == '.')
        ++lead;
    return out.substr(lead);
}

} // namespace norvanta
