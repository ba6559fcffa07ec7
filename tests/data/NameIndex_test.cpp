// The name index answers as matching every name in turn does, for a table of queries over a set
// of names with accents, repeated words and near misses.
#include "data/NameIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace norvanta;

namespace {

// Checks TNameIndex against a plain search that folds and matches each name in turn, then sorts
// and cuts the hits. Both searches get the same names, query and limit, and must agree on index,
// score and length at each place. That shows the index leaves out no hit and changes no rank, but
// not that the ranking itself is right, so BestFirst adds expected orders written by hand.
std::vector<TNameHit> MatchEveryName(const std::vector<std::string>& names, const TNameQuery& query,
                                     std::size_t limit) {
    std::vector<TNameHit> hits;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string folded = FoldName(names[i]);
        if (auto score = query.Match(folded))
            hits.push_back({i, *score, folded.size()});
    }
    // RankedBefore goes by score, then length, then index. Indexes differ, so no two hits tie and
    // the order is fully determined, though std::sort is not stable.
    std::sort(hits.begin(), hits.end(), RankedBefore);
    // Without the min, a limit above the number of hits would pad the result with empty hits.
    hits.resize(std::min(limit, hits.size()));
    return hits;
}

std::vector<std::string> Names() {
    // BestFirst refers to these names by position, so a new one belongs after the last of them,
    // not in between.
    std::vector<std::string> names = {
        "Z\xFCrich",
        "Zurich",
        "Flughafen Z\xFCrich",
        "Z\xFCrich-Kloten Z\xFCrich",
        "S\xE3o Paulo",
        "Paulo S\xE3o",
        "Chicago O'Hare Intl",
        "Chicago Midway Intl",
        "Stockholm Arlanda",
        "Stockholm Bromma",
        "Stokholm",
        "Stockholmen",
        "Oslo Gardermoen",
        "Oslo",
        "",
        "---",
        "Bergen",
        "Bergenhus",
        "Berlin",
        // Equal scores from different fits of the first typed word: the shorter name wins.
        "Ab Cdxxxxxxxx",
        "Abz Cd",
    };
    // Many more made of a few syllables, so that words repeat and near misses abound.
    static const char* syllables[] = {"ka",  "lo",  "m\xE9", "ri",    "ta",  "no", "s\xF8", "vi",
                                      "ber", "gen", "os",    "\xE5l", "dal", "by", "sund",  "vik"};
    // The fixed seed, with plain remainders instead of a library distribution, gives the same
    // names on every platform.
    std::mt19937 random(7);
    for (int i = 0; i < 3000; ++i) {
        std::string name;
        const int words = 1 + static_cast<int>(random() % 3);
        for (int w = 0; w < words; ++w) {
            if (w > 0)
                name += ' ';
            const int count = 1 + static_cast<int>(random() % 4);
            for (int s = 0; s < count; ++s)
                name += syllables[random() % 16];
        }
        names.push_back(name);
    }
    return names;
}

TEST(NameIndex, EqualsMatchingEveryName) {
    const auto names = Names();
    const TNameIndex index(names);
    ASSERT_EQ(index.Size(), names.size());
    // One query is split into two literals because a hex escape takes in all hex digits after it,
    // and b and e are such digits.
    const char* queries[] = {
        "zurich",
        "Z\xDCRICH",
        "sao paulo",
        "paulo",
        "intl chicago",
        "intl",
        "chic",
        "stokholm",
        "stockholm",
        "stockh",
        "stcok",
        "oslo",
        "o",
        "b",
        "berg",
        "bergem",
        "ka",
        "kalo",
        "kalom\xE9",
        "kalome",
        "kalomw",
        "sund vik",
        "vik sund",
        ("s\xF8"
         "ber"),
        "soberg",
        "alby",
        "\xE5lby",
        "dalbysund",
        "dalbysunf",
        "ab cd",
        "nothing here",
        "",
        "---",
        "x",
        "zzzzzz",
    };
    for (const char* text : queries) {
        // The best hit alone, a short list, and more than the 3021 names, which returns all hits.
        for (std::size_t limit : {1u, 10u, 100000u}) {
            const TNameQuery query(text);
            const auto expected = MatchEveryName(names, query, limit);
            const auto actual = index.Search(query, limit);
            ASSERT_EQ(actual.size(), expected.size()) << text << ", limit " << limit;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(actual[i].Index, expected[i].Index) << text << ": answer " << i;
                ASSERT_EQ(actual[i].Score, expected[i].Score) << text << ": answer " << i;
                ASSERT_EQ(actual[i].Length, expected[i].Length) << text << ": answer " << i;
            }
        }
    }
}

TEST(NameIndex, BestFirst) {
    const auto names = Names();
    const TNameIndex index(names);
    // For "zurich", names 0 and 1 tie in score and length, so the lower index leads. Name 3
    // precedes name 2 although it is longer when folded (20 letters and spaces against 16),
    // because score counts before length. For "Stokholm", name 9 precedes name 8 by being one
    // letter shorter.
    const struct {
        const char* query;
        std::vector<std::size_t> best;
    } cases[] = {
        {"zurich", {0, 1, 3, 2}},     {"sao paulo", {4, 5}}, {"intl chicago", {6, 7}},
        {"Stokholm", {10, 9, 8, 11}}, {"bergen", {16}},      {"ab cd", {20, 19}},
    };
    for (const auto& c : cases) {
        // The limit is the length of the expected list, so only the top places are compared;
        // further hits may exist.
        const auto hits = index.Search(TNameQuery(c.query), c.best.size());
        std::vector<std::size_t> found;
        for (const auto& hit : hits)
            found.push_back(hit.Index);
        EXPECT_EQ(found, c.best) << c.query;
    }
    EXPECT_TRUE(index.Search(TNameQuery("zurich"), 0).empty());
    EXPECT_TRUE(TNameIndex().Search(TNameQuery("zurich"), 10).empty());
    EXPECT_TRUE(TNameIndex(std::vector<std::string>{}).Search(TNameQuery("zurich"), 10).empty());
}

} // namespace
