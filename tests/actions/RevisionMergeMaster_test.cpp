// The master of a merge finds the places a place table read by keys finds: the first of a key,
// the last of a sub-region, with the same lines and line numbers, whatever the line ends.
#include "actions/RevisionMergeMaster.h"

#include "actions/PlaceTable.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace norvanta;

namespace {

const char* const kFigures = ",59.91,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5";

// Masters with what a reader of its own could get wrong: blank lines and lines that carry no
// place, a place twice, names in another case or with blanks, CR or LF or CR LF line ends, no
// break after the last line, the end of the text at a Ctrl-Z.
std::vector<std::string> Masters() {
    const std::string f = kFigures;
    return {
        "1,1,Oslo" + f + "\r\n1,1,Hamar" + f + "\r\n1,2,Bergen" + f + "\r\n2,1,Uppsala" + f,
        "\r\n  \r\n1,1,Oslo" + f + "\r\nx,1,Hamar" + f + "\r\n1,1\r\n1,1,oslo" + f + "\r\n" +
            "1,1,  HAMAR  " + f + "\n1,2,Bergen" + f + "\r1,1,Lillehammer" + f + "\n\n",
        "1,1,Oslo" + f + "\r\n1,1,Hamar" + f + "\x1A" + "1,1,Bergen" + f + "\r\n",
        "$1,1,Oslo" + f + "\r\n 1 , 1 ,Hamar\r\n1,1,A name of far more than thirty letters" + f +
            "\r\n1,1,A name of far more than thirty characters" + f + "\r\n",
    };
}

// Asks `master` and a place table of the same text for every record and compares the answers.
void ExpectTheSamePlaces(const std::string& text, const std::vector<TLocationRecord>& records) {
    const TPlaceTable table = TPlaceTable::FromSource(text, "m.csv", TSourceRead::Keys);
    std::vector<const TLocationRecord*> asked;
    for (const TLocationRecord& r : records)
        asked.push_back(&r);
    TMergeMaster master(text, "m.csv");
    master.FindPlaces(asked);
    for (const TLocationRecord& r : records) {
        SCOPED_TRACE(std::to_string(r.RegionNumber) + "," + std::to_string(r.SubRegionNumber) +
                     "," + r.PlaceName);
        const int64_t want = table.Find(r);
        const int64_t got = master.Find(r);
        ASSERT_EQ(got >= 0, want >= 0);
        if (want >= 0) {
            EXPECT_EQ(master.Places()[got].Line, table.Places()[want].Line);
            EXPECT_EQ(master.SourceLine(got), table.SourceLine(want));
        }
        int64_t last = -1;
        for (size_t i = 0; i < table.Places().size(); ++i)
            if (table.Places()[i].Record.RegionNumber == r.RegionNumber &&
                table.Places()[i].Record.SubRegionNumber == r.SubRegionNumber)
                last = static_cast<int64_t>(i);
        const int64_t gotLast = master.LastOfSubRegion(r);
        ASSERT_EQ(gotLast >= 0, last >= 0);
        if (last >= 0) {
            EXPECT_EQ(master.Places()[gotLast].Line, table.Places()[last].Line);
            EXPECT_EQ(master.Places()[gotLast].End, table.Places()[last].End);
        }
    }
    // Every place found is named by a key or a sub-region, once, in file order.
    for (size_t i = 1; i < master.Places().size(); ++i)
        EXPECT_LT(master.Places()[i - 1].Begin, master.Places()[i].Begin);
}

TLocationRecord Record(int32_t region, int32_t subRegion, const std::string& name) {
    TLocationRecord r;
    r.RegionNumber = region;
    r.SubRegionNumber = subRegion;
    r.PlaceName = name;
    return r;
}

TEST(MergeMaster, FindsThePlacesAPlaceTableFinds) {
    const std::vector<std::string> names = {
        "Oslo",    "OSLO",        "Hamar",   "Bergen",
        "Uppsala", "Lillehammer", "Nowhere", "A name of far more than thirty"};
    std::vector<TLocationRecord> records;
    for (int region = 1; region <= 2; ++region)
        for (int sub = 1; sub <= 3; ++sub)
            for (const std::string& name : names)
                records.push_back(Record(region, sub, name));
    for (const std::string& text : Masters()) {
        SCOPED_TRACE(text);
        ExpectTheSamePlaces(text, records);
    }
}

// A master of megabytes is read in parts on several cores: a place twice on either side of a
// part's end, and CR, LF and CR LF line ends, still count lines and places as one pass does.
TEST(MergeMaster, ALargeMasterReadInPartsFindsTheSamePlaces) {
    const char* const breaks[] = {"\r\n", "\n", "\r", "\r\n\r\n"};
    std::string text;
    for (int i = 0; i < 120000; ++i)
        text += std::to_string(1 + i % 3) + "," + std::to_string(1 + i % 7) +
                (i < 100000 ? ",Place " + std::to_string(i % 9000) : ",Late " + std::to_string(i)) +
                kFigures + breaks[i % 4];
    ASSERT_GT(text.size(), size_t(4) << 20);
    std::vector<TLocationRecord> records;
    for (int i = 0; i < 9000; i += 7)
        records.push_back(Record(1 + i % 3, 1 + i % 7, "place " + std::to_string(i)));
    // Places whose first line stands in the last parts.
    for (int i = 100000; i < 120000; i += 501)
        records.push_back(Record(1 + i % 3, 1 + i % 7, "Late " + std::to_string(i)));
    records.push_back(Record(3, 9, "Nowhere"));
    ExpectTheSamePlaces(text, records);
}

TEST(MergeMaster, ABadLineIsNamedWhenItsRecordIsAsked) {
    const std::string text = std::string("1,1,Oslo") + kFigures + "\r\n1,1,Hamar,60.8,x\r\n";
    TLocationRecord hamar;
    hamar.RegionNumber = 1;
    hamar.SubRegionNumber = 1;
    hamar.PlaceName = "Hamar";
    TMergeMaster master(text, "m.csv");
    master.FindPlaces({&hamar});
    const int64_t place = master.Find(hamar);
    ASSERT_GE(place, 0);
    try {
        master.WholeRecord(place);
        FAIL() << "a bad line converted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Context(), "m.csv, line 2");
        EXPECT_EQ(e.Message(), "'x' is not a valid floating point value");
    }
}

} // namespace
