// The program's two hashes of bytes: one whose values never change, for names that outlast a
// run, and a fast one for tables in memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace norvanta {

// FNV-1a of 64 bits: the same bytes give the same value in every run and every build of the
// program, so it may name a file that another run of the program looks for.
constexpr uint64_t Fnv1a64(std::string_view bytes) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// A hash for tables in memory: eight bytes mixed in at a time by a multiplication and a shift,
// and a key of 32 bytes or more taken 32 bytes at a time in four independent lanes (a few
// milliseconds for a 72 MB file). Its values may change from one version to the next: never
// store them. Not meant to withstand a crafted collision.
inline uint64_t HashBytes(std::string_view bytes) {
    static constexpr uint64_t kMultiply = 0xBF58476D1CE4E5B9ull;
    const char* p = bytes.data();
    size_t left = bytes.size();
    uint64_t h = 0x9E3779B97F4A7C15ull;
    auto mix = [](uint64_t lane, uint64_t word) {
        lane = (lane ^ word) * kMultiply;
        return lane ^ (lane >> 31);
    };
    if (left >= 32) {
        uint64_t lane[4] = {h, 0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull};
        for (; left >= 32; p += 32, left -= 32)
            for (int k = 0; k < 4; ++k) {
                uint64_t word;
                std::memcpy(&word, p + 8 * k, 8);
                lane[k] = mix(lane[k], word);
            }
        h = lane[0];
        for (int k = 1; k < 4; ++k)
            h = mix(h, lane[k]);
    }
    for (; left >= 8; p += 8, left -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        h = mix(h, word);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p, left);
    // The length last, so that it cannot cancel out a difference of the first bytes.
    h = mix(h, tail);
    h = (h ^ bytes.size()) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    h *= kMultiply;
    return h ^ (h >> 32);
}

} // namespace norvanta
