// CSV and GeoJSON of records against fixtures written by hand: field order, quoting, the name
// in UTF-8, longitude first, values that are no numbers.
#include "data/RecordExport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace norvanta;

namespace {

TLocationRecord Oslo() {
    TLocationRecord r;
    r.RegionNumber = 3;
    r.SubRegionNumber = 7;
    r.PlaceName = "Oslo";
    r.Latitude = 59.9f;
    r.Longitude = 10.75f;
    r.TimeZone = 1;
    r.Altitude = 94;
    r.CoolingDryBulb = 26.5f;
    r.CoolingWetBulb = 18.2f;
    r.HeatingTemperature = -19.8f;
    r.WindSpeed = 4.6f;
    r.MaxDryBulb = 33;
    r.MinDryBulb = -24;
    r.DryBulbRange = 9.5f;
    return r;
}

TEST(RecordExport, CsvHasAHeaderAndQuotesOnlyWhereNeeded) {
    EXPECT_EQ(CsvHeader(),
              "RegionNumber,SubRegionNumber,PlaceName,Latitude,Longitude,TimeZone,Altitude,"
              "CoolingDryBulb,CoolingWetBulb,HeatingTemperature,WindSpeed,MaxDryBulb,MinDryBulb,"
              "DryBulbRange\r\n");
    struct TCase {
        const char* Name;
        const char* Row;
    } cases[] = {
        {"Oslo", "3,7,Oslo,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"},
        {"T\xF8nsberg", "3,7,T\xC3\xB8nsberg,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"},
        {"Say \"Oslo\", Norway",
         "3,7,\"Say \"\"Oslo\"\", Norway\",59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"},
        // A name a spreadsheet would run as a formula is made text by a leading apostrophe.
        {"=HYPERLINK(1)", "3,7,'=HYPERLINK(1),59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"},
        {"+1", "3,7,'+1,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"},
        {"-1+1", "3,7,'-1+1,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"},
        {"@SUM(1)", "3,7,'@SUM(1),59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"},
        {"\t=1", "3,7,'\t=1,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"},
        {"\r=1", "3,7,\"'\r=1\",59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"},
        {"Oslo=Christiania",
         "3,7,Oslo=Christiania,59.9,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"},
    };
    for (const TCase& c : cases) {
        TLocationRecord r = Oslo();
        r.PlaceName = c.Name;
        std::string row;
        AppendCsvRow(row, r);
        EXPECT_EQ(row, c.Row) << c.Name;
    }
    TLocationRecord broken = Oslo();
    broken.WindSpeed = std::numeric_limits<float>::quiet_NaN();
    broken.Altitude = -std::numeric_limits<float>::infinity();
    std::string row;
    AppendCsvRow(row, broken);
    EXPECT_EQ(row, "3,7,Oslo,59.9,10.75,1,,26.5,18.2,-19.8,,33,-24,9.5\r\n");
}

TEST(RecordExport, GeoJsonIsAFeatureCollectionOfPointsLongitudeFirst) {
    TLocationRecord west = Oslo();
    west.PlaceName = "Quote \" back\\slash \x01 \xE9";
    west.Longitude = -179.5f;
    west.Latitude = -0.5f;
    std::string out = GeoJsonBegin();
    AppendGeoJsonFeature(out, Oslo());
    out += GeoJsonSeparator();
    AppendGeoJsonFeature(out, west);
    out += GeoJsonEnd();
    EXPECT_EQ(
        out,
        "{\"type\":\"FeatureCollection\",\"features\":[\n"
        "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[10.75,59.9]},"
        "\"properties\":{\"RegionNumber\":3,\"SubRegionNumber\":7,\"PlaceName\":\"Oslo\","
        "\"Latitude\":59.9,\"Longitude\":10.75,\"TimeZone\":1,\"Altitude\":94,"
        "\"CoolingDryBulb\":26.5,\"CoolingWetBulb\":18.2,\"HeatingTemperature\":-19.8,"
        "\"WindSpeed\":4.6,\"MaxDryBulb\":33,\"MinDryBulb\":-24,\"DryBulbRange\":9.5}},\n"
        "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[-179.5,-0.5]},"
        "\"properties\":{\"RegionNumber\":3,\"SubRegionNumber\":7,\"PlaceName\":"
        "\"Quote \\\" back\\\\slash \\u0001 \xC3\xA9\",\"Latitude\":-0.5,\"Longitude\":-179.5,"
        "\"TimeZone\":1,\"Altitude\":94,\"CoolingDryBulb\":26.5,\"CoolingWetBulb\":18.2,"
        "\"HeatingTemperature\":-19.8,\"WindSpeed\":4.6,\"MaxDryBulb\":33,\"MinDryBulb\":-24,"
        "\"DryBulbRange\":9.5}}\n"
        "]}\n");
}

TEST(RecordExport, APlaceOffTheGlobeHasNoGeometry) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& [latitude, longitude] :
         {std::pair{95.0f, 10.0f}, {10.0f, -181.0f}, {nan, 10.0f}, {10.0f, nan}}) {
        TLocationRecord r = Oslo();
        r.Latitude = latitude;
        r.Longitude = longitude;
        std::string out;
        AppendGeoJsonFeature(out, r);
        EXPECT_EQ(out.rfind("{\"type\":\"Feature\",\"geometry\":null,", 0), 0u)
            << latitude << " " << longitude;
        // A value that is no number is null, never a bare NaN that no JSON reader takes.
        EXPECT_EQ(out.find("NAN"), std::string::npos) << out;
        if (std::isnan(latitude)) {
            EXPECT_NE(out.find("\"Latitude\":null,"), std::string::npos) << out;
        }
    }
}

} // namespace
