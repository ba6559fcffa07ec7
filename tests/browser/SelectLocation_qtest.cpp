// Drives the real Select Location dialog over small installed databases in a temporary shared
// folder. Each case gets a fresh HOME (so a fresh registry) and empty name caches; message boxes
// are recorded instead of shown.
#include "DatabaseFixture.h"
#include "FormControls.h"
#include "browser/QvSelectLocation.h"

#include "TempHome.h"
#include "controls/ElidedLabel.h"
#include "data/LocationFile.h"
#include "data/OriginFile.h"
#include "suite/ProgramKey.h"
#include "suite/QvIniFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <clocale>
#include <filesystem>
#include <memory>

using namespace norvanta;

namespace {

// Records, a region index and origin lines are built here as plain data, written into a temporary
// home as the files the dialog reads, and checked by what the dialog then shows. A typical case
// installs files, creates the form through MakeForm, gives it a database and a location text,
// calls show(), acts through Choose, ClickPlace or key events, and compares the list, grid, status
// bar and returned text. Files and preselection have to be in place before show(), because showing
// fills the lists. Strings passed to the form are single-byte ANSI, while expected widget texts
// are Unicode, so Ui() converts between them. Information and error texts land in two vectors,
// which many cases require to be empty at the end.
TLocationRecord Rec(const std::string& name, int32_t region, int32_t sub, float latitude = 0) {
    TLocationRecord r;
    r.PlaceName = name;
    r.RegionNumber = region;
    r.SubRegionNumber = sub;
    r.Latitude = latitude;
    return r;
}

// The standard fixture: regions Norway (3) and Sweden (4), a region St. Helena (7) whose file is
// St.wdb, and Denmark, listed but never installed. "Tromsø" and "Bodø" are Windows-1252.
const std::string kIndex = "[+All]\r\n"
                           "+All=0\r\n"
                           "Norway=3\r\n"
                           "Sweden=4\r\n"
                           "St. Helena=7\r\n"
                           "[Norway]\r\n"
                           "+All=0\r\n"
                           "North Coast=1\r\n"
                           "Fjords=2\r\n"
                           "Empty=5\r\n"
                           "[Sweden]\r\n"
                           "+All=0\r\n"
                           "Lappland=1\r\n"
                           "North Coast=2\r\n"
                           "[St. Helena]\r\n"
                           "+All=0\r\n"
                           "[Denmark]\r\n"
                           "+All=0\r\n";

// The order of these records is part of the fixture: the status bar's record number is the place's
// position in the file, not in the sorted list. Bodø is fourth here, so it shows as "Record 4 of
// 7". Inserting or moving a record changes the numbers expected in several cases. The two Bergens
// differ in sub-region and latitude, so a case can tell which one was taken, and sub-region 9 of
// Nowhere has no key in the index.
const std::vector<TLocationRecord> kNorway = {
    Rec("Bergen", 3, 2, 60.39f),  Rec("Troms\xF8", 3, 1, 69.65f), Rec("Oslo", 3, 0, 59.91f),
    Rec("Bod\xF8", 3, 1, 67.28f), Rec("Hamar, Vest", 3, 2),       Rec("Nowhere", 3, 9),
    Rec("Bergen", 3, 1, 11.0f)};
// Sub-region numbers 1 and 2 occur in Norway too, under other names: 2 is Fjords there and North
// Coast here. Cases about area names rely on this overlap, as they do on Bodø being in both
// countries.
const std::vector<TLocationRecord> kSweden = {Rec("Kiruna", 4, 1), Rec("Lule\xE5", 4, 2),
                                              Rec("Arvidsjaur", 4, 2), Rec("Bod\xF8", 4, 2)};

// The program folder's lines of three places of the standard fixture, and an origin of each as
// the origin file writes it.
const std::string kBergenLine = "3,2,Bergen,60.39,5.32,1,12,25.0,17.0,-10.0,4.0,28.0,-15.0,8.0";
// The name carries the single byte F8, as the databases do, so that finding a line's origin is
// also tried with a name outside ASCII.
const std::string kTromsoLine = "3,1,Troms\xF8,69.65,18.96,1,10,22.0,15.0,-18.0,5.0,26.0,-24.0,7.0";
const std::string kOsloLine = "3,0,Oslo,59.91,10.75,1,94,27.0,18.0,-19.0,3.0,30.0,-22.0,9.0";

// Takes the key fields out of the line by its first three commas and keeps the whole line beside
// them. For the Bergen line the commas are at 1, 3 and 10, which gives region 3, sub-region 2 and
// the six characters of "Bergen". The line needs those three commas and two numbers in front, and
// a name holding a comma would be cut at it. Only the station and the zone vary between origins;
// an empty zone stands for none.
TPlaceOrigin Origin(const std::string& line, const std::string& station, const std::string& zone) {
    TPlaceOrigin o;
    const size_t a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1);
    o.Region = std::stoi(line.substr(0, a));
    o.SubRegion = std::stoi(line.substr(a + 1, b - a - 1));
    o.Name = line.substr(b + 1, c - b - 1);
    o[ofSource] = "table";
    o[ofFile] = "design-2021.csv";
    o[ofEdition] = "2021";
    o[ofStation] = station;
    o[ofHeatingPercentile] = "99.6";
    o[ofCoolingPercentile] = "0.4";
    o[ofClimateZone] = zone;
    o[ofDate] = "2027-01-04";
    o.Line = line;
    return o;
}

// The header line has to come first, since the dialog finds no origin in a file whose header does
// not name the key columns; OriginLine has a row for that.
std::string OriginFileText(const std::vector<TPlaceOrigin>& origins) {
    std::string text = OriginHeaderLine();
    for (const TPlaceOrigin& o : origins)
        AppendOriginLine(text, o);
    return text;
}

// Latin-1 serves for the Windows-1252 texts used here because the two agree from A0 upwards, and
// the fixture's letters such as F8 and E5 lie in that range. A fixture name with a character from
// 80 to 9F would come out wrong.
QString Ui(const std::string& ansi) {
    return QString::fromLatin1(ansi.data(), static_cast<qsizetype>(ansi.size()));
}

} // namespace

