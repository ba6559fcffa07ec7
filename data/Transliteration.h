// Latin letters for text in any script, through ICU: "Москва" -> "Moskva", "北京" -> "Bei Jing",
// "Ł" -> "L". Used for the characters that Windows-1252 cannot hold.
#pragma once

#include <string>
#include <string_view>

namespace norvanta {

// The UTF-8 text written in plain Latin letters (ASCII where ICU knows a reading). Words taken
// from a script without letter case start with a capital. Thread-safe.
std::string TransliterateToLatin(std::string_view utf8);

// The UTF-8 text in Unicode's composed form (NFC): a letter and its combining accents become one
// character where Unicode has one.
std::string ComposeUtf8(std::string_view utf8);

} // namespace norvanta
