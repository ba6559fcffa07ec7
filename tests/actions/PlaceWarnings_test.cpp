// The source's doubted places as the window counts them and the map lists them: one entry per
// line, in line order, with the line's record and its first warning.
#include "actions/PlaceWarnings.h"
#include "actions/SourceCheck.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace norvanta;

TEST(PlaceWarnings, OnePerDoubtedLineWithItsRecordAndFirstWarning) {
    TempHome home;
    const std::string folder = home.Path("Program") + "/";
    EXPECT_TRUE(PlaceWarnings(folder).empty()); // no source
    // Line 4 breaks a limit and stands off its neighbours, line 5 breaks a limit, line 6 is a
    // duplicate of line 5's name in its sub-region, line 7 names a sub-region the index lacks.
    const std::string a = "3,7,";
    home.Write("Program/Norvanta.csv",
               a + "A,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n" + a +
                   "B,60.0,10.9,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n" + a +
                   "C,59.8,10.6,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n" + a +
                   "D,59.95,10.6,1,94,26.5,18.2,-7.8,4.6,33,-24,9.5\r\n" + a +
                   "E,61,10.6,1,94,26.5,18.2,-19.8,4.6,33,-24,0\r\n" + a +
                   "e,62,10.6,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n" +
                   "3,8,F,63,10.6,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n");
    home.Write("Program/Regions.idx", "[+All]\r\nNorway=3\r\n[Norway]\r\nEastern Norway=7\r\n");
    const std::vector<TPlaceWarning> warnings = PlaceWarnings(folder);
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_EQ(PlacesThatLookWrong(folder), 4);
    const struct {
        int64_t Line;
        const char* Name;
        float Latitude;
        int32_t SubRegion;
    } expected[] = {{4, "D", 59.95f, 7}, {5, "E", 61, 7}, {6, "e", 62, 7}, {7, "F", 63, 8}};
    for (size_t i = 0; i < warnings.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(warnings[i].Line, expected[i].Line);
        EXPECT_EQ(warnings[i].Record.PlaceName, expected[i].Name);
        EXPECT_EQ(warnings[i].Record.Latitude, expected[i].Latitude);
        EXPECT_EQ(warnings[i].Record.SubRegionNumber, expected[i].SubRegion);
        EXPECT_FALSE(warnings[i].Text.empty());
    }
    // The limit comes before the neighbours' warning of the same line.
    EXPECT_EQ(warnings[0].Text.find("neighbours"), std::string::npos) << warnings[0].Text;
}
