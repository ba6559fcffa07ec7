// The neighbour check on small hand-made neighbourhoods: a sound one (valley places and a mountain
// station above them, an island far from the rest, a place alone, the two sides of the date line)
// stays quiet; each kind of fault planted into it is named.
#include "data/NeighbourCheck.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace norvanta;

namespace {

// A place of region 3, sub-region 7 at sea level in a cold-winter climate (heating -15, minimum
// -18, cooling 26/18, maximum 29), time zone 1; `altitude` makes every temperature 6.5 K/km lower.
TCheckedPlace Place(const std::string& name, double latitude, double longitude,
                    double altitude = 0) {
    TCheckedPlace p;
    TLocationRecord& r = p.Record;
    r.RegionNumber = 3;
    r.SubRegionNumber = 7;
    r.PlaceName = name;
    r.Latitude = static_cast<float>(latitude);
    r.Longitude = static_cast<float>(longitude);
    r.TimeZone = 1;
    r.Altitude = static_cast<float>(altitude);
    const float cooler = static_cast<float>(0.0065 * altitude);
    r.CoolingDryBulb = 26 - cooler;
    r.CoolingWetBulb = 18 - cooler;
    r.HeatingTemperature = -15 - cooler;
    r.WindSpeed = 5;
    r.MaxDryBulb = 29 - cooler;
    r.MinDryBulb = -18 - cooler;
    r.DryBulbRange = 9;
    return p;
}

// Ten places around Oslo, 10 to 60 km apart, one of them a mountain station 1,200 m up.
std::vector<TCheckedPlace> Valley() {
    std::vector<TCheckedPlace> places;
    const double offsets[][2] = {{0, 0},     {0.2, 0.1},  {-0.15, 0.3}, {0.3, -0.2},  {-0.3, -0.3},
                                 {0.1, 0.5}, {-0.4, 0.2}, {0.45, 0.35}, {0.25, -0.5}, {-0.2, -0.6}};
    int n = 0;
    for (const auto& o : offsets) {
        places.push_back(
            Place("Place " + std::to_string(n), 59.9 + o[0], 10.75 + o[1], n == 5 ? 1200 : 20 * n));
        ++n;
    }
    return places;
}

void Number(std::vector<TCheckedPlace>& places) {
    for (size_t i = 0; i < places.size(); ++i)
        places[i].Line = static_cast<int64_t>(i) + 1;
}

// Every warning as "LINE: TEXT", one a line.
std::string Check(std::vector<TCheckedPlace> places) {
    Number(places);
    std::string out;
    CheckNeighbours(places, [&](int64_t line, std::string text) {
        out += std::to_string(line) + ": " + text + "\n";
    });
    return out;
}

TEST(NeighbourCheck, ASoundNeighbourhoodIsQuiet) {
    std::vector<TCheckedPlace> places = Valley();
    // An island 700 km off with a milder climate, and a place alone on another continent.
    for (int k = 0; k < 3; ++k) {
        TCheckedPlace island = Place("Island " + std::to_string(k), 62 + 0.1 * k, -7 + 0.1 * k);
        island.Record.HeatingTemperature = -2;
        island.Record.MinDryBulb = -5;
        island.Record.TimeZone = 0;
        places.push_back(island);
    }
    TCheckedPlace alone = Place("Alone", -46.9, 37.9);
    alone.Record.TimeZone = 3;
    places.push_back(alone);
    // Islands of the same sub-region at the valley's mirror image south of the equator: they lie
    // where a flipped latitude would put them, but their mild climate does not belong in the
    // valley.
    for (int k = 0; k < 3; ++k) {
        TCheckedPlace south = Place("South " + std::to_string(k), -59.9 + 0.1 * k, 10.75);
        south.Record.HeatingTemperature = 1;
        south.Record.MinDryBulb = -1;
        places.push_back(south);
    }
    // A region whose clocks run three hours ahead of the sun, as all its places agree.
    for (int k = 0; k < 4; ++k) {
        TCheckedPlace west = Place("West " + std::to_string(k), 40 + 0.3 * k, 75 + 0.2 * k);
        west.Record.SubRegionNumber = 8;
        west.Record.TimeZone = 8;
        places.push_back(west);
    }
    // Beside the date line a day apart, on the same clock: 12 at longitude -178 is the sun's time.
    for (int k = 0; k < 4; ++k) {
        TCheckedPlace dateLine = Place("Date " + std::to_string(k), -20 + 0.3 * k, -178 + 0.2 * k);
        dateLine.Record.SubRegionNumber = 9;
        dateLine.Record.TimeZone = k == 0 ? 12 : -12;
        places.push_back(dateLine);
    }
    EXPECT_EQ(Check(places), "");
}

// A value past the floor is still no fault where the neighbours' own figures scatter widely: five
// times their spread (1.4826 times the median absolute deviation) is allowed.
TEST(NeighbourCheck, ScatteredNeighboursAllowMore) {
    // Each place a step of -4 to 4 K from the sound figures, the steps mixed over the valley.
    const auto step = [](size_t k) { return static_cast<float>(static_cast<int>(k * 7 % 9) - 4); };
    // Heating and minimum figures scattered so: a place 12 K warmer than the median of its
    // neighbours is within five times their spread.
    std::vector<TCheckedPlace> places = Valley();
    for (size_t k = 0; k < places.size(); ++k) {
        places[k].Record.HeatingTemperature += step(k);
        places[k].Record.MinDryBulb += step(k);
    }
    places[0].Record.HeatingTemperature = -15 + 12;
    places[0].Record.MinDryBulb = -18 + 12;
    EXPECT_EQ(Check(places), "");

    // Heating figures 1 to 5 K above the minimum: a gap 6 K wider than theirs is within five
    // times their spread.
    places = Valley();
    for (size_t k = 0; k < places.size(); ++k)
        places[k].Record.MinDryBulb -= step(k) / 2;
    places[0].Record.MinDryBulb = -15 - 3 - 6;
    EXPECT_EQ(Check(places), "");
}

// The figures a warning names are those of the records: the wet bulbs below bring the
// neighbours' median to 18.2499994 K, which single precision would round to 18.25 and print as
// 18.3.
TEST(NeighbourCheck, AWarningNamesTheMedianOfTheRecords) {
    std::vector<TCheckedPlace> places = Valley();
    const std::pair<size_t, float> wetBulbs[] = {{1, 18.22f}, {2, 17.99f}, {3, 17.96f},
                                                 {4, 17.43f}, {5, 9.85f},  {6, 17.07f},
                                                 {8, 17.21f}, {9, 17.08f}, {0, 27.5f}};
    for (const auto& [place, wetBulb] : wetBulbs)
        places[place].Record.CoolingWetBulb = wetBulb;
    EXPECT_EQ(Check(places), "1: cooling wet bulb 27.5 is 9.3 K above its 8 neighbours (median "
                             "18.2; Place 1 23 km, Place 2 24 km, Place 5 30 km, ...)\n");
}

TEST(NeighbourCheck, CalmNeighboursGiveNoRatio) {
    // Neighbours that record no wind at all give no yardstick (and no "INF times").
    std::vector<TCheckedPlace> places = Valley();
    for (TCheckedPlace& p : places)
        p.Record.WindSpeed = 0;
    places[0].Record.WindSpeed = 20;
    EXPECT_EQ(Check(places), "");
}

TEST(NeighbourCheck, TwoNamesAtOnePointOfASubRegion) {
    std::vector<TCheckedPlace> places = Valley();
    places.push_back(Place("Other", 59.9, 10.75));
    // The same name twice is a duplicate, which the line check reports, not a second place.
    places.push_back(Place("PLACE 0", 59.9, 10.75));
    TCheckedPlace elsewhere = Place("Elsewhere", 59.9, 10.75);
    elsewhere.Record.SubRegionNumber = 8;
    places.push_back(elsewhere);
    EXPECT_EQ(Check(places), "11: place 'Other' has the coordinates 59.9, 10.75 of 'Place 0' "
                             "(line 1) in the same sub-region\n");
}

// Places off the globe (which the line check names) take part in no comparison: not judged by a
// neighbour, not named for sharing a point, however they lie among the places on it. The point
// 90, 180 sorts among them on the map and is still judged.
TEST(NeighbourCheck, PlacesOffTheGlobeAreNotCompared) {
    std::vector<TCheckedPlace> places = Valley();
    for (const auto& [latitude, longitude] :
         {std::pair(100.75, 10.75), std::pair(100.75, 10.75), std::pair(59.9, 190.0),
          std::pair(59.9, 190.0), std::pair(double(NAN), 10.75)}) {
        places.insert(places.begin() + 3,
                      Place("Off " + std::to_string(places.size()), latitude, longitude));
        places[3].Record.TimeZone = 9;
    }
    EXPECT_EQ(Check(places), "");
    places.push_back(Place("North", 90, 180));
    places.push_back(Place("Pole", 90, 180));
    places[places.size() - 2].Record.TimeZone = places.back().Record.TimeZone = 12;
    EXPECT_EQ(Check(places), "17: place 'Pole' has the coordinates 90, 180 of 'North' (line 16) in "
                             "the same sub-region\n");
}

// A crowd at one point is named once, at the line of the first other name there, with the first
// three of the others and how many more: the warnings grow with the points, not the places.
TEST(NeighbourCheck, ACrowdAtOnePointIsNamedOnce) {
    const struct {
        int others;
        const char* warning;
    } cases[] = {
        {1, "11: place 'Other 1' has the coordinates 59.9, 10.75 of 'Place 0' (line 1) in the "
            "same sub-region\n"},
        {2, "11: 2 places have the coordinates 59.9, 10.75 of 'Place 0' (line 1) in the same "
            "sub-region: 'Other 1' (line 11) and 'Other 2' (line 13)\n"},
        {3, "11: 3 places have the coordinates 59.9, 10.75 of 'Place 0' (line 1) in the same "
            "sub-region: 'Other 1' (line 11), 'Other 2' (line 13) and 'Other 3' (line 14)\n"},
        {4, "11: 4 places have the coordinates 59.9, 10.75 of 'Place 0' (line 1) in the same "
            "sub-region: 'Other 1' (line 11), 'Other 2' (line 13), 'Other 3' (line 14) and 1 "
            "more\n"},
        {50, "11: 50 places have the coordinates 59.9, 10.75 of 'Place 0' (line 1) in the same "
             "sub-region: 'Other 1' (line 11), 'Other 2' (line 13), 'Other 3' (line 14) and 47 "
             "more\n"},
    };
    for (const auto& c : cases) {
        std::vector<TCheckedPlace> places = Valley();
        for (int k = 1; k <= c.others; ++k) {
            places.push_back(Place("Other " + std::to_string(k), 59.9, 10.75));
            // The first's own name again is the line check's duplicate, neither named nor counted.
            if (k == 1)
                places.push_back(Place("place 0", 59.9, 10.75));
        }
        EXPECT_EQ(Check(places), c.warning) << c.others;
    }
}

TEST(NeighbourCheck, TheDateLineDoesNotSeparateNeighbours) {
    // Places on both sides of the date line in Fiji's time zone; one of them 12 K too warm is
    // found by its neighbours across the line.
    std::vector<TCheckedPlace> places;
    for (int k = 0; k < 6; ++k) {
        TCheckedPlace p = Place("Fiji " + std::to_string(k), -17 + 0.2 * k,
                                k % 2 ? 179.8 - 0.1 * k : -179.8 + 0.1 * k);
        p.Record.TimeZone = 12;
        places.push_back(p);
    }
    EXPECT_EQ(Check(places), "");
    places[0].Record.HeatingTemperature = -3;
    const std::string out = Check(places);
    EXPECT_NE(out.find("1: heating -3 is 12.0 K above its 5 neighbours (median -15.0; Fiji "),
              std::string::npos)
        << out;
}

struct TCase {
    const char* Name;
    void (*Plant)(TLocationRecord&);
    const char* Warning; // the start of the warning on line 1
};

TEST(NeighbourCheck, EachPlantedFaultIsNamed) {
    const TCase cases[] = {
        {"heating 12 K too warm", [](TLocationRecord& r) { r.HeatingTemperature = -3; },
         "1: heating -3 is 12.0 K above its 8 neighbours (median -15.0; Place 1 23 km, Place 2 "
         "24 km, Place 5 30 km, ...)\n"},
        {"cooling 10 K too cold", [](TLocationRecord& r) { r.CoolingDryBulb = 16; },
         "1: cooling dry bulb 16 is 10.0 K below its 8 neighbours (median 26.0; "},
        {"minimum with its minus sign lost", [](TLocationRecord& r) { r.MinDryBulb = 18; },
         "1: minimum dry bulb 18 is 36.0 K above its 8 neighbours (median -18.0; "},
        {"wind in km/h", [](TLocationRecord& r) { r.WindSpeed = 45; },
         "1: wind speed 45 is 9 times the wind speed of its 8 neighbours (median 5.0; "},
        {"time zone of another continent", [](TLocationRecord& r) { r.TimeZone = 5; },
         "1: time zone 5 is unlike that of its 8 neighbours (median 1.00; Place 1 23 km, Place 2 "
         "24 km, Place 5 30 km, ...) and 4.3 h from longitude / 15 (0.7)\n"},
        {"longitude sign flipped", [](TLocationRecord& r) { r.Longitude = -r.Longitude; },
         "1: longitude sign looks flipped: the place lies 1178 km from the other places of its "
         "sub-region, at 59.9, 10.75 it would lie 23 km from Place 1\n"},
        {"latitude sign flipped", [](TLocationRecord& r) { r.Latitude = -r.Latitude; },
         "1: latitude sign looks flipped: the place lies 13299 km from the other places of its "
         "sub-region, at 59.9, 10.75 it would lie 23 km from Place 1\n"},
        {"longitude digits swapped", [](TLocationRecord& r) { r.Longitude = 17.05f; },
         "1: longitude digits look swapped: the place lies "},
        {"heating digits swapped, plausible alone",
         [](TLocationRecord& r) { r.HeatingTemperature = -10; },
         "1: heating -10 is 8.0 K above the minimum dry bulb -18, 5.0 K more than for its 8 "
         "neighbours (median 3.0; Place 1 23 km, Place 2 24 km, Place 5 30 km, ...)\n"},
        {"minimum 5 K too cold", [](TLocationRecord& r) { r.MinDryBulb = -23; },
         "1: heating -15 is 8.0 K above the minimum dry bulb -23, 5.0 K more than for its 8 "},
        {"time zone hours off where no neighbour is",
         [](TLocationRecord& r) {
             r.Latitude = -23.8f;
             r.Longitude = 133.88f;
             r.TimeZone = 4.5f;
         },
         "1: time zone 4.5 is 4.4 h from longitude / 15 (8.9)\n"},
    };
    for (const TCase& c : cases) {
        std::vector<TCheckedPlace> places = Valley();
        c.Plant(places[0].Record);
        const std::string out = Check(places);
        EXPECT_EQ(out.substr(0, std::string(c.Warning).size()), c.Warning) << c.Name << "\n" << out;
    }
}

// A source large enough to be compared in parts: the warnings still come in line order, those of
// one line in the order of a small source, and none is lost or repeated.
TEST(NeighbourCheck, ALargeSourceKeepsLineOrder) {
    std::vector<TCheckedPlace> places;
    for (int row = 0; row < 150; ++row)
        for (int column = 0; column < 200; ++column)
            places.push_back(
                Place("Place " + std::to_string(places.size()), 40 + 0.1 * row, 0.1 * column));
    // Lines spread over the map and over the source: its ends, a column's ends, the middle.
    const size_t faulty[] = {0, 199, 7512, 15000, 15321, 22222, 29800, 29999};
    for (size_t i : faulty)
        places[i].Record.HeatingTemperature = -3;
    places[15000].Record.TimeZone = 5;
    // The last place given the coordinates of the one before: a warning of its sub-region's.
    places[29999].Record.Latitude = places[29998].Record.Latitude;
    places[29999].Record.Longitude = places[29998].Record.Longitude;
    std::vector<std::string> warnings;
    Number(places);
    CheckNeighbours(places, [&](int64_t line, const std::string& text) {
        warnings.push_back(std::to_string(line) + ": " + text.substr(0, text.find(' ')));
    });
    const std::vector<std::string> expected = {
        "1: heating",     "200: heating",   "7513: heating",  "15001: heating", "15001: time",
        "15322: heating", "22223: heating", "29801: heating", "30000: heating", "30000: place"};
    EXPECT_EQ(warnings, expected);
}

// Every place of a large source is compared, however the work is shared out: each keeps a clock
// five hours ahead of the sun, which no neighbour can excuse.
TEST(NeighbourCheck, EveryPlaceOfALargeSourceIsCompared) {
    std::vector<TCheckedPlace> places;
    for (int row = 0; row < 150; ++row)
        for (int column = 0; column < 200; ++column) {
            places.push_back(
                Place("Place " + std::to_string(places.size()), 40 + 0.1 * row, 0.1 * column));
            places.back().Record.TimeZone = 5;
        }
    Number(places);
    int64_t last = 0;
    size_t warned = 0;
    CheckNeighbours(places, [&](int64_t line, std::string text) {
        EXPECT_EQ(line, last + 1) << text;
        last = line;
        warned += text.starts_with("time zone 5 is ");
    });
    EXPECT_EQ(warned, places.size());
}

// The temperature floor is the least a figure must stray to be warned of: exactly 8 K off the
// neighbours' median is still within it, a tenth more is not. (A valley at sea level, so that
// every figure is exact.)
TEST(NeighbourCheck, ATemperatureExactlyAtTheFloorIsNoFault) {
    struct TCase {
        float Off;
        const char* Said; // in the warning; empty for none
    } cases[] = {
        {8, ""},
        {-8, ""},
        {8.1f, "is 8.1 K above"},
        {-8.1f, "is 8.1 K below"},
    };
    for (const TCase& c : cases) {
        std::vector<TCheckedPlace> places;
        for (const TCheckedPlace& p : Valley())
            places.push_back(Place(p.Record.PlaceName, p.Record.Latitude, p.Record.Longitude));
        // Heating and minimum together, so that the gap between them stays as around.
        places[0].Record.HeatingTemperature = -15 + c.Off;
        places[0].Record.MinDryBulb = -18 + c.Off;
        const std::string warnings = Check(places);
        if (*c.Said) {
            EXPECT_NE(warnings.find(c.Said), std::string::npos) << c.Off << "\n" << warnings;
            EXPECT_EQ(warnings.substr(0, 3), "1: ") << warnings;
        } else {
            EXPECT_EQ(warnings, "") << c.Off;
        }
    }
}

} // namespace