// QtTest runs each private slot as a test, with init() before and cleanup() after it, and once for
// each row where a slot of the same name ending in _data supplies rows. Helpers therefore stay
// outside the slots section, or they would be run as tests themselves.
class SelectLocationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> FHome;
    // Ends in a slash, since file names are appended to it directly.
    std::string FShared;
    // Texts the dialog would have shown in an information box, in order of arrival; FErrors takes
    // its error reports. Both are filled by the callbacks that MakeForm sets and emptied in
    // init().
    std::vector<std::string> FInfos;
    std::vector<std::string> FErrors;

    // Writes the index and four databases. +All.wdb holds 13 places, the 7 of Norway, the 4 of
    // Sweden, Jamestown and Atlantis, and several cases count on that sum. No Denmark.wdb is
    // written, so choosing Denmark leads to the "not installed" message.
    void InstallStandard() {
        FHome->Write("shared/Regions.idx", kIndex);
        std::vector<TLocationRecord> all = kNorway;
        all.insert(all.end(), kSweden.begin(), kSweden.end());
        all.push_back(Rec("Jamestown", 7, 0));
        // Region 9 has no key in the index, which gives a place whose area name cannot be found.
        all.push_back(Rec("Atlantis", 9, 0));
        WriteWdb(FShared + "+All.wdb", all);
        WriteWdb(FShared + "Norway.wdb", kNorway);
        WriteWdb(FShared + "Sweden.wdb", kSweden);
        // The file name is the database name up to its first dot, so "St. Helena" is looked for as
        // St.wdb.
        WriteWdb(FShared + "St.wdb", {Rec("Jamestown", 7, 0)});
    }

    // The form reads its remembered position and selection while it is being made, so a case that
    // prepares registry values has to write them before calling this. The callbacks hold a pointer
    // to this object and replace the message boxes, which would otherwise wait for a user.
    std::unique_ptr<TSelectLocationForm> MakeForm() {
        auto form = std::make_unique<TSelectLocationForm>();
        form->SetSharedDataFolder(FShared);
        form->SetProgramFolder(FHome->Path("program/"));
        form->SetInfoBox([this](const std::string& text) { FInfos.push_back(text); });
        form->SetErrorReport([this](const std::string& text) { FErrors.push_back(text); });
        return form;
    }

    // Names in the order of the list, with equal names repeated, so a comparison checks sorting
    // and filtering together.
    static QStringList Places(const TSelectLocationForm& form) {
        QStringList list;
        for (int i = 0; i < PlaceListOf(form)->Count(); ++i)
            list << Ui(PlaceListOf(form)->Name(i));
        return list;
    }

    static QStringList Items(const QComboBox* box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    }

    // As the user picks an item: the list shows it and reports the choice.
    static void Choose(QComboBox* box, const QString& text) {
        int i = box->findText(text);
        // QVERIFY2 returns from this helper only. The failure is recorded, but the calling case
        // goes on to its next line. The macro's bare return is also why this helper and ClickPlace
        // have to return void.
        QVERIFY2(i >= 0, qPrintable(text));
        box->setCurrentIndex(i);
        // Qt emits activated only when a user picks an item, not for setCurrentIndex(), so the
        // signal is sent by hand for the dialog to act on the choice.
        emit box->activated(i);
    }

    // Clicks the first row with the given name. Where a name occurs twice, as Bergen does in
    // Norway, that is the one standing first in the file.
    static void ClickPlace(TSelectLocationForm& form, const QString& text) {
        int row = -1;
        for (int i = 0; i < PlaceListOf(form)->Count() && row < 0; ++i)
            if (Ui(PlaceListOf(form)->Name(i)) == text)
                row = i;
        QVERIFY2(row >= 0, qPrintable(text));
        QModelIndex index = PlaceListOf(form)->index(row);
        // Has to precede the click: visualRect() gives viewport coordinates, and the centre of a
        // row that is scrolled out of view lies where a click would not reach it.
        ListBox1Of(form)->scrollTo(index);
        QTest::mouseClick(ListBox1Of(form)->viewport(), Qt::LeftButton, {},
                          ListBox1Of(form)->visualRect(index).center());
    }

    static std::string Remembered(const std::string& name) {
        TRegistryIniFile store(GetProgramKey({}));
        return store.ReadString("SelectLocationForm", name, "<none>");
    }

