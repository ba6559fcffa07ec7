// The origin file beside a source: what is written reads back as itself, a hand-edited or foreign
// file is read as far as it can be, and each write follows the source it is written for.
#include "data/OriginFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace norvanta;

namespace {

// Builds an origin whose fields are the same on each call but for the edition. The fixed station
// 286700 matters further down: tests look for it to tell a station that was kept from one left
// empty. Fields not set here, such as ofTitle, stay empty.
TPlaceOrigin Origin(int32_t region, int32_t subRegion, std::string name, std::string edition) {
    TPlaceOrigin o;
    o.Region = region;
    o.SubRegion = subRegion;
    o.Name = std::move(name);
    o[ofSource] = "table";
    o[ofFile] = "design-2013.csv";
    o[ofEdition] = std::move(edition);
    o[ofStation] = "286700";
    o[ofDate] = "2027-01-04";
    // Spells the name from o.Name because the parameter has been moved from by now. The line has
    // the 14 columns of a source line, and its first three, region, sub-region and name, are the
    // place it stands for.
    o.Line = std::to_string(region) + "," + std::to_string(subRegion) + "," + o.Name +
             ",65.37,26.97,2,106,24.7,17.1,-29.2,3.1,28.5,-33.4,10.2";
    return o;
}

// The header line carries its own line feed: tests put data lines straight behind it and count it
// as one line of the text.
std::string Header() {
    return OriginHeaderLine();
}

// The header with only the named columns, and lines of those columns.
std::string File(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// Compares the name byte for byte, unlike Find, which ignores its case. A round trip that changed
// the spelling of a name would therefore fail here though the place is still found.
bool SameOrigin(const TPlaceOrigin& a, const TPlaceOrigin& b) {
    return a.Region == b.Region && a.SubRegion == b.SubRegion && a.Name == b.Name &&
           a.Fields == b.Fields && a.Line == b.Line;
}

} // namespace

TEST(OriginFile, EveryFieldReadsBackAsWritten) {
    TPlaceOrigin full = Origin(6, 1, "PUDASJ\xC4RVI", "2013"); // Windows-1252 Ä
    // Each field still empty gets a value of its own, such as "v3" for index 3, so two columns
    // mixed up in writing or reading cannot pass as equal. A field added before ofCount is covered
    // without a change here.
    for (int f = 0; f < ofCount; ++f)
        if (full.Fields[f].empty())
            full.Fields[f] = std::string("v") + std::to_string(f);
    // Characters the file's own syntax uses, and text that looks like an escape.
    full[ofTitle] = "tab\there\nnew line\r and \\ back\\tslash";
    full[ofFile] = "C:\\data\\x.csv";
    full.Line += "\t\x81\x8D"; // a tab and the unassigned Windows-1252 codes survive too
    // The other extreme: a negative region, and neither fields nor a source line. Its empty
    // columns must read back as empty and must not cost the place its line.
    TPlaceOrigin empty;
    empty.Region = -3;
    empty.SubRegion = 0;
    empty.Name = "x";

    TOriginTable table;
    table.Set(full);
    table.Set(empty);
    // Format writes origins only for places the source holds, so both must stand in it, in the
    // order the text is expected to have. The first line is the origin's own Line, with the tab
    // and odd bytes at its end, which have no part in finding the place.
    const std::string source = full.Line + "\r\n" + "-3,0,x,1,1,1,1,1,1,1,1,1,1,1\r\n";
    const std::string text = table.Format(source);
    // In UTF-8 Ä is the two bytes C3 84, so a byte C4 in the text would be the Windows-1252 letter
    // written unconverted.
    EXPECT_EQ(text.find("\xC4"), std::string::npos) << "names are written in UTF-8";
    EXPECT_NE(text.find("PUDASJ\xC3\x84RVI"), std::string::npos);

    std::vector<std::string> notes;
    const TOriginTable back = TOriginTable::Parse(text, "Norvanta.origin", &notes);
    EXPECT_TRUE(notes.empty());
    ASSERT_EQ(back.Size(), 2u);
    // E4 is ä in Windows-1252 where the name was set with C4, Ä: ignoring case has to work beyond
    // the ASCII letters. The table read back thus answers in Windows-1252 again, not in the UTF-8
    // of the file.
    const TPlaceOrigin* a = back.Find(6, 1, "pudasj\xE4rvi"); // case of the name ignored
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(SameOrigin(*a, full));
    const TPlaceOrigin* b = back.Find(-3, 0, "X");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(SameOrigin(*b, empty));
    // Written again unchanged, byte for byte the same file.
    EXPECT_EQ(back.Format(source), text);
}

TEST(OriginFile, AWriteFollowsTheSourceItIsWrittenFor) {
    // Lund is set but stands in none of the sources below, so it must be missing from each text
    // written.
    TOriginTable table;
    table.Set(Origin(1, 1, "Oslo", "2013"));
    table.Set(Origin(1, 1, "Bergen", "2013"));
    table.Set(Origin(2, 0, "Lund", "2013"));
    const std::string oslo = "1,1,Oslo,1,1,1,1,1,1,1,1,1,1,1";
    // Blanks around the fields and another case still match the origin set as "Bergen". The names
    // expected below are spelled as in the table, which shows that the source decides which places
    // are written and in what order, not how they are spelled.
    const std::string bergen = "1, 1,  bergen  ,1,1,1,1,1,1,1,1,1,1,1";

    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> names; // the places written, in order
    };
    const std::vector<Case> cases = {
        {"the source's order, not the order set", bergen + "\n" + oslo + "\n", {"Bergen", "Oslo"}},
        {"a place the source no longer holds is dropped", oslo + "\r\n", {"Oslo"}},
        {"a place standing twice is written once", oslo + "\n" + oslo + "\n", {"Oslo"}},
        {"lines without a place are passed over", "\n;x\n" + oslo, {"Oslo"}},
        {"Ctrl-Z ends the source", oslo + "\n\x1A" + bergen + "\n", {"Oslo"}},
        {"a place without an origin has no line", "9,9,Nowhere,1,1,1,1,1,1,1,1,1,1,1\n", {}},
        {"lone CR line ends", bergen + "\r" + oslo + "\r", {"Bergen", "Oslo"}},
    };
    for (const Case& c : cases) {
        const std::string text = table.Format(c.source);
        const TOriginTable back = TOriginTable::Parse(text, "o");
        std::vector<std::string> names;
        for (const TPlaceOrigin* o : back.All())
            names.push_back(o->Name);
        EXPECT_EQ(names, c.names) << c.what;
        // Parse lets a later line of a place replace an earlier one, so a place written twice
        // would not show in the names. Counting line feeds does show it: the header and one line
        // for each place, hence 1 for the source that holds only Nowhere.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + std::ssize(c.names)) << c.what;
        EXPECT_EQ(text.substr(0, Header().size()), Header()) << c.what;
    }
}

