#include "data/NameMatch.h"

#include "data/LetterFilter.h"

#include <algorithm>
#include <array>
#include <span>

namespace norvanta {

namespace {

// What a Windows-1252 byte becomes in a folded word: one or two letters or digits, or none where
// it parts words; with the bits of TFoldedName::TWord::Letters they set.
struct TFold {
    uint8_t Length;
    char Text[2];
    uint64_t Letters;
};
using TFoldTable = std::array<TFold, 256>;

uint64_t LetterBit(char c) {
    return uint64_t{1} << (c >= 'a' ? c - 'a' : 26 + c - '0');
}

TFoldTable MakeFoldTable() {
    TFoldTable table{};
    const auto set = [&table](int c, std::string_view folded) {
        TFold& fold = table[c];
        fold.Length = static_cast<uint8_t>(folded.size());
        for (std::size_t i = 0; i < folded.size(); ++i) {
            fold.Text[i] = folded[i];
            fold.Letters |= LetterBit(folded[i]);
        }
    };
    const std::string_view letters = "abcdefghijklmnopqrstuvwxyz", digits = "0123456789";
    for (int i = 0; i < 26; ++i) {
        set('a' + i, letters.substr(i, 1));
        set('A' + i, letters.substr(i, 1));
    }
    for (int i = 0; i < 10; ++i)
        set('0' + i, digits.substr(i, 1));
    const auto range = [&set](int from, int to, std::string_view folded) {
        for (int c = from; c <= to; ++c) {
            set(c, folded);
            set(c + 0x20, folded);
        }
    };
    // The accented capitals of Latin-1; the small letters are 0x20 above them.
    range(0xC0, 0xC5, "a");
    range(0xC6, 0xC6, "ae");
    range(0xC7, 0xC7, "c");
    range(0xC8, 0xCB, "e");
    range(0xCC, 0xCF, "i");
    range(0xD0, 0xD0, "d");
    range(0xD1, 0xD1, "n");
    range(0xD2, 0xD6, "o");
    range(0xD8, 0xD8, "o");
    range(0xD9, 0xDC, "u");
    range(0xDD, 0xDD, "y");
    range(0xDE, 0xDE, "th");
    set(0xDF, "ss");
    set(0xFF, "y");
    // The letters Windows-1252 adds in 0x80..0x9F.
    set(0x83, "f");
    set(0x8A, "s");
    set(0x9A, "s");
    set(0x8C, "oe");
    set(0x9C, "oe");
    set(0x8E, "z");
    set(0x9E, "z");
    set(0x9F, "y");
    return table;
}

const TFoldTable& FoldTable() {
    static const TFoldTable table = MakeFoldTable();
    return table;
}

// The letters each byte gives, as the fold table holds them.
std::span<const uint64_t, 256> ByteLetters() {
    static const std::array<uint64_t, 256> letters = [] {
        std::array<uint64_t, 256> out{};
        for (std::size_t c = 0; c < 256; ++c)
            out[c] = FoldTable()[c].Letters;
        return out;
    }();
    return letters;
}

// True when `a` and `b` differ by at most one letter wrong, missing or extra, or one pair of
// neighbours swapped.
bool WithinOneEdit(std::string_view a, std::string_view b) {
    if (a.size() > b.size())
        std::swap(a, b);
    if (b.size() - a.size() > 1)
        return false;
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i])
        ++i;
    if (i == a.size())
        return true;
    if (a.size() < b.size())
        return a.substr(i) == b.substr(i + 1);
    if (a.substr(i + 1) == b.substr(i + 1))
        return true;
    return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
           a.substr(i + 2) == b.substr(i + 2);
}

} // namespace

void AppendFoldedName(std::string_view ansi, std::string& out) {
    thread_local TFoldedName folded;
    folded.Assign(ansi);
    if (!out.empty() && !folded.Text().empty())
        out += ' ';
    out += folded.Text();
}

void TFoldedName::Assign(std::string_view ansi) {
    const TFoldTable& table = FoldTable();
    // A byte gives at most two letters, and a blank before them where it begins a word.
    if (FText.size() < 3 * ansi.size())
        FText.resize(3 * ansi.size());
    char* const begin = FText.data();
    char* out = begin;
    FWords.clear();
    bool inWord = false;
    for (unsigned char c : ansi) {
        const TFold& fold = table[c];
        if (fold.Length == 0) {
            if (inWord)
                FWords.back().End = static_cast<uint32_t>(out - begin);
            inWord = false;
            continue;
        }
        if (!inWord) {
            if (out != begin)
                *out++ = ' ';
            FWords.push_back({static_cast<uint32_t>(out - begin), 0, 0});
            inWord = true;
        }
        out[0] = fold.Text[0];
        if (fold.Length == 2)
            out[1] = fold.Text[1];
        out += fold.Length;
        FWords.back().Letters |= fold.Letters;
    }
    if (inWord)
        FWords.back().End = static_cast<uint32_t>(out - begin);
    FLength = static_cast<std::size_t>(out - begin);
}

std::string FoldName(std::string_view ansi) {
    std::string out;
    AppendFoldedName(ansi, out);
    return out;
}

std::optional<int> WordFit(std::string_view typed, std::string_view nameWord) {
    if (typed.empty())
        return std::nullopt;
    if (nameWord.starts_with(typed))
        return typed.size() == nameWord.size() ? 0 : 1;
    if (typed.size() < TypoMinLength)
        return std::nullopt;
    if (WithinOneEdit(typed, nameWord))
        return 2;
    // A word still being typed: one typo away from the name word's beginning of about its length.
    for (std::size_t length = typed.size() - 1; length <= typed.size() + 1; ++length) {
        if (length < nameWord.size() && WithinOneEdit(typed, nameWord.substr(0, length)))
            return 3;
    }
    return std::nullopt;
}

