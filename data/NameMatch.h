// Finding a place by what a user types of its name: case and accents ignored, the words in any
// order and anywhere in the name, a word typed in part, one typo in a word of five letters or more.
// Names and queries are Windows-1252, as place names are.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

// The shortest typed word in which a typo is forgiven.
inline constexpr std::size_t TypoMinLength = 5;

// The words of `ansi` in lower case without accents, one blank between them: letters and digits
// make words, everything else parts them. "Zürich-Flughafen (ZRH)" gives "zurich flughafen zrh";
// "ß" gives "ss", "Æ" "ae", "Œ" "oe", "Þ" "th".
std::string FoldName(std::string_view ansi);

// Appends the folded words of `ansi` to `out` as FoldName writes them (after a blank when `out`
// is not empty). Reuses `out`'s storage.
void AppendFoldedName(std::string_view ansi, std::string& out);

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

private:
    std::vector<std::string> FWords;
};

} // namespace norvanta