private slots:
    // The home comes first, because the shared folder's path is taken from it. The folder is
    // created here since some cases, such as MissingIndex, write nothing into it and need it
    // empty.
    void init() {
        FHome = std::make_unique<TempHome>();
        FShared = FHome->Path("shared/");
        std::filesystem::create_directories(FShared);
        FInfos.clear();
        FErrors.clear();
        // The default locale belongs to the whole process and Sorting changes it, so it is set
        // back before each run; otherwise later cases would sort and format by the locale of the
        // one before.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The forms are local to the cases and gone by now, also after a failed check, so none of them
    // still uses the home when it is removed.
    void cleanup() { FHome.reset(); }

    // The form is measured without being shown: its size and the places of its controls have to be
    // settled once it is made. The registry is empty at this point, so the position is the default
    // one.
    void Layout() {
        auto form = MakeForm();
        QCOMPARE(form->windowTitle(), QStringLiteral("Select Location"));
        QCOMPARE(form->size(), QSize(383, 303));
        // Equal limits mean that the user cannot resize the dialog, which is what lets the rest of
        // this case compare exact pixels.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QCOMPARE(form->pos(), QPoint(302, 214));
        QVERIFY(!(form->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(form->objectName(), QStringLiteral("SelectLocationForm"));
        // Its own meta-object, so that qobject_cast, style sheets and tests can tell it apart.
        QCOMPARE(form->metaObject()->className(), "norvanta::TSelectLocationForm");
        for (QObject* control : std::initializer_list<QObject*>{
                 ToolBar1Of(*form), ToolButton1Of(*form), ToolButton2Of(*form), Panel2Of(*form),
                 Panel1Of(*form), ComboBox1Of(*form), ComboBox2Of(*form), ListBox1Of(*form),
                 StringGrid1Of(*form), StatusBar1Of(*form)})
            QVERIFY(!control->objectName().isEmpty() &&
                    form->findChild<QObject*>(control->objectName()) == control);
        QCOMPARE(ToolButton1Of(*form)->text(), QStringLiteral("&Accept"));
        QCOMPARE(ToolButton2Of(*form)->text(), QStringLiteral("&Cancel"));
        QCOMPARE(FindButtonOf(*form)->text(), QStringLiteral("Find"));

        // Every control lies whole inside its parent, and no two controls of one parent overlap.
        const QList<QWidget*> controls = {
            ToolBar1Of(*form), ToolButton1Of(*form), ToolButton2Of(*form), FindButtonOf(*form),
            Panel2Of(*form),   Panel1Of(*form),      ComboBox1Of(*form),   ComboBox2Of(*form),
            ListBox1Of(*form), StringGrid1Of(*form), StatusBar1Of(*form)};
        for (QWidget* control : controls) {
            // geometry() is relative to the parent, so it is compared with the parent's own
            // rect(), and below only controls of the same parent are tested for overlap.
            // Rectangles of different parents have no common origin.
            QVERIFY2(control->parentWidget()->rect().contains(control->geometry()),
                     qPrintable(control->objectName()));
            for (QWidget* other : controls)
                QVERIFY2(other == control || other->parentWidget() != control->parentWidget() ||
                             !other->geometry().intersects(control->geometry()),
                         qPrintable(control->objectName() + " overlaps " + other->objectName()));
        }
        // The bars span the dialog at its top and bottom; between them the left panel and the
        // grid share the whole width and height.
        const QRect bar = ToolBar1Of(*form)->geometry(), status = StatusBar1Of(*form)->geometry();
        const QRect left = Panel2Of(*form)->geometry(), grid = StringGrid1Of(*form)->geometry();
        QCOMPARE(bar.topLeft(), QPoint(0, 0));
        QCOMPARE(bar.width(), form->width());
        QCOMPARE(status.width(), form->width());
        // QRect::bottom() and right() name the last pixel inside, top + height - 1. Hence the "-
        // 1" against a height or width and the "+ 1" where one control begins right after another.
        QCOMPARE(status.bottom(), form->height() - 1);
        for (const QRect& middle : {left, grid}) {
            QCOMPARE(middle.top(), bar.bottom() + 1);
            QCOMPARE(middle.bottom(), status.top() - 1);
        }
        QCOMPARE(left.left(), 0);
        QCOMPARE(grid.left(), left.right() + 1);
        QCOMPARE(grid.right(), form->width() - 1);
        // Accept and Cancel side by side from the left, Find at the right end, each below the
        // bar's top edge and reaching its bottom.
        const QRect accept = ToolButton1Of(*form)->geometry();
        const QRect cancel = ToolButton2Of(*form)->geometry();
        const QRect find = FindButtonOf(*form)->geometry();
        QCOMPARE(accept.left(), 0);
        QCOMPARE(cancel.left(), accept.right() + 1);
        QCOMPARE(find.right(), bar.width() - 1);
        for (const QRect& button : {accept, cancel, find}) {
            QVERIFY(button.top() > 0);
            QCOMPARE(button.bottom(), bar.height() - 1);
        }
        // The two boxes one above the other over the place list, which fills the rest of the
        // panel.
        const QRect boxes = Panel1Of(*form)->geometry(), list = ListBox1Of(*form)->geometry();
        QVERIFY(ComboBox1Of(*form)->geometry().bottom() < ComboBox2Of(*form)->geometry().top());
        QCOMPARE(boxes.width(), left.width());
        QCOMPARE(list.top(), boxes.bottom() + 1);
        QCOMPARE(list.bottom(), left.height() - 1);
        QCOMPARE(list.width(), left.width());
        QCOMPARE(StringGrid1Of(*form)->columnWidth(0), 100);
        QCOMPARE(StringGrid1Of(*form)->columnWidth(1), 94);
        QCOMPARE(StringGrid1Of(*form)->columnWidth(2), 90);
        QCOMPARE(StringGrid1Of(*form)->rowCount(), 10);
        QCOMPARE(StringGrid1Of(*form)->rowHeight(4), 18);
        QCOMPARE(StringGrid1Of(*form)->currentColumn(), 2);
        QVERIFY(!StringGrid1Of(*form)->isEnabled());
        QVERIFY(!StringGrid1Of(*form)->showGrid());
        // The grid is disabled, so its cells are painted with the Disabled group of the palette; a
        // colour set for the active group alone would not be seen.
        QCOMPARE(StringGrid1Of(*form)->palette().color(QPalette::Disabled, QPalette::Base),
                 QColor(240, 202, 166));
        auto panels = StatusBar1Of(*form)->findChildren<QLabel*>();
        QCOMPARE(panels.size(), 2);
        QCOMPARE(panels[0]->width() + panels[1]->width(), 310);
    }

    // Grid texts, the status bar and the area name, also under a locale with a decimal comma.
    void GridFormats_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("de_DE") << "de_DE.UTF-8";
    }
    void GridFormats() {
        QFETCH(QString, locale);
        // The returned text is copied because the pointer from setlocale() may be overwritten by
        // the next call, which is the one that changes the locale.
        std::string saved = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, locale.toLatin1().constData());
        FHome->Write("shared/Regions.idx", "[+All]\r\nAustralia=2\r\n[Australia]\r\nNSW=1\r\n");
        // Most of these figures are exact halves at the last digit shown and can be held exactly
        // in binary, so the result depends on the rounding rule alone and not on a stored value
        // slightly off the half.
        TLocationRecord r = Rec("Sydney", 2, 1, -33.125f);
        r.Longitude = 151.2f;
        r.TimeZone = 10;
        r.Altitude = 42.5f;
        r.CoolingDryBulb = 26.25f;
        r.CoolingWetBulb = 18.75f;
        r.HeatingTemperature = -0.04f;
        r.WindSpeed = 4.25f;
        r.MaxDryBulb = 45.5f;
        r.MinDryBulb = -2.5f;
        r.DryBulbRange = 8.75f;
        // Sydney is put second, so that it cannot be shown merely for being the first record; the
        // status bar then has to read "Record 2 of 2".
        WriteWdb(FShared + "Australia.wdb", {Rec("Bourke", 2, 1), r});
        auto form = MakeForm();
        form->SetSelectedDatabase("Australia");
        form->SetLocationText("Sydney, NSW");
        form->show();
        // The locale goes back before the first check, because a failing QCOMPARE leaves the
        // function at once and would carry the changed locale into the cases that follow. The
        // texts under test were formed by show() above.
        std::setlocale(LC_ALL, saved.c_str());

        const QStringList labels = {"Latitude",    "Longitude", "TimeZone",   "Altitude",
                                    "Cooling",     "Heating",   "Wind Speed", "Max DryBulb",
                                    "Min DryBulb", "DB Range"};
        // Halves round away from zero: 33.125 gives 33.13, 42.5 gives 43, 26.25 gives 26.3 and
        // 4.25 gives 4.3, where rounding to even would give 33.12, 42, 26.2 and 4.2. The sign of a
        // latitude turns into the letter S, and -0.04 comes out as "0.0" without a minus sign. The
        // decimal point stays a point under the German locale too.
        const QStringList values = {"33.13S", "151.20E", "10E",     "43 m",    "26.3/18.8 °C",
                                    "0.0 °C", "4.3 m/s", "45.5 °C", "-2.5 °C", "8.8 °C"};
        for (int row = 0; row < 10; ++row) {
            QCOMPARE(StringGrid1Of(*form)->item(row, 0)->text(), labels[row]);
            QCOMPARE(StringGrid1Of(*form)->item(row, 1)->text(), values[row]);
            QCOMPARE(StringGrid1Of(*form)->item(row, 2)->text(), QString());
        }
        // The labels stay in view: the grid does not scroll to its current (third) column.
        QCoreApplication::processEvents();
        QCOMPARE(StringGrid1Of(*form)->visualItemRect(StringGrid1Of(*form)->item(0, 0)).left(), 0);
        QCOMPARE(form->StatusPanelText(0), QStringLiteral("Record 2 of 2"));
        QCOMPARE(form->StatusPanelText(1), QStringLiteral("Sydney, NSW"));
        QCOMPARE(form->LocationText(), std::string("Sydney, NSW"));
        QVERIFY(FInfos.empty() && FErrors.empty());
    }

    void FirstShowingPicksFirstDatabaseAndSubRegion() {
        InstallStandard();
        auto form = MakeForm();
        form->show();
        // The database box lists the sections of the index, sorted, not the keys under [+All].
        // Denmark is in it although it has a section only.
        QCOMPARE(Items(ComboBox1Of(*form)),
                 QStringList({"+All", "Denmark", "Norway", "St. Helena", "Sweden"}));
        QCOMPARE(form->ComboBox1Text(), std::string("+All"));
        QCOMPARE(form->ComboBox2Text(), std::string("+All"));
        QCOMPARE(PlaceListOf(*form)->Count(), 13);
        QCOMPARE(form->SelectedPlaceText(), std::string("Arvidsjaur"));
        // Arvidsjaur is region 4, sub-region 2. The number is looked up in the section of its own
        // region, [Sweden], where 2 is North Coast; in [Norway] it would have been Fjords.
        QCOMPARE(form->LocationText(), std::string("Arvidsjaur, North Coast"));
        QCOMPARE(form->DatabaseFile(), FShared + "+All.wdb");
        QVERIFY(FInfos.empty() && FErrors.empty());
    }

    // Area names: sub-region "+All" of a regional database, a region chosen in "+All",
    // sub-region 0, and numbers that no key carries.
    void AreaNames_data() {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("given");
        // An empty list in this column means that the case does not compare the places, not that
        // none are expected.
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<QString>("text");
        // With sub-region "+All" the area name comes from the record: this Bergen has sub-region
        // 2, which is Fjords in [Norway]. All 7 places are listed, with both Bergens.
        QTest::newRow("regional +All, sub-region name")
            << "Norway"
            << "Bergen, +All"
            << QStringList{"Bergen", "Bergen", "Bodø", "Hamar, Vest", "Nowhere", "Oslo", "Tromsø"}
            << "Bergen, Fjords";
        QTest::newRow("regional, sub-region 0 is the database")
            << "Norway"
            << "Oslo, +All" << QStringList{} << "Oslo, Norway";
        QTest::newRow("regional, unknown sub-region")
            << "Norway"
            << "Nowhere, +All" << QStringList{} << "Nowhere, ";
        // The sub-region is given in lower case and still found, and the text returned has the
        // spelling of the index. Only records with sub-region 1 pass the filter, so the Bergen
        // listed here is the seventh record and not the first.
        QTest::newRow("regional, chosen sub-region")
            << "Norway"
            << "Tromsø, north coast" << QStringList{"Bergen", "Bodø", "Tromsø"}
            << "Tromsø, North Coast";
        // In the "+All" database the second box holds regions, not sub-regions. Once a region is
        // chosen there, its name is the area name, although Kiruna's sub-region 1 has the name
        // Lappland.
        QTest::newRow("+All, chosen region")
            << "+All"
            << "Kiruna, Sweden" << QStringList{"Arvidsjaur", "Bodø", "Kiruna", "Luleå"}
            << "Kiruna, Sweden";
        QTest::newRow("+All, region of sub-region 0")
            << "+All"
            << "Jamestown, +All" << QStringList{} << "Jamestown, St. Helena";
        // Two steps are needed when no region is chosen: region 4 leads to [Sweden], and
        // sub-region 2 in that section to North Coast. Where the sub-region is 0, as for Jamestown
        // in the row above, the region's name is used.
        QTest::newRow("+All, sub-region looked up in the region")
            << "+All"
            << "Luleå, +All" << QStringList{} << "Luleå, North Coast";
        QTest::newRow("+All, unknown region") << "+All"
                                              << "Atlantis, +All" << QStringList{} << "Atlantis, ";
    }
    void AreaNames() {
        QFETCH(QString, database);
        QFETCH(QString, given);
        QFETCH(QStringList, places);
        QFETCH(QString, text);
        InstallStandard();
        auto form = MakeForm();
        form->SetSelectedDatabase(database.toStdString());
        // The form takes and returns single-byte text, so the expected Unicode strings are
        // converted on the way in and back with Ui() on the way out.
        form->SetLocationText(given.toLatin1().toStdString());
        form->show();
        if (!places.isEmpty())
            QCOMPARE(Places(*form), places);
        QCOMPARE(Ui(form->LocationText()), text);
        QCOMPARE(form->StatusPanelText(1), text);
        // The selected region follows the place shown and is no longer the "+All" that was given.
        // section() yields what follows the first ", ", which is empty for "Nowhere, ".
        QCOMPARE(Ui(form->SelectedRegion()), text.section(", ", 1));
        QVERIFY(FInfos.empty() && FErrors.empty());
    }

    void PreselectionRules() {
        InstallStandard();
        // Two places named Bergen: the first in list order (file order) is taken.
        auto form = MakeForm();
        form->SetSelectedDatabase("Norway");
        // Besides the doubled name this tries the letter case. Latitude 60.39 belongs to the first
        // Bergen; the other one, record 7, has 11.0.
        form->SetLocationText("BERGEN, +All");
        form->show();
        QCOMPARE(form->StatusPanelText(0), QStringLiteral("Record 1 of 7"));
        QCOMPARE(form->CurrentRecord().Latitude, 60.39f);
        form->reject();

        // A place name with a comma cannot be preselected: the first place is shown.
        form->SetLocationText("Hamar, Vest, Norway");
        // The text is split at its commas: the first part is taken as the place, the second as the
        // region, and "Norway" is dropped. The list has no "Hamar", only "Hamar, Vest", so the
        // selection falls back to the first row.
        QCOMPARE(form->SelectedPlace(), std::string("Hamar"));
        QCOMPARE(form->SelectedRegion(), std::string("Vest"));
        form->SetSelectedRegion("+All");
        form->show();
        QCOMPARE(form->SelectedPlaceText(), std::string("Bergen"));
        QCOMPARE(form->ComboBox2Text(), std::string("+All"));
        form->reject();
    }

    void UserChoices() {
        InstallStandard();
        auto form = MakeForm();
        form->SetSelectedDatabase("Norway");
        form->SetLocationText("Troms\xF8, North Coast");
        form->show();
        QCOMPARE(form->LocationText(), std::string("Troms\xF8, North Coast"));

        ClickPlace(*form, "Bodø");
        QCOMPARE(form->LocationText(), std::string("Bod\xF8, North Coast"));
        QCOMPARE(form->StatusPanelText(0), QStringLiteral("Record 4 of 7"));

        // Another database: the sub-region follows the area shown last, the place stays the one
        // given before showing (not the one clicked), so the first place is taken.
        Choose(ComboBox1Of(*form), "Sweden");
        // The area shown last was North Coast, and Sweden has a sub-region of that name too, so it
        // is kept. Its number is 2 there and not 1 as in Norway: the name is carried over, and the
        // filter uses the number of the new section.
        QCOMPARE(form->ComboBox2Text(), std::string("North Coast"));
        QCOMPARE(Places(*form), QStringList({"Arvidsjaur", "Bodø", "Luleå"}));
        QCOMPARE(form->LocationText(), std::string("Arvidsjaur, North Coast"));

        Choose(ComboBox2Of(*form), "Lappland");
        QCOMPARE(form->LocationText(), std::string("Kiruna, Lappland"));
        QCOMPARE(form->DatabaseFile(), FShared + "Sweden.wdb");

        // An empty place list keeps the grid and the status bar; OK returns the last record's text.
        Choose(ComboBox1Of(*form), "Norway");
        Choose(ComboBox2Of(*form), "Empty");
        QCOMPARE(PlaceListOf(*form)->Count(), 0);
        // Going back to Norway finds Tromsø again, the place given before showing. No record has
        // sub-region 5, so choosing Empty leaves no place to show and the text stays as it was.
        QCOMPARE(form->StatusPanelText(1), QStringLiteral("Tromsø, North Coast"));
        QTest::mouseClick(ToolButton1Of(*form), Qt::LeftButton);
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QVERIFY(!form->isVisible());
        QCOMPARE(form->LocationText(), std::string("Troms\xF8, North Coast"));
        QCOMPARE(Remembered("Database"), std::string("Norway"));
        QCOMPARE(Remembered("Region"), std::string("Empty"));
        // The place is stored as an empty string, because no row was selected at the time of
        // accepting, although the returned text still names Tromsø.
        QCOMPARE(Remembered("Place"), std::string());
        QVERIFY(FInfos.empty() && FErrors.empty());
    }

    // With no records at all there is never a place to show, so nothing replaces the text the
    // caller gave, and accepting hands it back unchanged.
    void EmptyDatabaseAcceptsTheGivenText() {
        FHome->Write("shared/Regions.idx", "[+All]\r\nNorway=3\r\n");
        WriteWdb(FShared + "+All.wdb", {});
        auto form = MakeForm();
        form->SetLocationText("Somewhere, Else");
        form->show();
        QCOMPARE(PlaceListOf(*form)->Count(), 0);
        form->ToolButton1Click();
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(form->LocationText(), std::string("Somewhere, Else"));
    }

    void DatabaseNameWithDot() {
        InstallStandard();
        auto form = MakeForm();
        // Given in lower case, the name is matched to the section, and the box shows the section's
        // spelling. Jamestown has sub-region 0, so its area is the full database name and not the
        // shortened file name.
        form->SetSelectedDatabase("st. helena");
        form->show();
        QCOMPARE(form->ComboBox1Text(), std::string("St. Helena"));
        QCOMPARE(form->DatabaseFile(), FShared + "St.wdb");
        QCOMPARE(form->LocationText(), std::string("Jamestown, St. Helena"));
    }

    // "+all" counts as the all-database for the filter but names areas by its own text.
    void LowerCaseAllSection() {
        FHome->Write("shared/Regions.idx",
                     "[+all]\r\nNorway=3\r\nSweden=4\r\n[Norway]\r\nFjords=2\r\n");
        std::vector<TLocationRecord> all = kNorway;
        all.insert(all.end(), kSweden.begin(), kSweden.end());
        WriteWdb(FShared + "+all.wdb", all);
        auto form = MakeForm();
        form->SetLocationText("Oslo, Norway");
        form->show();
        // The database holds 11 places, and the region filter for Norway leaves 7. That is the
        // behaviour of the all-database, where the second box selects regions.
        QCOMPARE(PlaceListOf(*form)->Count(), 7);
        // For naming areas, however, this section is handled like a regional database: sub-region
        // 0 gives the database's own text, "+all", and another number gives what is chosen in the
        // second box. So Hamar, Vest below gets "Norway" and not "Fjords".
        QCOMPARE(form->LocationText(), std::string("Oslo, +all"));
        ClickPlace(*form, "Hamar, Vest");
        QCOMPARE(form->LocationText(), std::string("Hamar, Vest, Norway"));
    }

    void StaleNameCache() {
        InstallStandard();
        auto form = MakeForm();
        form->SetLocationText("Oslo, +All");
        form->show();
        QCOMPARE(form->LocationText(), std::string("Oslo, Norway"));
        form->reject();

        FHome->Write("shared/Regions.idx", "[+All]\r\n+All=0\r\nNorge=3\r\nSweden=4\r\n"
                                           "[Sweden]\r\nLappland=1\r\n");
        form->SetLocationText("Oslo, +All");
        form->show();
        // The name found for region 3 at the first showing is still in use, although the index now
        // calls that region Norge. Showing Kiruna looks up region 4 and takes over the cache, so
        // the next look at Oslo has to read the index and finds the new name.
        QCOMPARE(form->LocationText(), std::string("Oslo, Norway"));
        ClickPlace(*form, "Kiruna");
        QCOMPARE(form->LocationText(), std::string("Kiruna, Lappland"));
        ClickPlace(*form, "Oslo");
        QCOMPARE(form->LocationText(), std::string("Oslo, Norge"));
        form->reject();
    }

    void MissingDatabaseKeepsWhatWasShown() {
        InstallStandard();
        auto form = MakeForm();
        form->SetSelectedDatabase("Norway");
        form->SetLocationText("Oslo, +All");
        form->show();
        Choose(ComboBox1Of(*form), "Denmark");
        // Choosing a database without a file gives exactly one message, and what follows checks
        // that the sub-region, the place list and the text are left alone.
        QCOMPARE(FInfos.size(), size_t(1));
        QCOMPARE(FInfos[0], std::string("The Denmark Database has not been installed...\r\n"
                                        "Please install the Quorvane Norvanta Database.\r\n"
                                        "Press Build in Norvanta to build and install the "
                                        "databases."));
        QCOMPARE(form->ComboBox2Text(), std::string("+All"));
        QCOMPARE(PlaceListOf(*form)->Count(), 7);
        QCOMPARE(form->LocationText(), std::string("Oslo, Norway"));
        // Still reading Norway.wdb, while the area names follow the database chosen now.
        ClickPlace(*form, "Bergen");
        QCOMPARE(form->StatusPanelText(0), QStringLiteral("Record 1 of 7"));
        // The name is now looked up in [Denmark], whose only key is +All=0. Bergen's sub-region 2
        // is not there, so the part after the comma stays empty.
        QCOMPARE(form->LocationText(), std::string("Bergen, "));
        QVERIFY(FErrors.empty());
        form->reject();
        QCOMPARE(Remembered("Database"), std::string("Denmark"));

        // The remembered database is no longer installed: the message at the next showing.
        FInfos.clear();
        // The form starts this showing with Denmark, the database it was left on, so the message
        // comes up without any choice by the user.
        form->show();
        QCOMPARE(FInfos.size(), size_t(1));
        QCOMPARE(FInfos[0].substr(0, 12), std::string("The Denmark "));
        // The list of the last showing is no use without its file: clicking it shows nothing.
        ClickPlace(*form, "Oslo");
        QCOMPARE(form->LocationText(), std::string("Bergen, "));
        QVERIFY(FErrors.empty());
        form->reject();
    }

    // Without an index there is no section to choose, so the database name is empty and the
    // message has two blanks in a row after "The". Cancelling leaves the caller's text as it was
    // given.
    void MissingIndex() {
        auto form = MakeForm();
        form->SetLocationText("Oslo, Fjords");
        form->show();
        QCOMPARE(ComboBox1Of(*form)->count(), 0);
        QCOMPARE(ComboBox2Of(*form)->count(), 0);
        QCOMPARE(FInfos,
                 std::vector<std::string>{"The  Database has not been installed...\r\n"
                                          "Please install the Quorvane Norvanta Database.\r\n"
                                          "Press Build in Norvanta to build and install the "
                                          "databases."});
        QVERIFY(FErrors.empty());
        form->ToolButton2Click();
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(form->LocationText(), std::string("Oslo, Fjords"));
    }

    // The current cell lies in the third column, of which the grid's last 4 pixels show: no
    // highlight may be drawn there, nor anywhere else in the grid.
    void GridShowsNoCurrentCell() {
        InstallStandard();
        auto form = MakeForm();
        form->show();
        // Waits until the window is on the screen, so that the picture is taken of a grid that has
        // been laid out and painted as the user sees it.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(StringGrid1Of(*form)->currentColumn(), 2);
        const QImage grid = StringGrid1Of(*form)->grab().toImage();
        const QColor background(240, 202, 166);
        const QRect viewport = StringGrid1Of(*form)->viewport()->geometry();
        // Looks at a strip 6 pixels wide and one row, 18 pixels, high in the viewport's upper
        // right corner. The viewport's geometry is given in the grid's coordinates, which are also
        // those of the picture from grab().
        for (int y = viewport.top(); y < viewport.top() + 18; ++y)
            for (int x = viewport.right() - 5; x <= viewport.right(); ++x)
                QVERIFY2(QColor(grid.pixel(x, y)) == background,
                         qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
    }

    // The "not installed" box comes over the dialog once the dialog is on the screen, not while
    // it is being shown (then it would stand alone over the main window).
    void NotInstalledBoxWaitsForTheDialog() {
        // MakeForm is not used here, because its callback would take the place of the real message
        // box whose timing is under test. The shared folder is empty, which brings up the message.
        auto form = std::make_unique<TSelectLocationForm>();
        form->SetSharedDataFolder(FShared);
        QString boxText;
        int boxes = 0;
        bool dialogOnScreen = false;
        QTimer poll;
        // The box has to be found and closed from a timer, as no user is there to do it. Hidden
        // boxes are skipped, so one that was accepted but still belongs to the form is not counted
        // again. The lambda refers to locals declared before the timer, which therefore outlive
        // it.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QMessageBox* box : form->findChildren<QMessageBox*>()) {
                if (!box->isVisible())
                    continue;
                ++boxes;
                boxText = box->text();
                // windowHandle() is null until the native window exists, so it is tested before
                // being asked whether it is exposed.
                dialogOnScreen = form->windowHandle() && form->windowHandle()->isExposed();
                box->accept();
            }
        });
        poll.start(10);
        form->show();
        // Showing returns at once: no box has been waited for yet.
        QVERIFY(boxText.isEmpty());
        // Runs the event loop until the timer has seen the box; the check before it ran without
        // handling events and shows that show() did not wait.
        QTRY_VERIFY(!boxText.isEmpty());
        QVERIFY(dialogOnScreen);
        QCOMPARE(boxText, QStringLiteral("The  Database has not been installed...\r\n"
                                         "Please install the Quorvane Norvanta Database.\r\n"
                                         "Press Build in Norvanta to build and install the "
                                         "databases."));
        // Only one box for one showing, and none among the events waiting to be handled.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(boxes, 1);
        form->ToolButton2Click();
    }

    void RememberedAcrossShowingsAndRuns() {
        InstallStandard();
        {
            auto form = MakeForm();
            form->show();
            Choose(ComboBox1Of(*form), "Sweden");
            Choose(ComboBox2Of(*form), "Lappland");
            form->move(120, 130);
            form->close(); // the window's close button: Cancel
            // The selection and position are stored on cancelling too; only the dialog's result
            // differs from accepting.
            QCOMPARE(form->result(), int(QDialog::Rejected));
            QCOMPARE(Remembered("Database"), std::string("Sweden"));
            QCOMPARE(Remembered("Region"), std::string("Lappland"));
            QCOMPARE(Remembered("Place"), std::string("Kiruna"));
            QCOMPARE(Remembered("Visible"), std::string("1"));

            form->show();
            QCOMPARE(form->ComboBox1Text(), std::string("Sweden"));
            QCOMPARE(form->LocationText(), std::string("Kiruna, Lappland"));
            form->reject();
        }
        auto second = MakeForm();
        // Checked before show(): a new form takes position, database, region and place from the
        // registry when it is made, so a caller can still replace them before showing.
        QCOMPARE(second->pos(), QPoint(120, 130));
        QCOMPARE(second->SelectedDatabase(), std::string("Sweden"));
        QCOMPARE(second->SelectedRegion(), std::string("Lappland"));
        QCOMPARE(second->SelectedPlace(), std::string("Kiruna"));
        second->show();
        QCOMPARE(second->LocationText(), std::string("Kiruna, Lappland"));
        second->reject();
    }

    void ModalResults() {
        InstallStandard();
        auto form = MakeForm();
        form->SetLocationText("Kiruna, Sweden");
        // exec() returns only when the dialog closes, so the double click is queued beforehand and
        // runs once exec() handles events, with the dialog shown and Kiruna already the current
        // row.
        QTimer::singleShot(0, form.get(), [&form] {
            // A way out if the double click does not close the dialog: after 5 seconds it is
            // rejected, and the check on the result fails instead of the run hanging. With the
            // form as context, the timer dies with it.
            QTimer::singleShot(5000, form.get(), [&form] { form->reject(); });
            QModelIndex index = ListBox1Of(*form)->currentIndex();
            QTest::mouseDClick(ListBox1Of(*form)->viewport(), Qt::LeftButton, {},
                               ListBox1Of(*form)->visualRect(index).center());
        });
        QCOMPARE(form->exec(), int(QDialog::Accepted));
        QCOMPARE(form->LocationText(), std::string("Kiruna, Sweden"));

        QTimer::singleShot(0, form.get(), [&form] { form->close(); });
        QCOMPARE(form->exec(), int(QDialog::Rejected));
        QVERIFY(FInfos.empty() && FErrors.empty());
    }

    // Names from the installed index never leave the shared folder.
    void DatabaseNamesThatAreNoFileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("folder") << "../outside";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("dot") << ".";
    }
    void DatabaseNamesThatAreNoFileNames() {
        QFETCH(QString, name);
        const std::string section = name.toStdString();
        FHome->Write("shared/Regions.idx", "[" + section + "]\r\n+All=0\r\n");
        // These files stand where a name taken literally could lead. "../outside" joined to the
        // shared folder reaches outside.wdb beside it, "." with the extension gives "..wdb", and a
        // name cut to nothing at its dot gives ".wdb". Reading one of them would put the place
        // Secret in the list.
        WriteWdb(FHome->Path("outside.wdb"), {Rec("Secret", 0, 0)});
        WriteWdb(FHome->Path(".wdb"), {Rec("Secret", 0, 0)});
        WriteWdb(FShared + "..wdb", {Rec("Secret", 0, 0)});
        WriteWdb(FShared + ".wdb", {Rec("Secret", 0, 0)});
        auto form = MakeForm();
        form->show();
        QCOMPARE(form->ComboBox1Text(), section);
        QCOMPARE(FInfos.size(), size_t(1));
        // The length is that of the name plus 5, for "The " before it and the blank after it. The
        // message has to name the section as written, even though it is not used as a file name.
        QCOMPARE(FInfos[0].substr(0, 5 + section.size()), "The " + section + " ");
        QCOMPARE(PlaceListOf(*form)->Count(), 0);
        form->reject();
    }

    // The index holds ø as the single byte F8, but the file is looked for under the two bytes C3
    // B8. The form still returns the area name in the single-byte form, ready for callers that use
    // ANSI text.
    void NonAsciiDatabaseNameIsUtf8OnDisk() {
        FHome->Write("shared/Regions.idx", "[+All]\r\nK\xF8ge=5\r\n[K\xF8ge]\r\n+All=0\r\n");
        WriteWdb(FShared + "K\xC3\xB8ge.wdb", {Rec("Strand", 5, 0)});
        auto form = MakeForm();
        form->SetSelectedDatabase("K\xF8ge");
        form->show();
        QCOMPARE(ComboBox1Of(*form)->currentText(), QStringLiteral("Køge"));
        QCOMPARE(form->LocationText(), std::string("Strand, K\xF8ge"));
        QVERIFY(FInfos.empty() && FErrors.empty());
    }

    // A file that shrank after the list was filled: an error report, and the dialog goes on.
    void ShrunkFile() {
        InstallStandard();
        auto form = MakeForm();
        form->SetSelectedDatabase("Norway");
        form->SetLocationText("Bergen, +All");
        form->show();
        // With 84 bytes to a record this leaves 178 bytes: two whole records and 10 bytes of the
        // third. Oslo is the third, so reading it runs over the end, while Bergen and Tromsø can
        // still be read.
        std::filesystem::resize_file(FShared + "Norway.wdb", 84 * 2 + 10);
        ClickPlace(*form, "Oslo");
        QCOMPARE(FErrors, std::vector<std::string>{"Read beyond end of file."});
        QCOMPARE(form->LocationText(), std::string("Bergen, Fjords"));
        ClickPlace(*form, "Tromsø");
        QCOMPARE(form->LocationText(), std::string("Troms\xF8, North Coast"));
        // The total is worked out from the present size, 178 / 84 = 2 whole records, and not from
        // the 7 counted when the list was filled. Filling the list again below gives 2 places for
        // the same reason.
        QCOMPARE(form->StatusPanelText(0), QStringLiteral("Record 2 of 2"));
        Choose(ComboBox2Of(*form), "+All");
        QCOMPARE(PlaceListOf(*form)->Count(), 2);

        std::filesystem::remove(FShared + "Norway.wdb");
        // A folder now has the database's name. It counts as not installed and gives the
        // information message; the number of errors stays at the 1 from the short read.
        std::filesystem::create_directory(FShared + "Norway.wdb");
        Choose(ComboBox1Of(*form), "Norway");
        QCOMPARE(FInfos.size(), size_t(1));
        form->reject();
        QCOMPARE(FErrors.size(), size_t(1));
    }

    // Values edited by hand into the wrong kind: the dialog opens on its defaults, reporting
    // nothing, instead of refusing to open.
    void WronglyTypedRememberedValuesGiveTheDefaults() {
        InstallStandard();
        // The file has to be there before MakeForm, since the form reads these values while being
        // made. Each has a registry type other than the one expected: numbers are given as binary
        // and text, and texts as binary, a number and a multi-string.
        FHome->Write(".config/Quorvane/registry/HKEY_CURRENT_USER.reg",
                     "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + GetProgramKey({}) +
                         "\\SelectLocationForm]\r\n\"Left\"=hex:01,02\r\n\"Top\"=\"high\"\r\n"
                         "\"Database\"=hex:4e,6f\r\n\"Region\"=dword:00000003\r\n"
                         "\"Place\"=hex(7):41,00,00,00\r\n");
        auto form = MakeForm();
        QCOMPARE(form->SelectedDatabase(), std::string());
        QCOMPARE(form->SelectedRegion(), std::string());
        QCOMPARE(form->SelectedPlace(), std::string());
        form->show();
        QVERIFY(form->isVisible());
        QVERIFY(FErrors.empty());
        QCOMPARE(PlaceListOf(*form)->Count(), 13); // every place of +All.wdb
        form->reject();
    }

    void UnreadableDatabase() {
        InstallStandard();
        std::filesystem::permissions(FShared + "Sweden.wdb", std::filesystem::perms::none);
        // Some accounts, root for one, can read a file whatever its permissions. The denial could
        // not happen there, so the case is skipped rather than failed.
        if (std::ifstream(FShared + "Sweden.wdb").good())
            QSKIP("running with rights that read any file");
        auto form = MakeForm();
        form->SetSelectedDatabase("Sweden");
        form->show();
        QCOMPARE(FErrors,
                 std::vector<std::string>{"File access denied.\n" + FShared + "Sweden.wdb"});
        // The failed opening must not leave the dialog stuck: another database can be chosen and
        // fills the list with its 7 places.
        Choose(ComboBox1Of(*form), "Norway");
        QCOMPARE(PlaceListOf(*form)->Count(), 7);
        form->reject();
    }

    void Sorting_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("C means English") << QLocale::c();
    }
    void Sorting() {
        QFETCH(QLocale, locale);
        // Set before the form is made and shown, because the lists are sorted by the default
        // locale. init() puts it back for the next row.
        QLocale::setDefault(locale);
        FHome->Write("shared/Regions.idx", "[+All]\r\n\xC9tretat=2\r\nzulu=3\r\nAlpha=1\r\n"
                                           "\xE9pinal=4\r\n");
        // The literal of École is in two parts because "c" is a hexadecimal digit: written
        // together, the escape would run on past C9. The other escapes are followed by letters
        // that end them.
        WriteWdb(FShared + "+All.wdb", {Rec("zebra", 1, 0),
                                        Rec("\xC9"
                                            "cole",
                                            1, 0),
                                        Rec("apple", 1, 0), Rec("eagle", 1, 0), Rec("Apple", 1, 0),
                                        Rec("\xC4rhus", 1, 0), Rec("Ecole", 1, 0)});
        auto form = MakeForm();
        form->SetLocationText("APPLE, Alpha");
        form->show();
        QCOMPARE(Items(ComboBox1Of(*form)), QStringList({"+All"}));
        QCOMPARE(Items(ComboBox2Of(*form)), QStringList({"Alpha", "épinal", "Étretat", "zulu"}));
        // Accented letters sort with their base letters, so Ärhus comes between Apple and eagle.
        // By byte value it would stand after zebra, since C4 is greater than any ASCII letter. The
        // C locale has to give this order as well.
        QCOMPARE(Places(*form),
                 QStringList({"apple", "Apple", "Ärhus", "eagle", "Ecole", "École", "zebra"}));
        // Case ignored: the first of the equal names, in list order.
        QCOMPARE(form->StatusPanelText(0), QStringLiteral("Record 3 of 7"));
        form->reject();
    }

    void TypeAheadFindsByPrefix() {
        FHome->Write("shared/Regions.idx", "[+All]\r\nA=1\r\n");
        WriteWdb(FShared + "+All.wdb",
                 {Rec("Bergen", 1, 0), Rec("Oslo", 1, 0), Rec("Odda", 1, 0), Rec("Alta", 1, 0)});
        auto form = MakeForm();
        form->show();
        ListBox1Of(*form)->setFocus();
        // Both keys arrive within the list's input interval and count as one search for "os". The
        // first key alone would stop at Odda, which comes before Oslo in the sorted list. The
        // selection made this way also updates the record shown, as the area name confirms.
        QTest::keyClicks(ListBox1Of(*form), "os");
        QCOMPARE(form->SelectedPlaceText(), std::string("Oslo"));
        QCOMPARE(form->LocationText(), std::string("Oslo, A"));
        form->reject();
    }

    // Typing in the list: each group of keys is typed at once, and the list's type-ahead
    // forgets what was typed between groups. The list reads Alta, Bergen, Bosnes, Odda, Oslo.
    void TypeAheadMovesAsTheUserTypes_data() {
        // The two columns run in parallel: entry i of the second is the place selected after
        // typing group i.
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("selected"); // after each group
        // Bosnes holds "os" in its middle and stands before Oslo, so a search for the text
        // anywhere in a name would stop there first.
        QTest::newRow("a prefix, not a name that merely holds it")
            << QStringList{"os"} << QStringList{"Oslo"};
        QTest::newRow("case ignored") << QStringList{"OD"} << QStringList{"Odda"};
        // From Alta the first "o" finds Odda. The second is a new search that starts after the
        // current row, and so goes on to Oslo instead of staying.
        QTest::newRow("the same letter again moves on to the next name")
            << QStringList{"o", "o"} << QStringList{"Odda", "Oslo"};
        QTest::newRow("a search from the last name wraps to the top")
            << QStringList{"os", "b"} << QStringList{"Oslo", "Bergen"};
    }
    void TypeAheadMovesAsTheUserTypes() {
        QFETCH(QStringList, groups);
        QFETCH(QStringList, selected);
        FHome->Write("shared/Regions.idx", "[+All]\r\nA=1\r\n");
        WriteWdb(FShared + "+All.wdb", {Rec("Bosnes", 1, 0), Rec("Oslo", 1, 0), Rec("Odda", 1, 0),
                                        Rec("Bergen", 1, 0), Rec("Alta", 1, 0)});
        auto form = MakeForm();
        form->show();
        ListBox1Of(*form)->setFocus();
        for (int i = 0; i < groups.size(); ++i) {
            // Waiting longer than the input interval makes the view forget the earlier keys.
            // Without it "os" and "b" would be searched as "osb", which no name begins with.
            if (i > 0)
                QTest::qWait(QApplication::keyboardInputInterval() + 100);
            QTest::keyClicks(ListBox1Of(*form), groups[i]);
            QCOMPARE(Ui(form->SelectedPlaceText()), selected[i]);
        }
        form->reject();
    }

    // The list's own match, which the type-ahead asks for one hit and other callers for all.
    void PlaceListMatch() {
        FHome->Write("shared/Regions.idx", "[+All]\r\nA=1\r\n");
        WriteWdb(FShared + "+All.wdb", {Rec("Bosnes", 1, 0), Rec("Oslo", 1, 0), Rec("Odda", 1, 0),
                                        Rec("Bergen", 1, 0), Rec("Alta", 1, 0)});
        auto form = MakeForm();
        form->show();
        const TPlaceListModel& list = *PlaceListOf(*form);
        // Returns the rows found from a starting row. The list is sorted, so the rows are Alta 0,
        // Bergen 1, Bosnes 2, Odda 3 and Oslo 4; a hit count of -1 asks for all matches.
        const auto rows = [&list](int from, const char* text, int hits, Qt::MatchFlags flags) {
            QList<int> found;
            for (const QModelIndex& index : list.match(list.index(from), Qt::DisplayRole,
                                                       QString::fromLatin1(text), hits, flags))
                found << index.row();
            return found;
        };
        const Qt::MatchFlags prefix = Qt::MatchStartsWith;
        QCOMPARE(rows(0, "b", 1, prefix | Qt::MatchWrap), QList<int>({1}));
        QCOMPARE(rows(0, "b", -1, prefix | Qt::MatchWrap), QList<int>({1, 2}));
        // Starting at Odda, the search meets no "b" before the end and goes on from the top to
        // rows 1 and 2. Without the wrap flag, in the next check, it ends with nothing.
        QCOMPARE(rows(3, "b", -1, prefix | Qt::MatchWrap), QList<int>({1, 2}));
        QCOMPARE(rows(3, "b", -1, prefix), QList<int>());
        QCOMPARE(rows(3, "o", -1, prefix), QList<int>({3, 4}));
        // A fixed string has to equal the whole name, ignoring case unless the flag for it is set.
        // So "OSLO" finds row 4, but "os" finds nothing although it is a prefix of that name.
        QCOMPARE(rows(0, "OSLO", -1, Qt::MatchFixedString), QList<int>({4}));
        QCOMPARE(rows(0, "OSLO", -1, Qt::MatchFixedString | Qt::MatchCaseSensitive), QList<int>());
        QCOMPARE(rows(0, "os", -1, Qt::MatchFixedString), QList<int>());
        form->reject();
    }

    // The name caches hold one region and one sub-region: a sub-region number means another
    // name in another region.
    void NameCachesKeyOnRegionAndNumber() {
        InstallStandard();
        auto form = MakeForm();
        form->SetLocationText("Troms\xF8, +All");
        // Tromsø fills the caches with region 3 and sub-region 1. A cache that compared only the
        // number 1 would then answer North Coast for Kiruna as well, instead of Lappland.
        form->show();
        QCOMPARE(form->LocationText(), std::string("Troms\xF8, North Coast"));
        ClickPlace(*form, "Kiruna"); // sub-region 1 again, of Sweden
        QCOMPARE(form->LocationText(), std::string("Kiruna, Lappland"));
        ClickPlace(*form, "Bodø"); // the first Bodø is Norway's, sub-region 1 again
        QCOMPARE(form->LocationText(), std::string("Bod\xF8, North Coast"));
        form->reject();
    }

    // A place given in other letter case is found where the list has it, not taken as missing.
    void PreselectionIgnoresCase() {
        InstallStandard();
        auto form = MakeForm();
        form->SetSelectedDatabase("Norway");
        form->SetLocationText("oSLO, +All");
        form->show();
        // Bergen heads this list, so a search that minded the case would fall back to it and show
        // record 1.
        QCOMPARE(form->SelectedPlaceText(), std::string("Oslo"));
        QCOMPARE(form->StatusPanelText(0), QStringLiteral("Record 3 of 7"));
        form->reject();
    }

    // The region index as users edit it: a region's section without keys, and a sub-region
    // whose value is no number (or none). The dialog still lists every place of the region, also
    // under that sub-region, and names a place's sub-region only where the index numbers it.
    // The origin of the place shown, one line under the figures: as imported, edited since, none
    // known, and no line at all for a folder without an origin file.
    void OriginLine_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("origins");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("shown"); // empty: no line
        const std::string source = kBergenLine + "\r\n" + kTromsoLine + "\r\n" + kOsloLine + "\r\n";
        // Only Bergen and Tromsø get an origin here; Oslo is in the source without one, which the
        // "No known origin" row uses.
        const std::string both = OriginFileText(
            {Origin(kBergenLine, "013110", "5C"), Origin(kTromsoLine, "010250", "")});
        auto row = [](const char* name, const std::string& source, const std::string& origins,
                      const char* place, const char* shown) {
            QTest::newRow(name) << QString::fromLatin1(source) << QString::fromLatin1(origins)
                                << QString::fromLatin1(place) << QString::fromUtf8(shown);
        };
        row("as imported", source, both, "Bergen",
            "From table design-2021.csv, edition 2021, station 013110, 99.6 %/0.4 %, zone 5C, "
            "2027-01-04; as imported");
        row("a name in Windows-1252, no zone", source, both, "Troms\xF8",
            "From table design-2021.csv, edition 2021, station 010250, 99.6 %/0.4 %, "
            "2027-01-04; as imported");
        std::string edited = source;
        // Changes one figure of the Bergen line, the first place where "-10.0" occurs. Region,
        // sub-region and name still lead to its origin, but the line no longer equals the one kept
        // with it, which is what marks it as edited.
        edited.replace(edited.find("-10.0"), 5, "-11.0");
        row("edited by hand", edited, both, "Bergen",
            "From table design-2021.csv, edition 2021, station 013110, 99.6 %/0.4 %, zone 5C, "
            "2027-01-04; edited by hand since");
        row("no origin of its own", source, both, "Oslo", "No known origin");
        // Swaps the header for an unknown one and keeps the lines after it, so the entries are
        // present but their columns cannot be told apart.
        row("an origin file naming no key columns", source,
            "what\tever\n" + both.substr(both.find('\n') + 1), "Bergen", "No known origin");
        row("an origin file but no Norvanta.csv", "", both, "Bergen", "");
        row("no origin file", source, "", "Bergen", "");
    }

    void OriginLine() {
        QFETCH(QString, source);
        QFETCH(QString, origins);
        QFETCH(QString, place);
        QFETCH(QString, shown);
        InstallStandard();
        // An empty text means that the file is not written at all, which is a different case from
        // an empty file.
        if (!source.isEmpty())
            FHome->Write("program/Norvanta.csv", source.toLatin1().toStdString());
        if (!origins.isEmpty())
            FHome->Write("program/Norvanta.origin", origins.toLatin1().toStdString());
        std::filesystem::create_directories(FHome->Path("program"));
        auto form = MakeForm();
        form->SetSelectedDatabase("Norway");
        form->SetSelectedRegion("+All");
        form->show();
        // The label exists whether or not it is visible, so it can be looked up before the origins
        // have been read. Later checks decide on its visibility.
        auto* line = form->findChild<TElidedLabel*>(QStringLiteral("OriginLine"));
        QVERIFY(line);
        ClickPlace(*form, place);
        if (shown.isEmpty()) {
            // The line stays hidden once the reading has ended.
            QTRY_VERIFY(!form->ReadingOrigins());
            QVERIFY(!line->isVisible());
        } else {
            QTRY_VERIFY(line->isVisible());
            QCOMPARE(line->text(), shown);
        }
        // Under the figures, inside the grid.
        QVERIFY(line->parentWidget() == StringGrid1Of(*form));
        // Rows are 18 pixels high, so row 9, the last one, ends 17 pixels below its top; the line
        // has to begin after that.
        QVERIFY(line->geometry().top() > StringGrid1Of(*form)->rowViewportPosition(9) + 17);
        QVERIFY(StringGrid1Of(*form)->rect().contains(line->geometry()));
        QVERIFY(FErrors.empty());
        form->reject();
    }

    // The origins are read once per showing, not at each place shown; the next showing reads them
    // anew.
    void OriginsReadOncePerShowing() {
        InstallStandard();
        FHome->Write("program/Norvanta.csv", kBergenLine + "\r\n" + kTromsoLine + "\r\n");
        FHome->Write("program/Norvanta.origin",
                     OriginFileText({Origin(kBergenLine, "013110", "5C")}));
        auto form = MakeForm();
        form->SetSelectedDatabase("Norway");
        form->SetSelectedRegion("+All");
        form->show();
        auto* line = form->findChild<TElidedLabel*>(QStringLiteral("OriginLine"));
        ClickPlace(*form, "Bergen");
        // Waits for the reading of this showing to end before the file is replaced below, so that
        // the new content cannot be what this showing picks up.
        QTRY_VERIFY(line->isVisible());
        QVERIFY(line->text().contains("013110"));
        FHome->Write("program/Norvanta.origin",
                     OriginFileText(
                         {Origin(kBergenLine, "099999", "5C"), Origin(kTromsoLine, "010250", "")}));
        ClickPlace(*form, Ui("Troms\xF8"));
        // The file now has an origin for Tromsø and station 099999 for Bergen. Seeing neither
        // shows that the clicks are answered from what was read at the start of this showing.
        QCOMPARE(line->text(), QStringLiteral("No known origin"));
        ClickPlace(*form, "Bergen");
        QVERIFY(line->text().contains("013110"));
        form->reject();
        form->show();
        ClickPlace(*form, "Bergen");
        QTRY_VERIFY(line->text().contains("099999"));
        form->reject();
    }

    // The rows vary only the section of Norway. In each of them sub-region 1 has no number to be
    // found by, so Tromsø's text ends after the comma and blank; names with a bad value are still
    // offered in the sub-region box.
    void IndexWithoutKeysOrNumbers_data() {
        QTest::addColumn<QString>("norwaySection");
        QTest::addColumn<QStringList>("subRegions");
        QTest::addColumn<QString>("tromso");
        QTest::newRow("section without keys") << "[Norway]\r\n"
                                              << QStringList{} << QStringLiteral("Troms\u00F8, ");
        QTest::newRow("sub-region value no number")
            << "[Norway]\r\n+All=0\r\nNorth Coast=one\r\nFjords=2\r\n"
            << QStringList{"+All", "Fjords", "North Coast"} << QStringLiteral("Troms\u00F8, ");
        QTest::newRow("empty sub-region value")
            << "[Norway]\r\n+All=0\r\nNorth Coast=\r\nFjords=2\r\n"
            << QStringList{"+All", "Fjords", "North Coast"} << QStringLiteral("Troms\u00F8, ");
    }
    void IndexWithoutKeysOrNumbers() {
        QFETCH(QString, norwaySection);
        QFETCH(QStringList, subRegions);
        QFETCH(QString, tromso);
        FHome->Write("shared/Regions.idx",
                     "[+All]\r\nNorway=3\r\nSweden=4\r\n" + norwaySection.toLatin1().toStdString() +
                         "[Sweden]\r\n+All=0\r\nLappland=1\r\nNorth Coast=2\r\n");
        std::vector<TLocationRecord> all = kNorway;
        all.insert(all.end(), kSweden.begin(), kSweden.end());
        WriteWdb(FShared + "+All.wdb", all);
        WriteWdb(FShared + "Norway.wdb", kNorway);
        WriteWdb(FShared + "Sweden.wdb", kSweden);
        auto form = MakeForm();
        form->SetSelectedDatabase("Norway");
        form->SetLocationText("Oslo, +All");
        form->show();
        QCOMPARE(Items(ComboBox2Of(*form)), subRegions);
        // All 7 places are expected for each row, even where the sub-region box is empty and there
        // is nothing to filter by.
        QCOMPARE(Places(*form), QStringList({"Bergen", "Bergen", "Bod\u00F8", "Hamar, Vest",
                                             "Nowhere", "Oslo", "Troms\u00F8"}));
        ClickPlace(*form, QStringLiteral("Troms\u00F8"));
        QCOMPARE(Ui(form->LocationText()), tromso);
        // A sub-region whose value is no number filters nothing out.
        if (subRegions.contains("North Coast")) {
            Choose(ComboBox2Of(*form), "North Coast");
            QCOMPARE(PlaceListOf(*form)->Count(), 7);
        }
        QVERIFY(FErrors.empty());
        form->reject();
    }
};

// Supplies main() with a QApplication, which widgets need. The generated moc code is included
// below it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(SelectLocationTest)
#include "SelectLocation_qtest.moc"
