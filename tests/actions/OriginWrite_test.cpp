// The origin file as import and merge write it: lines added at the end of a file of the current
// columns, the whole file written in them otherwise, and a file that cannot be read whole
// refused with nothing written.
#include "actions/OriginWrite.h"

#include "FolderSnapshot.h"
#include "TempHome.h"

#include <gtest/gtest.h>

using namespace norvanta;

namespace {

// Fills just two of the origin's columns; the name also goes into the source line, which has the
// usual 14 fields.
TPlaceOrigin Origin(std::string name, std::string edition) {
    TPlaceOrigin o;
    o.Region = 1;
    o.SubRegion = 1;
    o.Name = std::move(name);
    o[ofSource] = "table";
    o[ofEdition] = std::move(edition);
    o.Line = "1,1," + o.Name + ",1,2,3,4,5,6,7,8,9,10,11";
    return o;
}

// Made with the function under the writer, so the expected files follow the current columns by
// themselves. The text includes the line break.
std::string Line(const TPlaceOrigin& o) {
    std::string line;
    AppendOriginLine(line, o);
    return line;
}

TEST(OriginWrite, LinesAreAddedToAFileOfTheCurrentColumnsAndTheWholeFileWrittenOtherwise) {
    const TPlaceOrigin a = Origin("A", "2013"), b = Origin("B", "2021"), c = Origin("C", "2025");
    const std::string header = OriginHeaderLine();
    // Here b stands before c, while the set below receives c first. Added lines come out as c, b,
    // and a file written whole has b, c, so the two ways of writing can be told apart.
    const std::string source = a.Line + "\r\n" + b.Line + "\r\n" + c.Line + "\r\n";
    struct TCase {
        const char* What;
        // Only whether this is null matters; the file's content is in Before.
        const char* File; // nullptr: none
        std::string Before;
        std::string After; // empty: refused, the file as it was
        std::string Error = {};
    };
    // Has fewer columns and an older edition for B. Writing the file whole replaces that line by
    // the new b instead of keeping both.
    const std::string old =
        "region\tsub-region\tname\tedition\tline\n1\t1\tB\t2009\t" + b.Line + "\n";
    // Adding leaves the present lines as they are, even unreadable or cut short. Rewriting has to
    // understand each of them, so there one bad line is enough to refuse.
    const TCase cases[] = {
        {"no file: written whole", nullptr, "", header + Line(b) + Line(c)},
        {"the current columns: added to", "", header + Line(a),
         header + Line(a) + Line(c) + Line(b)},
        {"a last line without its break gets one", "", header + Line(a).substr(0, 10),
         header + Line(a).substr(0, 10) + "\n" + Line(c) + Line(b)},
        {"a line that cannot be read stays", "", header + "x\n",
         header + "x\n" + Line(c) + Line(b)},
        {"older columns: written whole in the current ones", "", old, header + Line(b) + Line(c)},
        {"older columns and a line that cannot be read: refused", "", old + "1\tone\tC\t2009\t\n",
         "",
         "Norvanta.origin, line 3: sub-region 'one' is no number; nothing was written: mend or "
         "remove that line and try again"},
        {"no origin file: refused", "", "place\tedition\nA\t2013\n", "",
         "Norvanta.origin, line 1: not an origin file (its first line names no region, "
         "sub-region and name columns); nothing was written: mend or remove that line and try "
         "again"},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.What);
        TempHome home;
        home.Write("f/Norvanta.csv", source);
        if (t.File)
            home.Write("f/Norvanta.origin", t.Before);
        TOriginTable set;
        set.Set(c);
        set.Set(b);
        std::string error;
        try {
            // When Stage throws, Commit is not reached, and rewrite is destroyed before the
            // handler runs.
            TFolderRewrite rewrite(home.Path("f"));
            TOriginWrite file(rewrite, "Norvanta.origin");
            file.Stage(set, source);
            rewrite.Commit();
        } catch (const EOriginFileError& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, t.Error);
        EXPECT_EQ(TempHome::Read(home.Path("f/Norvanta.origin")),
                  t.After.empty() ? t.Before : t.After);
        // The two are the source file and the origin file, in the refused cases as well.
        EXPECT_EQ(SnapshotFolder(home.Path("f")).size(), 2u) << "no staged file stays";
    }
}

} // namespace
