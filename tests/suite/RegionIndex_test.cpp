// The region index readers over both INI stores and real files.
#include "suite/RegionIndex.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace norvanta;

namespace {

// Runs the region readers over one index text through two stores: TIniFile on a file written into
// a TempHome, and TMemIniFile parsed from bytes. Section +All maps region names to numbers, while
// a region's own section lists its entries. kNumbers is checked against both stores, so they must
// agree there; the later cases cover rereading, a missing file and repeated names, where the
// stores differ.
const std::string kIndex = "[+All]\r\nNorway=3\r\nSweden=4\r\nFinland=0x1F\r\nIceland=abc\r\n"
                           "\r\n[Norway]\r\nOslo=1\r\nBergen=2\r\n\r\n[Sweden]\r\nStockholm=1\r\n"
                           "\r\n[Denmark]\r\nCopenhagen=1\r\n";

struct NumberCase {
    const char* Region;
    int32_t Expected;
};
// Names match in any case, and 0x1F is read as hexadecimal, 16 + 15 = 31. Zero stands for text
// that is no number (Iceland), a section without an entry in +All (Denmark), and +All itself.
const std::vector<NumberCase> kNumbers = {
    {"Norway", 3}, {"SWEDEN", 4}, {"Finland", 31}, {"Iceland", 0}, {"Denmark", 0}, {"+All", 0},
};

TEST(RegionIndexTest, FileBackedReadersOfTheMainWindowAndTheBuild) {
    TempHome home;
    TIniFile index(home.Write("Regions.idx", kIndex));
    // Finland and Iceland are missing because they are only keys in +All, without sections of
    // their own.
    EXPECT_EQ(ReadRegionSections(index), (TStrings{"+All", "Norway", "Sweden", "Denmark"}));
    for (const auto& c : kNumbers)
        EXPECT_EQ(ReadRegionNumber(index, c.Region), c.Expected) << c.Region;
}

TEST(RegionIndexTest, InMemoryReadersOfTheBrowser) {
    auto index = TMemIniFile::FromBytes("Regions.idx", kIndex);
    EXPECT_EQ(ReadRegionSections(*index), (TStrings{"+All", "Norway", "Sweden", "Denmark"}));
    EXPECT_EQ(ReadRegionEntries(*index, "+all"),
              (TStrings{"Norway", "Sweden", "Finland", "Iceland"}));
    EXPECT_EQ(ReadRegionEntries(*index, "Norway"), (TStrings{"Oslo", "Bergen"}));
    EXPECT_TRUE(ReadRegionEntries(*index, "Atlantis").empty());
    EXPECT_EQ(ReadEntryNumber(*index, "norway", "BERGEN"), 2);
    for (const auto& c : kNumbers)
        EXPECT_EQ(ReadRegionNumber(*index, c.Region), c.Expected) << c.Region;
}

TEST(RegionIndexTest, LowerCaseEntryServesTheSection) {
    auto index = TMemIniFile::FromBytes("r", "[+All]\r\nnorway=3\r\n[Norway]\r\n");
    EXPECT_EQ(ReadRegionNumber(*index, "Norway"), 3);
}

TEST(RegionIndexTest, TheFileBackedStoreSeesEachChangeAtTheNextCall) {
    TempHome home;
    std::string path = home.Write("Regions.idx", "[+All]\r\nNorway=3\r\n[Norway]\r\n");
    TIniFile index(path);
    EXPECT_EQ(ReadRegionNumber(index, "Norway"), 3);
    // The same TIniFile object is asked again after the rewrite, so a reader that cached the first
    // 3 would fail.
    home.Write("Regions.idx", "[+All]\r\nNorway=5\r\n[Norway]\r\n");
    EXPECT_EQ(ReadRegionNumber(index, "Norway"), 5);
}

TEST(RegionIndexTest, MissingIndexHasNoSectionsAndNumbersZero) {
    TempHome home;
    TIniFile index(home.Path("Regions.idx"));
    EXPECT_TRUE(ReadRegionSections(index).empty());
    EXPECT_EQ(ReadRegionNumber(index, "Norway"), 0);
    TMemIniFile mem(home.Path("Regions.idx"));
    EXPECT_TRUE(ReadRegionSections(mem).empty());
}

TEST(RegionIndexTest, RepeatedNamesFollowEachStoresRule) {
    // The file-backed store takes the first occurrence, the in-memory store the last.
    const std::string twice = "[+All]\r\nNorway=3\r\nNorway=7\r\n[+All]\r\nNorway=9\r\n";
    TempHome home;
    TIniFile file(home.Write("Regions.idx", twice));
    EXPECT_EQ(ReadRegionNumber(file, "Norway"), 3);
    // A repeated section is listed twice, not merged.
    EXPECT_EQ(ReadRegionSections(file), (TStrings{"+All", "+All"}));
    auto mem = TMemIniFile::FromBytes("r", twice);
    // The last occurrence lies in the second +All section, so 9 replaces both 3 and 7.
    EXPECT_EQ(ReadRegionNumber(*mem, "Norway"), 9);
}

} // namespace
