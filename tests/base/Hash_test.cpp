// The two hashes of bytes: FNV-1a keeps its published values, and the fast hash tells apart
// inputs that differ in any one byte, whatever their length.
#include "base/Hash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace norvanta;

namespace {

TEST(Hash, Fnv1aGivesThePublishedValues) {
    // Values other runs and builds of the program rely on: a lock file is named by them.
    EXPECT_EQ(Fnv1a64(""), 0xCBF29CE484222325ull);
    EXPECT_EQ(Fnv1a64("a"), 0xAF63DC4C8601EC8Cull);
    EXPECT_EQ(Fnv1a64("foobar"), 0x85944171F73967E8ull);
    // Bytes above 127 count as the unsigned bytes they are.
    EXPECT_EQ(Fnv1a64("\xE5"), (0xCBF29CE484222325ull ^ 0xE5) * 0x100000001B3ull);
    static_assert(Fnv1a64("a") == 0xAF63DC4C8601EC8Cull);
}

TEST(Hash, FastHashTellsApartEveryOneByteChange) {
    // Every length around the 8-byte words and the 32-byte blocks, every byte changed in turn,
    // and the same bytes one longer: no two hashes alike.
    for (size_t length = 0; length <= 100; ++length) {
        const std::string bytes(length, 'x');
        std::set<uint64_t> seen{HashBytes(bytes), HashBytes(bytes + '\0')};
        for (size_t at = 0; at < length; ++at) {
            std::string changed = bytes;
            changed[at] = 'y';
            seen.insert(HashBytes(changed));
        }
        EXPECT_EQ(seen.size(), length + 2) << "length " << length;
        EXPECT_EQ(HashBytes(bytes), HashBytes(std::string(length, 'x')));
    }
}

} // namespace
