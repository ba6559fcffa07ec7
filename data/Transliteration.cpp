#include "data/Transliteration.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace norvanta {

namespace {

struct TTransliterator {
    std::mutex Lock; // an ICU transliterator is not safe to share between threads
    std::unique_ptr<icu::Transliterator> Latin;
};

TTransliterator& Shared() {
    static TTransliterator t;
    static std::once_flag made;
    std::call_once(made, [] {
        UErrorCode status = U_ZERO_ERROR;
        t.Latin.reset(icu::Transliterator::createInstance(
            "Any-Latin; Latin-ASCII; [:Nonspacing Mark:] Remove", UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            t.Latin.reset();
    });
    return t;
}

} // namespace

std::string ComposeUtf8(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::string(utf8);
    icu::UnicodeString composed =
        nfc->normalize(icu::UnicodeString::fromUTF8(
                           icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size()))),
                       status);
    if (U_FAILURE(status))
        return std::string(utf8);
    std::string out;
    composed.toUTF8String(out);
    return out;
}

std::string TransliterateToLatin(std::string_view utf8) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    bool caseless = false;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        if (u_isalpha(c) && !u_isUUppercase(c) && !u_isULowercase(c))
            caseless = true;
        i += U16_LENGTH(c);
    }
    TTransliterator& t = Shared();
    {
        std::lock_guard<std::mutex> lock(t.Lock);
        if (t.Latin)
            t.Latin->transliterate(text);
    }
    if (caseless) {
        // Readings of a script without case come in small letters: capitalise each word.
        bool start = true;
        for (int32_t i = 0; i < text.length(); ++i) {
            const UChar c = text.charAt(i);
            if (start && u_islower(c))
                text.setCharAt(i, static_cast<UChar>(u_toupper(c)));
            start = !u_isalpha(c);
        }
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace norvanta