TEST(OriginFile, SetReplacesTheOriginOfItsPlaceWhereItStood) {
    TOriginTable first;
    first.Set(Origin(1, 1, "Oslo", "2013"));
    first.Set(Origin(1, 1, "Bergen", "2013"));
    // The lines stop after four columns, since a place is found by the first three. Hamar has no
    // origin yet when the first table is written, so the table read back starts with Oslo and
    // Bergen alone.
    const std::string source = "1,1,Oslo,1\n1,1,Bergen,1\n1,1,Hamar,1\n";
    TOriginTable table = TOriginTable::Parse(first.Format(source), "o");
    table.Set(Origin(1, 1, "OSLO", "2021"));
    table.Set(Origin(1, 1, "Hamar", "2021"));
    const TOriginTable back = TOriginTable::Parse(table.Format(source), "o");
    std::vector<std::string> got;
    for (const TPlaceOrigin* o : back.All())
        got.push_back(o->Name + " " + (*o)[ofEdition]);
    // This order is the source's, as Format follows it, so it cannot tell where Set put OSLO in
    // the table. The ForEachField check below can, as it walks the table itself: OSLO keeps the
    // first position and Hamar comes last.
    EXPECT_EQ(got, (std::vector<std::string>{"OSLO 2021", "Bergen 2013", "Hamar 2021"}));
    // One field of every origin, from the lines read as from those set.
    std::vector<std::string> editions;
    table.ForEachField(ofEdition, [&](int32_t region, int32_t subRegion, const std::string& name,
                                      const std::string& value) {
        editions.push_back(std::to_string(region) + "," + std::to_string(subRegion) + "," + name +
                           " " + value);
    });
    EXPECT_EQ(editions,
              (std::vector<std::string>{"1,1,OSLO 2021", "1,1,Bergen 2013", "1,1,Hamar 2021"}));
}

