// A name search over many places that answers as fast as a user types: the distinct words of the
// folded names sorted once, each with the places that hold it, so a query looks at the words
// that fit and the places holding them rather than at every name.
#pragma once

#include "data/NameMatch.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

class TNameIndex {
public:
    TNameIndex() = default;

    // Indexes `names` (Windows-1252); TNameHit::Index is the position in this vector.
    explicit TNameIndex(const std::vector<std::string>& names);

    std::size_t Size() const { return FLengths.size(); }

    // Up to `limit` places whose names TNameQuery::Match, ranked by RankedBefore: the same
    // answers as matching every name in turn.
    std::vector<TNameHit> Search(const TNameQuery& query, std::size_t limit) const;

private:
    // The distinct folded words in byte order, stored end to end.
    std::string FWordText;
    std::vector<uint32_t> FWordStart; // word w is FWordText[FWordStart[w], FWordStart[w + 1])
    // The words of place p, in name order: FPlaceWords[FPlaceStart[p], FPlaceStart[p + 1]).
    std::vector<uint32_t> FPlaceStart;
    std::vector<uint32_t> FPlaceWords;
    // The places holding word w, each once: FPostings[FPostingStart[w], FPostingStart[w + 1]),
    // with what ranking a one-word query needs of the place, so that it reads nothing else.
    struct TPosting {
        uint32_t Place;
        uint32_t FirstWord;
        uint32_t Length;
    };
    std::vector<uint32_t> FPostingStart;
    std::vector<TPosting> FPostings;
    std::vector<uint32_t> FLengths; // folded name length by place

    std::string_view Word(uint32_t w) const;
    // The fit (0..3) of `typed` to every word, -1 where it does not fit.
    std::vector<int8_t> WordFits(std::string_view typed) const;
};

} // namespace norvanta
