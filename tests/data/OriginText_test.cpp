// A place's origin as the origin command prints it and as the one line under a place's figures
// says it: what each kind of source reads as, what is left out when unknown, and the state.
#include "data/OriginText.h"

#include <gtest/gtest.h>

using namespace norvanta;

namespace {

// Checks how a place's recorded origin is worded, in one short line and in an indented block. The
// helper builds a fully filled origin, and the test adds sparser ones and a null one. Each is
// passed with the place's current line to OriginSummary and OriginDetails, which compare that line
// with the stored Line to choose the closing state.
TPlaceOrigin Table2021() {
    TPlaceOrigin o;
    o[ofSource] = "table";
    o[ofFile] = "design-2021.csv";
    o[ofEdition] = "2021";
    o[ofStation] = "028670";
    o[ofHeatingPercentile] = "99.6";
    o[ofCoolingPercentile] = "1";
    o[ofDate] = "2027-01-04";
    o.Line = "6,1,PUDASJARVI,65.37,27.02,2,117,22.5,15.8,-28.2,0.7,27.1,-31,8.1";
    return o;
}

} // namespace

TEST(OriginText, EachKindOfSourceAndTheState) {
    TPlaceOrigin revision;
    revision[ofSource] = "revision";
    revision[ofFile] = "MyLocations.csv";
    revision[ofDate] = "2027-01-05";
    revision.Line = "1,1,Oslo,1";
    TPlaceOrigin hours;
    hours[ofSource] = "hours";
    hours[ofFile] = "oslo.epw";
    // Years and hours reach only the details, as "(1 year, 8760 hours)" with a singular year; the
    // summary leaves them out.
    hours[ofYears] = "1";
    hours[ofHours] = "8760";
    hours[ofClimateZone] = "6A";
    hours.Line = "1,1,Oslo,1";
    const TPlaceOrigin table = Table2021();
    TPlaceOrigin unnamed;
    // With no file and no date set, the source reads as the bare "epw", with no gap or stray
    // comma.
    unnamed[ofSource] = "epw";
    unnamed[ofEdition] = "2009";
    unnamed.Line = "1,1,Oslo,1";
    struct Case {
        // Null stands for a place with no origin at all.
        const TPlaceOrigin* origin;
        std::string current, summary, details;
    };
    const Case cases[] = {
        {&table, table.Line,
         "From table design-2021.csv, edition 2021, station 028670, 99.6 %/1 %, 2027-01-04; as "
         "imported",
         "  source: table design-2021.csv\n  edition: 2021\n  station: 028670\n  percentiles: "
         "heating 99.6 %, cooling 1 %\n  date: 2027-01-04\n  as imported\n"},
        {&table, table.Line + " ", "", "  edited by hand since\n"},
        {&revision, "1,1,Oslo,1", "From revision from MyLocations.csv, 2027-01-05; as merged",
         "  source: revision from MyLocations.csv\n  date: 2027-01-05\n  as merged\n"},
        {&hours, "1,1,Oslo,2",
         "From computed from the hours of oslo.epw, zone 6A; edited by hand since",
         "  source: computed from the hours of oslo.epw (1 year, 8760 hours)\n  climate zone: "
         "6A\n  edited by hand since\n"},
        {&unnamed, "1,1,Oslo,1", "From epw, edition 2009; as imported",
         "  source: epw\n  edition: 2009\n  as imported\n"},
        {nullptr, "1,1,Oslo,1", "No known origin", "  no known origin\n"},
    };
    for (const Case& c : cases) {
        const std::string summary = OriginSummary(c.origin, c.current);
        const std::string details = OriginDetails(c.origin, c.current);
        // An empty expected summary means it is not compared. The case with one added space uses
        // this: it only shows that a single extra character counts as an edit.
        if (!c.summary.empty()) {
            EXPECT_EQ(summary, c.summary);
        }
        // Only the tail of the details is compared, so a case may give just its last lines. The
        // min keeps substr in range when the details are shorter than expected, giving a plain
        // mismatch instead of an exception.
        EXPECT_EQ(details.substr(details.size() - std::min(details.size(), c.details.size())),
                  c.details);
    }
}