TEST(OriginFile, AForeignOrHandEditedFileIsReadAsFarAsItCanBe) {
    const std::string good = "1\t1\tOslo\t2013";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> places; // "name edition"
        std::vector<std::string> notes;
    };
    const std::vector<Case> cases = {
        {"no file at all", "", {}, {}},
        {"columns in another order, some unknown, some missing",
         File({"edition\tcolour\tname\tregion\tsub-region", "2021\tred\tOslo\t1\t1"}),
         {"Oslo 2021"},
         {}},
        {"a byte-order mark and CR LF line ends",
         "\xEF\xBB\xBF"
         "region\tsub-region\tname\tedition\r\n" +
             good + "\r\n",
         {"Oslo 2013"},
         {}},
        {"column names with blanks and another case",
         File({"Region \t SUB-REGION\tName\tEdition", good}),
         {"Oslo 2013"},
         {}},
        {"blank lines pass silently; bad keys are skipped with a note",
         File({"region\tsub-region\tname\tedition", "", good, "x\t1\tA\t2013", "1\t\tB\t2013",
               "1\t1\t \t2013", "1\t1", "2\t0\tLund"}),
         {"Oslo 2013", "Lund "},
         {"o, line 4: region 'x' is no number; skipped",
          "o, line 5: sub-region '' is no number; skipped", "o, line 6: no name; skipped",
          "o, line 7: no name; skipped"}},
        {"a later line of one place replaces the earlier one",
         File({"region\tsub-region\tname\tedition", good, "1\t1\tOSLO\t2021"}),
         {"OSLO 2021"},
         {}},
        {"a first line that names no key columns",
         File({"place\tedition", "Oslo\t2013"}),
         {},
         {"o, line 1: not an origin file (its first line names no region, sub-region and name "
          "columns); its origins are not used"}},
        {"a file that is not text",
         std::string("\0\x01\x02\xFF\n\x7F", 6),
         {},
         {"o, line 1: not an origin file (its first line names no region, sub-region and name "
          "columns); its origins are not used"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> notes;
        const TOriginTable table = TOriginTable::Parse(c.text, "o", &notes);
        std::vector<std::string> places;
        for (const TPlaceOrigin* o : table.All())
            places.push_back(o->Name + " " + (*o)[ofEdition]);
        EXPECT_EQ(places, c.places) << c.what;
        EXPECT_EQ(notes, c.notes) << c.what;
    }
}

TEST(OriginFile, AFileOfOtherColumnsIsWrittenInTheCurrentOnes) {
    // The columns stand in a foreign order and one is unknown, so the values must be placed by
    // column name. Copying the line through as it was read would put 2021 under the wrong heading
    // and keep "red".
    const TOriginTable table =
        TOriginTable::Parse(File({"edition\tcolour\tname\tregion\tsub-region\tline",
                                  "2021\tred\tOslo\t1\t1\t1,1,Oslo,2"}),
                            "o");
    const std::string text = table.Format("1,1,Oslo,2\n");
    EXPECT_EQ(text.substr(0, Header().size()), Header());
    EXPECT_EQ(text.find("red"), std::string::npos);
    const TOriginTable back = TOriginTable::Parse(text, "o");
    ASSERT_NE(back.Find(1, 1, "Oslo"), nullptr);
    EXPECT_EQ((*back.Find(1, 1, "Oslo"))[ofEdition], "2021");
    EXPECT_EQ(back.Find(1, 1, "Oslo")->Line, "1,1,Oslo,2");
}

TEST(OriginFile, TheKeyIsThePlaceAsTheSourceHoldsIt) {
    struct Case {
        std::string line;
        bool hasKey;
        std::string sameAs; // a line whose key must be the same
    };
    // Pairs of lines that must share a key show what it ignores: blanks, case (also of é and É),
    // and the way a number is written, $10 being hexadecimal 16. Names count to 30 characters, so
    // the digits alone equal the digits with TAIL. A line without a numeric sub-region or without
    // a name has no key, and its sameAs is not used.
    const std::vector<Case> cases = {
        {"1,2,Oslo,1", true, " 1, 2,  OSLO,9"},
        {"$10,0,Oslo", true, "16,0,oslo"},
        {"1,2,123456789012345678901234567890TAIL,1", true, "1,2,123456789012345678901234567890"},
        {"1,2,\xE9vora", true, "1,2,\xC9VORA"},
        {"1,x,Oslo", false, ""},
        {"1,2", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        std::string key;
        EXPECT_EQ(SourceLineKey(c.line, key), c.hasKey) << c.line;
        if (c.hasKey) {
            std::string other;
            ASSERT_TRUE(SourceLineKey(c.sameAs, other)) << c.sameAs;
            EXPECT_EQ(key, other) << c.line;
        }
    }
    // The same two numbers exchanged must give different keys, or an origin of region 1,
    // sub-region 2 would be taken for one of region 2, sub-region 1.
    EXPECT_NE(
        [] {
            std::string a;
            SourceLineKey("1,2,Oslo", a);
            return a;
        }(),
        [] {
            std::string b;
            SourceLineKey("2,1,Oslo", b);
            return b;
        }());
}

TEST(OriginFile, TheFileBesideASource) {
    // Only a .csv ending of the file name itself is replaced, in either case. One in a directory
    // name is left alone, and a file called just .csv keeps its whole name and has .origin added.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Norvanta.csv", "Norvanta.origin"},
        {"/srv/team/Norvanta.CSV", "/srv/team/Norvanta.origin"},
        {"/a.csv/source", "/a.csv/source.origin"},
        {"dir/.csv", "dir/.csv.origin"},
    };
    for (const auto& [source, origin] : cases)
        EXPECT_EQ(OriginFileName(source), origin) << source;
}

// The file grows by lines added at its end: a later line of a place replaces the earlier one,
// and a revision that names no station keeps the station of the line it follows.
TEST(OriginFile, LinesAddedAtTheEndReplaceTheEarlierOnes) {
    TOriginTable table;
    table.Set(Origin(6, 1, "PUDASJARVI", "2013"));
    table.Set(Origin(6, 1, "OULU", "2013"));
    // Appended gives lines without a header, in the current columns, so they make a readable file
    // only behind the header or behind a text for which HasCurrentColumns is true.
    const std::string text = Header() + table.Appended();
    ASSERT_TRUE(TOriginTable::HasCurrentColumns(text));

    // What a merge or an import sets, without reading the file.
    TOriginTable set;
    TPlaceOrigin revision = Origin(6, 1, "pudasjarvi", "");
    revision[ofSource] = "revision";
    revision[ofStation] = "";
    set.Set(revision);
    // The counterpart to the revision: it too has no station, but its source is still "table", so
    // the empty station must replace the earlier 286700 and not inherit it.
    TPlaceOrigin other = Origin(6, 1, "Oulu", "2021");
    other[ofStation] = "";
    set.Set(other);
    set.Set(Origin(6, 2, "KEMI", "2021"));
    set.Set(Origin(6, 2, "KEMI", "2025"));
    const std::string added = set.Appended();
    // Each place set once, as last set, in the order first set.
    std::vector<std::string> names;
    const TOriginTable alone = TOriginTable::Parse(Header() + added, "o");
    for (const TPlaceOrigin* o : alone.All())
        names.push_back(o->Name + " " + (*o)[ofEdition] + " " + (*o)[ofStation]);
    // The first entry ends in two blanks because edition and station are both empty: this table
    // has not seen the file, so there is no station to keep yet. KEMI was set twice and appears
    // once, with its last edition.
    EXPECT_EQ(names, (std::vector<std::string>{"pudasjarvi  ", "Oulu 2021 ", "KEMI 2025 286700"}));

    // The file read with the lines added, and the file read whole with the origins set into it.
    TOriginTable read = TOriginTable::Parse(text, "o");
    for (const TPlaceOrigin* o : set.All())
        read.Set(*o);
    struct TCase {
        const char* What;
        std::string Text;
    };
    // An empty Text stands for the table set in memory, which the loop moves out of. Only one case
    // may therefore have an empty Text; a second would test a table already moved from.
    for (const TCase& c : {TCase{"the table set in memory", ""}, TCase{"the file read", text}}) {
        SCOPED_TRACE(c.What);
        const TOriginTable after =
            c.Text.empty() ? std::move(read) : TOriginTable::Parse(c.Text + added, "o");
        // Two places in the file and three added lines, two of which replace what was there: 2 + 3
        // - 2 = 3.
        ASSERT_EQ(after.Size(), 3u);
        const TPlaceOrigin* p = after.Find(6, 1, "PUDASJARVI");
        ASSERT_TRUE(p);
        EXPECT_EQ((*p)[ofSource], "revision");
        EXPECT_EQ((*p)[ofStation], "286700") << "a revision keeps the place's station";
        EXPECT_EQ((*after.Find(6, 1, "OULU"))[ofStation], "") << "a table's own station stands";
        EXPECT_EQ((*after.Find(6, 2, "KEMI"))[ofEdition], "2025");
        // Written whole, the kept station is written out.
        const std::string whole = after.Format("6,1,PUDASJARVI,1\r\n6,1,OULU,1\r\n6,2,KEMI,1\r\n");
        // The whole file has a single line for the place, so no earlier line is left to supply the
        // station; it has to stand in that line itself.
        EXPECT_EQ((*TOriginTable::Parse(whole, "o").Find(6, 1, "PUDASJARVI"))[ofStation], "286700");
    }

    // Only the current columns take lines of the current form.
    EXPECT_TRUE(TOriginTable::HasCurrentColumns("\xEF\xBB\xBF" + Header()));
    std::string crlf = Header();
    // The header ends in a line feed, so inserting before its last character turns the ending into
    // CR LF.
    crlf.insert(crlf.size() - 1, "\r");
    EXPECT_TRUE(TOriginTable::HasCurrentColumns(crlf + "6\t1\tX\n"));
    // Parse can read a file with these columns, but lines from Appended would put their values
    // under the wrong headings there. An empty text is refused as well, having no header for such
    // lines to follow.
    EXPECT_FALSE(TOriginTable::HasCurrentColumns("region\tsub-region\tname\tedition\tline\n"));
    EXPECT_FALSE(TOriginTable::HasCurrentColumns(""));
}

TEST(OriginFile, TheFirstLineThatCannotBeReadIsTheFault) {
    EXPECT_EQ(TOriginTable::Parse(File({"region\tsub-region\tname", "1\t1\tA"}), "o").Fault(), "");
    EXPECT_EQ(
        TOriginTable::Parse(File({"region\tsub-region\tname", "1\t1\tA", "1\tx\tB", "y\t1\tC"}),
                            "Norvanta.origin")
            .Fault(),
        "Norvanta.origin, line 3: sub-region 'x' is no number");
    EXPECT_EQ(TOriginTable::Parse(File({"place\tedition"}), "o").Fault(),
              "o, line 1: not an origin file (its first line names no region, sub-region and "
              "name columns)");
}
