// Name search: folding, the fit of a typed word, and which names a query finds and in what order.
#include "data/NameMatch.h"

#include <gtest/gtest.h>

#include <random>

using namespace norvanta;

namespace {

TEST(NameMatch, Folding) {
    const struct {
        const char* ansi;
        const char* folded;
    } cases[] = {
        {"Z\xFCrich", "zurich"},
        {"S\xE3o Paulo", "sao paulo"},
        {"ZURICH-Flughafen (ZRH)", "zurich flughafen zrh"},
        {"  Chicago O'Hare Intl  ", "chicago o hare intl"},
        {"Stra\xDF"
         "e",
         "strasse"},
        {"\xC6r\xF8sk\xF8"
         "bing",
         "aeroskobing"},
        {"\x8C"
         "uvre \x9C"
         "uf",
         "oeuvre oeuf"},
        {"\xDE"
         "ingvellir",
         "thingvellir"},
        {"\x8A"
         "ibenik \x9A"
         "ibenik \x8E"
         "ilina \x9E"
         "ilina \x9FY\xFF",
         "sibenik sibenik zilina zilina yyy"},
        {"\xC0\xC1\xC2\xC3\xC4\xC5 \xC7 \xC8\xC9\xCA\xCB \xCC\xCD\xCE\xCF \xD0\xD1",
         "aaaaaa c eeee iiii dn"},
        {"\xD2\xD3\xD4\xD5\xD6\xD8 \xD9\xDA\xDB\xDC \xDD", "oooooo uuuu y"},
        {"\xE0\xE1\xE2\xE3\xE4\xE5 \xE7 \xE8\xE9\xEA\xEB \xEC\xED\xEE\xEF \xF0\xF1",
         "aaaaaa c eeee iiii dn"},
        {"\xF2\xF3\xF4\xF5\xF6\xF8 \xF9\xFA\xFB\xFC \xFD", "oooooo uuuu y"},
        {"A\xD7"
         "B\xF7"
         "C",
         "a b c"},
        {"Station 42", "station 42"},
        {"", ""},
        {"--", ""},
    };
    TFoldedName reused;
    reused.Assign("A much longer name than any of the cases, to leave its storage behind");
    for (const auto& c : cases) {
        EXPECT_EQ(FoldName(c.ansi), c.folded) << c.ansi;
        reused.Assign(c.ansi);
        EXPECT_EQ(reused.Text(), c.folded) << c.ansi;
        std::string words;
        for (const TFoldedName::TWord& word : reused.Words())
            words += (words.empty() ? "" : " ") + std::string(reused.Word(word));
        EXPECT_EQ(words, c.folded) << c.ansi;
    }
    std::string out = "oslo";
    AppendFoldedName("Bergen", out);
    EXPECT_EQ(out, "oslo bergen");
}

// Lower is better: 0 is the whole word, 1 its beginning, 2 the word with one typo, 3 a beginning
// with one typo. For stcok, swapping c and o back gives stock, a beginning of stockholm, hence 3.
// Where two readings apply the better one counts: stockhol lacks a letter but is also a beginning,
// so it gets 1.
TEST(NameMatch, WordFit) {
    const struct {
        const char* typed;
        const char* word;
        int fit; // -1: does not fit
    } cases[] = {
        {"oslo", "oslo", 0},
        {"osl", "oslo", 1},
        {"o", "oslo", 1},
        {"oslo", "osl", -1},
        {"oslx", "oslo", -1}, // a typo in a word of four letters is not forgiven
        {"stokholm", "stockholm", 2},
        {"stockholn", "stockholm", 2},
        {"stockhollm", "stockholm", 2},
        {"stcokholm", "stockholm", 2},
        {"xtockholm", "stockholm", 2},
        {"stockhol", "stockholm", 1},
        {"stokho", "stockholm", 3},
        {"stcok", "stockholm", 3},
        {"stokholmm", "stockholm", -1},
        {"stkcolhm", "stockholm", -1},
        {"soxckholm", "stockholm", -1}, // two letters wrong, not two swapped
        {"bergen", "bergenhus", 1},
        {"bergem", "bergenhus", 3},
        {"", "oslo", -1},
    };
    for (const auto& c : cases) {
        const auto fit = WordFit(c.typed, c.word);
        // The optional itself is tested, not its value, since a fit of 0 is the best result and
        // not a miss.
        EXPECT_EQ(fit ? *fit : -1, c.fit) << c.typed << " / " << c.word;
    }
}

// Every typed word must fit some word of the name, in any order. The scores in the table equal
// twice the fit of the inexact word, plus 1 when the name's first word is not among those matched:
// chic has fit 1 and scores 2, hare fits exactly but not at the start and scores 1.
TEST(NameMatch, Queries) {
    const struct {
        const char* query;
        const char* name;
        int score; // -1: not found
    } cases[] = {
        {"zurich", "Z\xFCrich", 0},
        {"ZURICH", "Z\xFCrich", 0},
        {"z\xFCrich", "Zurich", 0},
        {"zurich", "Flughafen Z\xFCrich", 1},
        {"sao paulo", "S\xE3o Paulo", 0},
        {"paulo sao", "S\xE3o Paulo", 0},
        {"intl chicago", "Chicago O'Hare Intl", 0},
        {"o'hare", "Chicago O'Hare Intl", 1},
        {"hare", "Chicago O'Hare Intl", 1},
        {"chic", "Chicago O'Hare Intl", 2},
        {"Stokholm", "Stockholm Arlanda", 4},
        {"arlanda stokholm", "Stockholm Arlanda", 4},
        {"stockholm bromma", "Stockholm Arlanda", -1},
        {"oslo", "Bergen", -1},
        {"", "Bergen", -1},
        {" - ", "Bergen", -1},
        {"bergen", "", -1},
    };
    for (const auto& c : cases) {
        // The query is passed as typed and the name already folded, so Match expects folded text.
        const auto score = TNameQuery(c.query).Match(FoldName(c.name));
        EXPECT_EQ(score ? *score : -1, c.score) << c.query << " / " << c.name;
    }
}

// The letters of each word let a query pass over names without folding them: never a name that
// fits, and most that cannot.
TEST(NameMatch, NamesPassedOverByTheirLetters) {
    const struct {
        const char* query;
        const char* name;
        bool mayFit;
    } cases[] = {
        {"zurich", "Z\xFCrich", true},
        {"zurich", "Flughafen Z\xDCRICH", true},
        {"aero",
         "\xC6r\xF8sk\xF8"
         "bing",
         true},
        {"strasse",
         "Stra\xDF"
         "e",
         true},
        {"stcokholm", "Stockholm", true},  // the same letters
        {"stockholx", "Stockholm", true},  // one letter missing from a word of nine
        {"stoxkhylx", "Stockholm", false}, // two
        {"oslx", "Oslo", false},           // one, but no typo forgiven in four letters
        {"oslo", "Bergen", false},
        {"paulo sao", "S\xE3o Paulo", true},
        {"paulo rio", "S\xE3o Paulo", false},
        // The letters must stand in one word.
        {"lake", "Oslo Lake", true},
        {"ake", "Oslo-L-a-k-e", false},
        {"42", "Station 42", true},
        {"24", "Station 4", false},
        {"oslo", "", false},
        {"", "Oslo", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TNameQuery(c.query).MayFit(c.name), c.mayFit) << c.query << " / " << c.name;
    }
    // Whatever fits passes, for every query of the table of Queries, however many words.
    const char* const names[] = {"Z\xFCrich",           "Flughafen Z\xFCrich", "S\xE3o Paulo",
                                 "Chicago O'Hare Intl", "Stockholm Arlanda",   "Bergen Oslo Rio"};
    const char* const queries[] = {
        "zurich",   "sao paulo", "intl chicago",        "o'hare",    "chic",
        "Stokholm", "arlandx",   "oslo bergen rio sao", "b o r s c", "rio oslo bergen"};
    for (const char* name : names) {
        for (const char* text : queries) {
            const TNameQuery query(text);
            if (query.Match(FoldName(name))) {
                EXPECT_TRUE(query.MayFit(name)) << text << " / " << name;
            }
        }
    }
}

// MayFit tests every byte of a name at once where the processor can: it must answer as the test
// one byte after the other, for accents, letters that fold to two, words of any length, names
// at and past the longest it takes, many typed words and many letters.
TEST(NameMatch, EveryByteAtOnceAnswersAsOneByteAfterTheOther) {
    const struct {
        const char* query;
        std::string name;
    } cases[] = {
        {"zurich", "Z\xFC"
                   "rich"},
        {"aeroskobing", "\xC6r\xF8sk\xF8"
                        "bing"},
        {"oeuvre", "\x8C"
                   "uvre"},
        {"thingvellir", "\xDE"
                        "ingvellir"},
        {"strasse", "Stra\xDF"
                    "e"},
        {"stokholm", "Stockholm"},
        {"stoxkhylx", "Stockholm"},
        {"stockholx", "Holmstock"}, // the last letter of a name counts
        {"stockholm", "Holmstoc"},
        {"ake", "Oslo-L-a-k-e"},
        {"lake", "Oslo Lake"},
        {"42", "Station 42"},
        {"a", "a"},
        {"a", std::string("\0a", 2)},
        {"aaaaa", "-"},
        {"aaaaa", ""},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "The quick brown fox jumps 0123456789"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz012345"},
        {"abcdefghijklmnopqrstuvwxyz0123456", "abcdefghijklmnopqrstuvwxyz012345"},
        {"qwertyuiopasdfghj", "qwertyuiop asdfghj"},
        {"abcdefghijklmnopqrstuvwxyzabcdef", "abcdefghijklmnopqrstuvwxyzabcdef"},
        {"abcdefghijklmnopqrstuvwxyzabcdef", "abcdefghijklmnopqrstuvwxyzabcdeX"},
        {"abcdefghijklmnopqrstuvwxyzabcdef", "Xbcdefghijklmnopqrstuvwxyzabcdef"},
        {"bcdefghijklmnopqrstuvwxyzabcdefg", "abcdefghijklmnopqrstuvwxyzabcdefg"},
        {"zzzzz", std::string(31, 'a') + "z"},
        {"zzzzz", std::string(32, 'a') + "z"},
        {"zy", "z" + std::string(30, '-') + "y"},
        {"zy", "zy" + std::string(30, '-')},
        {"oslo bergen rio sao", "Bergen Oslo Rio S\xE3o"},
        {"oslo bergen rio sao paulo", "Bergen Oslo Rio S\xE3o"},
        {"oslo bergen rio sao paulo", "Bergen Oslo Rix"},
        {"b o r s c", "Bergen Oslo Rio"},
    };
    for (const auto& c : cases) {
        const TNameQuery query(c.query);
        EXPECT_EQ(query.MayFit(c.name), query.MayFitEachByte(c.name)) << c.query << " / " << c.name;
    }
    // A typo at a word's first letters still passes: a letter wrong, missing, extra or swapped
    // there, in a whole word or in the beginning of a longer one.
    const char* const typos[] = {"xtockholm",  "tockholm", "sstockholm", "tsockholm", "sxockholm",
                                 "xstockholm", "xtock",    "tsock",      "sxock",     "tockh"};
    for (const char* typo : typos) {
        for (const char* name : {"Stockholm", "Gamla Stockholms", "\xC5 Stockholm"}) {
            const TNameQuery query(typo);
            ASSERT_TRUE(query.Match(FoldName(name))) << typo << " / " << name;
            EXPECT_TRUE(query.MayFit(name)) << typo << " / " << name;
            EXPECT_TRUE(query.MayFitEachByte(name)) << typo << " / " << name;
        }
    }
    // A word that begins otherwise is passed over.
    EXPECT_FALSE(TNameQuery("tock").MayFit("Stockholm"));
    EXPECT_FALSE(TNameQuery("ockholm").MayFit("Stockholm"));
    EXPECT_FALSE(TNameQuery("ockholm").MayFitEachByte("Stockholm"));
    // Names of random bytes that give letters, two letters, digits or none, and queries made of
    // pieces of them with a letter changed now and then.
    std::mt19937 random(7);
    const std::string bytes = "aAbBeEkKlLoOsSzZ09 -'\xC5\xE5\xC6\xE6\xDF\xDE\xFE\x8C\x9C\xD7\x01";
    int passed = 0, passedOver = 0, fits = 0;
    for (int n = 0; n < 20000; ++n) {
        std::string name(random() % 36, ' ');
        for (char& c : name)
            c = bytes[random() % bytes.size()];
        std::string typed;
        for (int w = 0, words = 1 + static_cast<int>(random() % 5); w < words; ++w) {
            const std::size_t from = name.empty() ? 0 : random() % name.size();
            std::string piece = name.substr(from, 1 + random() % 9);
            if (!piece.empty() && random() % 3 == 0)
                piece[random() % piece.size()] = "akosz"[random() % 5];
            typed += piece + " ";
        }
        const TNameQuery query(typed);
        const bool mayFit = query.MayFit(name);
        ASSERT_EQ(mayFit, query.MayFitEachByte(name)) << typed << " / " << name;
        // Never a name that fits.
        if (query.Match(FoldName(name))) {
            ASSERT_TRUE(mayFit) << typed << " / " << name;
            ++fits;
        }
        ++(mayFit ? passed : passedOver);
    }
    EXPECT_GT(fits, 1000);
    EXPECT_GT(passed, fits);
    EXPECT_GT(passedOver, 1000);
}

TEST(NameMatch, Ranking) {
    // Listed in rank order as index, score, length: score decides first, then the shorter length,
    // then the lower index.
    const TNameHit hits[] = {{4, 0, 5}, {2, 0, 9}, {0, 1, 3}, {1, 1, 3}};
    for (std::size_t i = 0; i < std::size(hits); ++i) {
        for (std::size_t j = 0; j < std::size(hits); ++j) {
            // Comparing all pairs also covers a hit with itself, which must give false for
            // std::sort to accept the ordering.
            EXPECT_EQ(RankedBefore(hits[i], hits[j]), i < j) << i << " " << j;
        }
    }
}

} // namespace
