#include "data/NameMatch.h"

#include <algorithm>
#include <array>

namespace norvanta {

namespace {

// What each Windows-1252 byte becomes in a folded word; empty parts words.
using TFoldTable = std::array<const char*, 256>;

TFoldTable MakeFoldTable() {
    TFoldTable table{};
    static const char* const letters[26] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                            "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                            "s", "t", "u", "v", "w", "x", "y", "z"};
    static const char* const digits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (int c = 0; c < 256; ++c)
        table[c] = "";
    for (int i = 0; i < 26; ++i) {
        table['a' + i] = letters[i];
        table['A' + i] = letters[i];
    }
    for (int i = 0; i < 10; ++i)
        table['0' + i] = digits[i];
    const auto range = [&table](int from, int to, const char* folded) {
        for (int c = from; c <= to; ++c) {
            table[c] = folded;
            table[c + 0x20] = folded;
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
    table[0xDF] = "ss";
    table[0xFF] = "y";
    // The letters Windows-1252 adds in 0x80..0x9F.
    table[0x83] = "f";
    table[0x8A] = table[0x9A] = "s";
    table[0x8C] = table[0x9C] = "oe";
    table[0x8E] = table[0x9E] = "z";
    table[0x9F] = "y";
    return table;
}

const TFoldTable& FoldTable() {
    static const TFoldTable table = MakeFoldTable();
    return table;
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
    const TFoldTable& table = FoldTable();
    bool inWord = false;
    for (unsigned char c : ansi) {
        const char* folded = table[c];
        if (*folded == '\0') {
            inWord = false;
            continue;
        }
        if (!inWord && !out.empty())
            out += ' ';
        out += folded;
        inWord = true;
    }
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
    const std::string folded = FoldName(ansi);
    std::size_t start = 0;
    while (start < folded.size()) {
        std::size_t end = folded.find(' ', start);
        if (end == std::string::npos)
            end = folded.size();
        FWords.emplace_back(folded, start, end - start);
        start = end + 1;
    }
}

std::optional<int> TNameQuery::Match(std::string_view foldedName) const {
    if (FWords.empty())
        return std::nullopt;
    int score = 0;
    bool fitsFirst = false;
    for (const std::string& typed : FWords) {
        int best = -1;
        std::size_t start = 0;
        while (start < foldedName.size() && best != 0) {
            std::size_t end = foldedName.find(' ', start);
            if (end == std::string_view::npos)
                end = foldedName.size();
            if (auto fit = WordFit(typed, foldedName.substr(start, end - start))) {
                if (best < 0 || *fit < best)
                    best = *fit;
                fitsFirst = fitsFirst || start == 0;
            }
            start = end + 1;
        }
        if (best < 0)
            return std::nullopt;
        score += 2 * best;
    }
    return score + (fitsFirst ? 0 : 1);
}

} // namespace norvanta
