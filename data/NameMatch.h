// Finding a place by what a user types of its name: case and accents ignored, the words in any
// order and anywhere in the name, a word typed in part, one typo in a word of five letters or more.
// Names and queries are Windows-1252, as place names are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

class TLetterFilter;

// The shortest typed word in which a typo is forgiven.
inline constexpr std::size_t TypoMinLength = 5;

// The words of `ansi` in lower case without accents, one blank between them: letters and digits
// make words, everything else parts them. "Zürich-Flughafen (ZRH)" gives "zurich flughafen zrh";
// "ß" gives "ss", "Æ" "ae", "Œ" "oe", "Þ" "th".
std::string FoldName(std::string_view ansi);

// Appends the folded words of `ansi` to `out` as FoldName writes them (after a blank when `out`
// is not empty). Reuses `out`'s storage.
void AppendFoldedName(std::string_view ansi, std::string& out);

// A name folded as FoldName folds it, with the letters and digits each of its words holds, so
// that a query passes over the words that cannot fit it. Reusing one keeps its storage.
class TFoldedName {
public:
    struct TWord {
        uint32_t Start;
        uint32_t End;
        uint64_t Letters; // bit c - 'a' for a letter, 26 + c - '0' for a digit
    };

    void Assign(std::string_view ansi);

    std::string_view Text() const { return {FText.data(), FLength}; }
    const std::vector<TWord>& Words() const { return FWords; }
    std::string_view Word(const TWord& word) const {
        return {FText.data() + word.Start, word.End - word.Start};
    }

private:
    std::vector<char> FText; // room for the longest fold of the name; FLength of it used
    std::size_t FLength = 0;
    std::vector<TWord> FWords;
};

// How well a word typed (folded) fits a word of a name (folded): 0 the same word, 1 the name's
// word begins with it, 2 one typo away from the whole word (a letter wrong, missing, extra, or
// two neighbours swapped), 3 one typo away from the beginning of the word; nullopt when it does
// not fit. Typos count only for a typed word of five letters or more.
std::optional<int> WordFit(std::string_view typed, std::string_view nameWord);

// One place a name search found: the position of its name in the searched names, how well it
// fits (lower is better) and the length of its folded name.
struct TNameHit {
    std::size_t Index;
    int Score;
    std::size_t Length;
};

// The order of the answers, best first: the lower score, then the shorter name, then the lower
// position.
bool RankedBefore(const TNameHit& a, const TNameHit& b);

// A query as typed: its folded words.
class TNameQuery {
public:
    explicit TNameQuery(std::string_view ansi);

    const std::vector<std::string>& Words() const { return FWords; }
    bool Empty() const { return FWords.empty(); }

    // The score of a folded name when every typed word fits one of its words, else nullopt. The
    // score adds up twice the best fit of each typed word, plus 1 when no typed word fits the
    // name's first word, so "zurich" ranks "Zürich" before "Flughafen Zürich". No name fits an
    // empty query.
    std::optional<int> Match(std::string_view foldedName) const;
    // The same for a name folded by TFoldedName.
    std::optional<int> Match(const TFoldedName& name) const;
    // False when the name `ansi` (Windows-1252) cannot fit, found without folding it: a typed
    // word fits a word only when that word holds all its letters, or all but one where a typo is
    // forgiven, since a typo changes at most one letter of the typed word, and only when it
    // begins with the typed word's first letter (with a typo: the first or second letter at its
    // first or second byte). One look-up a byte,
    // so that Match is asked only of the few names that pass. Made for every byte at once
    // where the processor can (TLetterFilter), else by MayFitEachByte.
    bool MayFit(std::string_view ansi) const;
    // The same answer, found one byte after the other.
    bool MayFitEachByte(std::string_view ansi) const;

private:
    std::vector<std::string> FWords;
    std::vector<uint64_t> FLetters; // of each typed word, as TFoldedName::TWord::Letters
    std::vector<uint64_t> FTypos;   // of each typed word: 1 where a typo is forgiven, else 0
    std::vector<uint64_t> FStarts;  // of each typed word, as TLetterFilter::TTyped::Starts
    std::shared_ptr<const TLetterFilter> FFilter; // null where the processor lacks it

    // True when typed word `q` cannot fit a word holding only `letters`.
    bool Misses(std::size_t q, uint64_t letters) const;
};

} // namespace norvanta