bool RankedBefore(const TNameHit& a, const TNameHit& b) {
    if (a.Score != b.Score)
        return a.Score < b.Score;
    if (a.Length != b.Length)
        return a.Length < b.Length;
    return a.Index < b.Index;
}

TNameQuery::TNameQuery(std::string_view ansi) {
    TFoldedName folded;
    folded.Assign(ansi);
    for (const TFoldedName::TWord& word : folded.Words()) {
        FWords.emplace_back(folded.Word(word));
        FLetters.push_back(word.Letters);
        FTypos.push_back(word.End - word.Start >= TypoMinLength ? 1 : 0);
        // One typo changes the first letter, or the second, or puts one before them: a word
        // that fits begins with the first or the second typed letter at its first or second
        // letter; without a typo it begins with the first.
        const std::string& typed = FWords.back();
        FStarts.push_back(LetterBit(typed[0]) | (FTypos.back() ? LetterBit(typed[1]) : 0));
    }
    std::vector<TLetterFilter::TTyped> typed;
    for (std::size_t q = 0; q < std::min(FWords.size(), TLetterFilter::MaxWords); ++q)
        typed.push_back({FLetters[q], FTypos[q] != 0, FStarts[q]});
    if (!typed.empty())
        FFilter = TLetterFilter::Make(ByteLetters(), typed);
}

namespace {

// Whether a word holding `letters` may fit a typed word of the letters `need`: at most `typo`
// (0 or 1) of them are missing from it.
inline bool HoldsLetters(uint64_t need, uint64_t typo, uint64_t letters) {
    const uint64_t missing = need & ~letters;
    return (missing & (missing - typo)) == 0;
}

// TNameQuery::MayFit for `Typed` typed words, their letters and typo allowances in registers.
template <std::size_t Typed>
bool MayFitWords(std::string_view ansi, const uint64_t* required, const uint64_t* typos,
                 const uint64_t* startLetters) {
    const TFoldTable& table = FoldTable();
    std::array<uint64_t, Typed> need{}, typo{}, starts{};
    for (std::size_t q = 0; q < Typed; ++q) {
        need[q] = required[q];
        typo[q] = typos[q];
        starts[q] = startLetters[q];
    }
    const auto holds = [&](std::size_t q, uint64_t letters) {
        return HoldsLetters(need[q], typo[q], letters);
    };
    // First the letters of the whole name, at one operation a byte: most names lack some.
    uint64_t inName = 0;
    for (unsigned char c : ansi)
        inName |= table[c].Letters;
    for (std::size_t q = 0; q < Typed; ++q) {
        if (!holds(q, inName))
            return false;
    }
    constexpr uint64_t all = (uint64_t{1} << Typed) - 1;
    uint64_t fitted = 0; // bit q: a word may fit typed word q
    // The letters of the word so far: they only grow within a word, so looking after every byte
    // finds what looking at the word's end would.
    uint64_t letters = 0;
    // The letters of the word's first byte and of its second, and how far into the word.
    uint64_t first = 0, second = 0;
    std::size_t at = 0;
    for (unsigned char c : ansi) {
        const uint64_t bits = table[c].Letters;
        const uint64_t inWord = bits == 0 ? 0 : ~uint64_t{0};
        letters = (letters | bits) & inWord;
        at = (at + 1) & inWord;
        first = at == 1 ? bits : first & inWord;
        second = at == 2 ? bits : second & inWord;
        for (std::size_t q = 0; q < Typed; ++q) {
            const uint64_t begun = (first | (typo[q] ? second : 0)) & starts[q];
            fitted |= uint64_t{begun != 0 && holds(q, letters)} << q;
        }
    }
    return fitted == all;
}

} // namespace

bool TNameQuery::Misses(std::size_t q, uint64_t letters) const {
    return !HoldsLetters(FLetters[q], FTypos[q], letters);
}

bool TNameQuery::MayFit(std::string_view ansi) const {
    if (FFilter && ansi.size() <= TLetterFilter::MaxLength)
        return FFilter->MayFit(ansi);
    return MayFitEachByte(ansi);
}

bool TNameQuery::MayFitEachByte(std::string_view ansi) const {
    switch (FWords.size()) {
    case 0:
        return false;
    case 1:
        return MayFitWords<1>(ansi, FLetters.data(), FTypos.data(), FStarts.data());
    case 2:
        return MayFitWords<2>(ansi, FLetters.data(), FTypos.data(), FStarts.data());
    case 3:
        return MayFitWords<3>(ansi, FLetters.data(), FTypos.data(), FStarts.data());
    default:
        // Longer queries are rare: the first four words choose.
        return MayFitWords<4>(ansi, FLetters.data(), FTypos.data(), FStarts.data());
    }
}

std::optional<int> TNameQuery::Match(std::string_view foldedName) const {
    TFoldedName name;
    name.Assign(foldedName);
    return Match(name);
}

std::optional<int> TNameQuery::Match(const TFoldedName& name) const {
    if (FWords.empty())
        return std::nullopt;
    const auto& words = name.Words();
    int score = 0;
    bool fitsFirst = false;
    for (std::size_t q = 0; q < FWords.size(); ++q) {
        int best = -1;
        for (std::size_t w = 0; w < words.size() && best != 0; ++w) {
            if (Misses(q, words[w].Letters))
                continue;
            if (auto fit = WordFit(FWords[q], name.Word(words[w]))) {
                if (best < 0 || *fit < best)
                    best = *fit;
                fitsFirst = fitsFirst || w == 0;
            }
        }
        if (best < 0)
            return std::nullopt;
        score += 2 * best;
    }
    return score + (fitsFirst ? 0 : 1);
}

} // namespace norvanta
