// The test TNameQuery::MayFit makes of a name, done for a whole name at once with the vector
// instructions of the processor (AVX-512 with byte permutes) where it has them: one look-up of
// every byte, the letters of each word gathered in a few steps, and each typed word tested
// against every word together. It answers exactly as the test one byte at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace norvanta {

class TLetterFilter {
public:
    // The longest name the filter takes; longer ones are for the test one byte at a time.
    static constexpr std::size_t MaxLength = 32;
    // The typed words it tests, as that test does: the first four.
    static constexpr std::size_t MaxWords = 4;

    struct TTyped {
        uint64_t Letters; // as TFoldedName::TWord::Letters
        bool Typo;        // one of its letters may be missing
        // The letters a word must begin with to fit: the first of the typed word; where a typo
        // is forgiven, the first or the second, at the word's first byte or its second.
        uint64_t Starts;
    };

    // A filter for the typed words (at most MaxWords of them, at least one), the letters each
    // byte of a name gives being `byteLetters` (0 where a byte parts words); null when the
    // processor lacks the instructions.
    static std::unique_ptr<TLetterFilter> Make(std::span<const uint64_t, 256> byteLetters,
                                               std::span<const TTyped> typed);

    // Whether every typed word may fit a word of `ansi` (at most MaxLength bytes): one word holds
    // all its letters, or all but one where a typo is forgiven, and begins as Starts says.
    bool MayFit(std::string_view ansi) const;

private:
    template <std::size_t Planes> bool MayFitPlanes(std::string_view ansi) const;

    // Eight letters of the query to a plane: byte c of a plane's table holds the bits of those
    // that byte c gives.
    static constexpr std::size_t kMaxPlanes = 5;
    alignas(64) std::array<uint8_t, 256> FWordBytes; // 0xFF where a byte is part of a word
    alignas(64) std::array<std::array<uint8_t, 256>, kMaxPlanes> FPlanes;
    std::size_t FPlaneCount = 0;
    std::array<std::array<uint8_t, kMaxPlanes>, MaxWords> FNeed{}; // of each typed word, by plane
    std::array<std::array<uint8_t, kMaxPlanes>, MaxWords> FStarts{};
    std::array<bool, MaxWords> FTypo{};
    std::size_t FWordCount = 0;
};

} // namespace norvanta