namespace {

// The compact places the comparison keeps: every name whole, whatever its length, and each
// place's line, numbers and figures with it, also once the places are put in another order.
TEST(NeighbourCheck, CheckedPlacesKeepEachNameWithItsPlace) {
    const size_t lengths[] = {0, 1, 30, 255, 256, 65534, 65535, 65536, 70000};
    TCheckedPlaces places;
    std::vector<std::string> names;
    for (size_t k = 0; k < std::size(lengths); ++k) {
        std::string name(lengths[k], static_cast<char>('a' + k));
        if (!name.empty())
            name.back() = '\0'; // any byte may stand in a name
        TCheckedPlace p = Place(name, 10.0 + k, 20.0 - k, 100.0 * k);
        p.Record.RegionNumber = static_cast<int32_t>(k);
        p.Record.SubRegionNumber = static_cast<int32_t>(2 * k);
        places.Add(1000 + static_cast<int64_t>(k), p.Record);
        names.push_back(name);
    }
    const auto expectPlace = [&](size_t at, size_t k) {
        EXPECT_EQ(places.Name(at), names[k]) << at;
        EXPECT_EQ(places[at].Line, 1000 + static_cast<int64_t>(k));
        EXPECT_EQ(places[at].RegionNumber, static_cast<int32_t>(k));
        EXPECT_EQ(places[at].SubRegionNumber, static_cast<int32_t>(2 * k));
        EXPECT_EQ(places[at].Latitude, static_cast<float>(10.0 + k));
        EXPECT_EQ(places[at].Altitude, static_cast<float>(100.0 * k));
        EXPECT_EQ(places[at].DryBulbRange, 9);
    };
    ASSERT_EQ(places.Size(), std::size(lengths));
    for (size_t k = 0; k < places.Size(); ++k)
        expectPlace(k, k);
    // Position 0 takes place 3, 3 takes 5 and 5 takes 0; 1 and 8 swap; 2 stays; 4, 6 and 7 turn.
    const std::vector<uint32_t> order = {3, 8, 2, 5, 6, 0, 7, 4, 1};
    std::vector<uint32_t> used = order;
    places.PutInOrder(used);
    for (size_t k = 0; k < places.Size(); ++k)
        expectPlace(k, order[k]);
}

} // namespace
