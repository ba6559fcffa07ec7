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
        eachDistinctWord(p, [&](uint32_t w) {
            FPostings[next[w]++] = {p, FPlaceWords[FPlaceStart[p]], FLengths[p]};
        });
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

    // The best so far as a heap whose top is the worst of them.
    std::vector<TNameHit> best;
    best.reserve(std::min(limit, FLengths.size()));
    std::vector<uint8_t> seen(FLengths.size());
    // The candidates come by the fit of the driving word, best fit first, so a place is met first
    // through its best-fitting word, and once the worst kept beats all a worse fit could score,
    // the rest need not be looked at.
    for (int fit = 0; fit <= 3; ++fit) {
        if (best.size() == limit && 2 * fit > best.front().Score)
            break;
        for (uint32_t w = 0; w < fits[driver].size(); ++w) {
            if (fits[driver][w] != fit)
                continue;
            for (uint32_t i = FPostingStart[w]; i < FPostingStart[w + 1]; ++i) {
                const TPosting& posting = FPostings[i];
                const uint32_t p = posting.Place;
                if (seen[p])
                    continue;
                seen[p] = 1;
                int score = 0;
                bool fitsFirst = false, fitsAll = true;
                for (std::size_t q = 0; q < typed.size() && fitsAll; ++q) {
                    int bestFit = q == driver ? fit : -1;
                    if (q != driver) {
                        for (uint32_t j = FPlaceStart[p]; j < FPlaceStart[p + 1]; ++j) {
                            const int f = fits[q][FPlaceWords[j]];
                            if (f >= 0 && (bestFit < 0 || f < bestFit))
                                bestFit = f;
                        }
                    }
                    fitsFirst = fitsFirst || fits[q][posting.FirstWord] >= 0;
                    fitsAll = bestFit >= 0;
                    score += 2 * bestFit;
                }
                if (!fitsAll)
                    continue;
                const TNameHit hit{p, score + (fitsFirst ? 0 : 1), posting.Length};
                if (best.size() < limit) {
                    best.push_back(hit);
                    std::push_heap(best.begin(), best.end(), RankedBefore);
                } else if (RankedBefore(hit, best.front())) {
                    std::pop_heap(best.begin(), best.end(), RankedBefore);
                    best.back() = hit;
                    std::push_heap(best.begin(), best.end(), RankedBefore);
                }
            }
        }
    }
    std::sort_heap(best.begin(), best.end(), RankedBefore);
    return best;
}

} // namespace norvanta
