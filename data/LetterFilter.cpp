#include "data/LetterFilter.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define NORVANTA_WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi2")))
#endif

namespace norvanta {

#if defined(__x86_64__)

namespace {

bool HasWideBytes() {
    static const bool has = [] {
        __builtin_cpu_init(); // also when asked before the program's constructors have run
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2");
    }();
    return has;
}

// The byte each of 256 gives in `table`, for every byte of `bytes`: two permutes of 128 entries
// each, chosen by the top bit.
NORVANTA_WIDE inline __m512i LookUp(const uint8_t* table, __m512i bytes, __mmask64 high) {
    const __m512i low =
        _mm512_permutex2var_epi8(_mm512_load_si512(table), bytes, _mm512_load_si512(table + 64));
    const __m512i top = _mm512_permutex2var_epi8(_mm512_load_si512(table + 128), bytes,
                                                 _mm512_load_si512(table + 192));
    return _mm512_mask_blend_epi8(high, low, top);
}

// Lane p of the result holds lane p - shift of `v` where `lanes` has bit p, else 0.
NORVANTA_WIDE inline __m512i Up(__m512i v, int shift, __mmask64 lanes) {
    const __m512i positions = _mm512_set_epi8(
        63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
        40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
        17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm512_maskz_permutexvar_epi8(
        lanes, _mm512_sub_epi8(positions, _mm512_set1_epi8(char(shift))), v);
}

} // namespace

std::unique_ptr<TLetterFilter> TLetterFilter::Make(std::span<const uint64_t, 256> byteLetters,
                                                   std::span<const TTyped> typed) {
    if (!HasWideBytes() || typed.empty() || typed.size() > MaxWords)
        return nullptr;
    std::unique_ptr<TLetterFilter> filter(new TLetterFilter);
    uint64_t all = 0;
    for (const TTyped& word : typed)
        all |= word.Letters;
    // Letter bit b of the query is bit k of plane p, k + 8 p being its rank among the query's.
    std::array<int, 64> rank{};
    int count = 0;
    for (int b = 0; b < 64; ++b)
        if (all >> b & 1)
            rank[b] = count++;
    filter->FPlaneCount = static_cast<std::size_t>((count + 7) / 8);
    if (filter->FPlaneCount > kMaxPlanes)
        return nullptr;
    const auto spread = [&](uint64_t letters, std::array<uint8_t, kMaxPlanes>& planes) {
        planes.fill(0);
        for (int b = 0; b < 64; ++b)
            if ((letters & all) >> b & 1)
                planes[rank[b] / 8] |= static_cast<uint8_t>(1u << (rank[b] % 8));
    };
    for (std::size_t p = 0; p < kMaxPlanes; ++p)
        filter->FPlanes[p].fill(0);
    for (std::size_t c = 0; c < 256; ++c) {
        filter->FWordBytes[c] = byteLetters[c] != 0 ? 0xFF : 0;
        std::array<uint8_t, kMaxPlanes> planes;
        spread(byteLetters[c], planes);
        for (std::size_t p = 0; p < kMaxPlanes; ++p)
            filter->FPlanes[p][c] = planes[p];
    }
    filter->FWordCount = typed.size();
    for (std::size_t q = 0; q < typed.size(); ++q) {
        spread(typed[q].Letters, filter->FNeed[q]);
        spread(typed[q].Starts, filter->FStarts[q]);
        filter->FTypo[q] = typed[q].Typo;
    }
    return filter;
}

template <std::size_t Planes>
NORVANTA_WIDE bool TLetterFilter::MayFitPlanes(std::string_view ansi) const {
    // Lanes past the name hold 0, a byte that parts words and gives no letter.
    const __mmask64 inName = _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(ansi.size()));
    if (inName == 0)
        return false;
    const __m512i bytes = _mm512_maskz_loadu_epi8(inName, ansi.data());
    const __mmask64 high = _mm512_movepi8_mask(bytes);
    // Joined s: the lanes whose 2^s lanes before them lie in the same word as they do.
    const __m512i wordBytes = LookUp(FWordBytes.data(), bytes, high);
    const uint64_t inWord = _mm512_test_epi8_mask(wordBytes, wordBytes);
    const uint64_t joined0 = inWord & inWord << 1, joined1 = joined0 & joined0 << 1,
                   joined2 = joined1 & joined1 << 2, joined3 = joined2 & joined2 << 4,
                   joined4 = joined3 & joined3 << 8;
    // Each lane gathers the letters of its word up to it; the last lane of a word has them all,
    // as the test one byte at a time finds them at the word's last byte.
    __m512i letters[Planes], firsts[Planes];
    for (std::size_t p = 0; p < Planes; ++p) {
        __m512i x = firsts[p] = LookUp(FPlanes[p].data(), bytes, high);
        x = _mm512_or_si512(x, Up(x, 1, joined0));
        x = _mm512_or_si512(x, Up(x, 2, joined1));
        x = _mm512_or_si512(x, Up(x, 4, joined2));
        x = _mm512_or_si512(x, Up(x, 8, joined3));
        x = _mm512_or_si512(x, Up(x, 16, joined4));
        letters[p] = x;
    }
    const __m512i one = _mm512_set1_epi8(1);
    const uint64_t wordStarts = inWord & ~(inWord << 1);
    for (std::size_t q = 0; q < FWordCount; ++q) {
        // The words that begin as the typed word does: their first lanes, then all their lanes.
        uint64_t starting = 0;
        for (std::size_t p = 0; p < Planes; ++p)
            if (FStarts[q][p] != 0)
                starting |= _mm512_test_epi8_mask(firsts[p], _mm512_set1_epi8(char(FStarts[q][p])));
        uint64_t begun = starting & wordStarts;
        if (FTypo[q])
            begun |= (starting & wordStarts << 1 & inWord) >> 1;
        begun |= begun << 1 & joined0;
        begun |= begun << 2 & joined1;
        begun |= begun << 4 & joined2;
        begun |= begun << 8 & joined3;
        begun |= begun << 16 & joined4;
        // The lanes at which none of the word's letters is missing, and at most one.
        uint64_t none = begun, atMostOne = begun;
        for (std::size_t p = 0; p < Planes; ++p) {
            if (FNeed[q][p] == 0)
                continue;
            const __m512i missing = _mm512_xor_si512(
                _mm512_or_si512(letters[p], _mm512_set1_epi8(char(FNeed[q][p]))), letters[p]);
            const uint64_t noneHere = _mm512_testn_epi8_mask(missing, missing);
            const uint64_t oneHere = _mm512_testn_epi8_mask(missing, _mm512_sub_epi8(missing, one));
            atMostOne = (atMostOne & noneHere) | (none & oneHere);
            none &= noneHere;
        }
        if ((FTypo[q] ? atMostOne : none) == 0)
            return false;
    }
    return true;
}

bool TLetterFilter::MayFit(std::string_view ansi) const {
    // The planes in registers: one for a query of up to eight letters, two for sixteen, ...
    switch (FPlaneCount) {
    case 1:
        return MayFitPlanes<1>(ansi);
    case 2:
        return MayFitPlanes<2>(ansi);
    case 3:
        return MayFitPlanes<3>(ansi);
    case 4:
        return MayFitPlanes<4>(ansi);
    default:
        return MayFitPlanes<kMaxPlanes>(ansi);
    }
}

#else

std::unique_ptr<TLetterFilter> TLetterFilter::Make(std::span<const uint64_t, 256>,
                                                   std::span<const TTyped>) {
    return nullptr;
}

bool TLetterFilter::MayFit(std::string_view) const {
    return true;
}

#endif

} // namespace norvanta
