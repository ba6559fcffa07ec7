#include "data/NameIndex.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

namespace norvanta {

namespace {

// Calls `each` with every word of a folded name.
template <typename F> void ForEachWord(std::string_view folded, F each) {
    std::size_t start = 0;
    while (start < folded.size()) {
        std::size_t end = folded.find(' ', start);
        if (end == std::string_view::npos)
            end = folded.size();
        each(folded.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

TNameIndex::TNameIndex(const std::vector<std::string>& names) {
    if (names.size() >= UINT32_MAX)
        throw std::length_error("too many names for a name index");
    std::unordered_map<std::string_view, uint32_t> ids;
    // The keys view the words, each in storage of its own that never moves.
    std::vector<std::unique_ptr<std::string>> owned;
    FPlaceStart.reserve(names.size() + 1);
    FLengths.reserve(names.size());
    FPlaceStart.push_back(0);
    std::string folded;
    for (const std::string& name : names) {
        folded.clear();
        AppendFoldedName(name, folded);
        FLengths.push_back(static_cast<uint32_t>(folded.size()));
        ForEachWord(folded, [&](std::string_view word) {
            auto it = ids.find(word);
            if (it == ids.end()) {
                owned.push_back(std::make_unique<std::string>(word));
                it = ids.emplace(*owned.back(), static_cast<uint32_t>(owned.size() - 1)).first;
            }
            FPlaceWords.push_back(it->second);
        });
        FPlaceStart.push_back(static_cast<uint32_t>(FPlaceWords.size()));
    }

    // Number the words in byte order, so the words a typed beginning fits stand together.
    std::vector<uint32_t> order(owned.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&owned](uint32_t a, uint32_t b) { return *owned[a] < *owned[b]; });
    std::vector<uint32_t> renumbered(owned.size());
    FWordStart.reserve(owned.size() + 1);
    for (uint32_t w = 0; w < order.size(); ++w) {
        renumbered[order[w]] = w;
        FWordStart.push_back(static_cast<uint32_t>(FWordText.size()));
        FWordText += *owned[order[w]];
    }
    FWordStart.push_back(static_cast<uint32_t>(FWordText.size()));
    for (uint32_t& w : FPlaceWords)
        w = renumbered[w];

    // The places of each word, a place once however often its name repeats the word.
    const auto eachDistinctWord = [this](uint32_t place, auto each) {
        for (uint32_t i = FPlaceStart[place]; i < FPlaceStart[place + 1]; ++i) {
            const uint32_t w = FPlaceWords[i];
            if (std::find(FPlaceWords.begin() + FPlaceStart[place], FPlaceWords.begin() + i, w) ==
                FPlaceWords.begin() + i)
                each(w);
        }
    };
    FPostingStart.assign(owned.size() + 1, 0);
    for (uint32_t p = 0; p < FLengths.size(); ++p)
        eachDistinctWord(p, [this](uint32_t w) { ++FPostingStart[w + 1]; });
    std::partial_sum(FPostingStart.begin(), FPostingStart.end(), FPostingStart.begin());
    FPostings.resize(FPostingStart.back());
    std::vector<uint32_t> next(FPostingStart.begin(), FPostingStart.end() - 1);
    for (uint32_t p = 0; p < FLengths.size(); ++p)
        eachDistinctWord(p, [&](uint32_t w) { FPostings[next[w]++] = p; });
}

std::string_view TNameIndex::Word(uint32_t w) const {
    return std::string_view(FWordText).substr(FWordStart[w], FWordStart[w + 1] - FWordStart[w]);
}

std::vector<int8_t> TNameIndex::WordFits(std::string_view typed) const {
    const uint32_t count = static_cast<uint32_t>(FWordStart.size() - 1);
    std::vector<int8_t> fits(count, -1);
    // The words it begins: a range of the sorted words.
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (Word(mid) < typed)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (uint32_t w = lo; w < count && Word(w).starts_with(typed); ++w)
        fits[w] = Word(w).size() == typed.size() ? 0 : 1;
    // A typo can stand anywhere, the first letter included: every word is looked at.
    if (typed.size() >= TypoMinLength) {
        for (uint32_t w = 0; w < count; ++w) {
            if (fits[w] < 0 && Word(w).size() + 1 >= typed.size()) {
                if (auto fit = WordFit(typed, Word(w)))
                    fits[w] = static_cast<int8_t>(*fit);
            }
        }
    }
    return fits;
}

std::vector<TNameHit> TNameIndex::Search(const TNameQuery& query, std::size_t limit) const {
    const auto& typed = query.Words();
    if (typed.empty() || limit == 0 || FLengths.empty())
        return {};
    std::vector<std::vector<int8_t>> fits;
    fits.reserve(typed.size());
    // The typed word whose words are held by the fewest places chooses the candidates.
    std::size_t driver = 0;
    uint64_t fewest = UINT64_MAX;
    for (std::size_t q = 0; q < typed.size(); ++q) {
        fits.push_back(WordFits(typed[q]));
        uint64_t places = 0;
        for (uint32_t w = 0; w < fits[q].size(); ++w)
            if (fits[q][w] >= 0)
                places += FPostingStart[w + 1] - FPostingStart[w];
        if (places < fewest) {
            fewest = places;
            driver = q;
        }
    }

    std::vector<TNameHit> hits;
    std::vector<bool> seen(FLengths.size());
    for (uint32_t w = 0; w < fits[driver].size(); ++w) {
        if (fits[driver][w] < 0)
            continue;
        for (uint32_t i = FPostingStart[w]; i < FPostingStart[w + 1]; ++i) {
            const uint32_t p = FPostings[i];
            if (seen[p])
                continue;
            seen[p] = true;
            const uint32_t first = FPlaceStart[p], end = FPlaceStart[p + 1];
            int score = 0;
            bool fitsFirst = false, fitsAll = true;
            for (std::size_t q = 0; q < typed.size() && fitsAll; ++q) {
                int best = -1;
                for (uint32_t j = first; j < end; ++j) {
                    const int fit = fits[q][FPlaceWords[j]];
                    if (fit >= 0 && (best < 0 || fit < best))
                        best = fit;
                }
                fitsFirst = fitsFirst || fits[q][FPlaceWords[first]] >= 0;
                fitsAll = best >= 0;
                score += 2 * best;
            }
            if (fitsAll)
                hits.push_back({p, score + (fitsFirst ? 0 : 1), FLengths[p]});
        }
    }
    const std::size_t kept = std::min(limit, hits.size());
    std::partial_sort(hits.begin(), hits.begin() + kept, hits.end(), RankedBefore);
    hits.resize(kept);
    return hits;
}

} // namespace norvanta
