// The Select Location dialog's find line, driven by keys: a name or a point typed, the place
// picked landing in the dialog's lists as if chosen by hand, Escape leaving everything as it was;
// and a place picked on the map landing there in the same way.
#include "DatabaseFixture.h"
#include "FormControls.h"
#include "browser/MapProjection.h"
#include "browser/MapView.h"
#include "browser/MapWindow.h"
#include "browser/PlaceFinder.h"
#include "browser/QvSelectLocation.h"
#include "controls/ElidedLabel.h"

#include "AccessibleNames.h"
#include "TempHome.h"
#include "data/LocationFile.h"
#include "suite/ProgramKey.h"
#include "suite/QvIniFiles.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>
#include <filesystem>
#include <memory>

using namespace norvanta;

namespace {

TLocationRecord Rec(const std::string& name, int32_t region, int32_t sub, float latitude,
                    float longitude, float altitude) {
    TLocationRecord r;
    r.PlaceName = name;
    r.RegionNumber = region;
    r.SubRegionNumber = sub;
    r.Latitude = latitude;
    r.Longitude = longitude;
    r.Altitude = altitude;
    return r;
}

// Norway (3) and Sweden (4) with sub-regions; St. Helena (7), whose file is St.wdb, without.
const std::string kIndex = "[+All]\r\n+All=0\r\nNorway=3\r\nSweden=4\r\nSt. Helena=7\r\n"
                           "[Norway]\r\n+All=0\r\nNorth Coast=1\r\nFjords=2\r\n"
                           "[Sweden]\r\n+All=0\r\nLappland=1\r\nNorth Coast=2\r\n"
                           "[St. Helena]\r\n+All=0\r\n";

const std::vector<TLocationRecord> kNorway = {
    Rec("Bergen", 3, 2, 60.39f, 5.32f, 12), Rec("Troms\xF8", 3, 1, 69.65f, 18.96f, 10),
    Rec("Oslo", 3, 0, 59.91f, 10.75f, 94), Rec("Bergen", 3, 1, 67.3f, 14.4f, 40)};
const std::vector<TLocationRecord> kSweden = {Rec("Kiruna", 4, 1, 67.85f, 20.23f, 459),
                                              Rec("Lule\xE5", 4, 2, 65.58f, 22.15f, 6)};
const TLocationRecord kJamestown = Rec("Jamestown", 7, 0, -15.92f, -5.72f, 436);

QString Ui(const std::string& ansi) {
    return QString::fromLatin1(ansi.data(), static_cast<qsizetype>(ansi.size()));
}

} // namespace

class PlaceFinderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> FHome;
    std::string FShared;
    std::vector<std::string> FInfos;
    std::vector<std::string> FErrors;

    void Install(bool withSweden = true, bool withAll = true) {
        FHome->Write("shared/Regions.idx", kIndex);
        std::vector<TLocationRecord> all = kNorway;
        all.insert(all.end(), kSweden.begin(), kSweden.end());
        all.push_back(kJamestown);
        if (withAll)
            WriteWdb(FShared + "+All.wdb", all);
        WriteWdb(FShared + "Norway.wdb", kNorway);
        if (withSweden)
            WriteWdb(FShared + "Sweden.wdb", kSweden);
        WriteWdb(FShared + "St.wdb", {kJamestown});
    }

    std::unique_ptr<TSelectLocationForm> ShownForm() {
        auto form = std::make_unique<TSelectLocationForm>();
        form->SetSharedDataFolder(FShared);
        form->SetInfoBox([this](const std::string& text) { FInfos.push_back(text); });
        form->SetErrorReport([this](const std::string& text) { FErrors.push_back(text); });
        form->SetSelectedDatabase("Norway");
        form->SetLocationText("Oslo, Norway");
        form->show();
        // Ctrl+F reaches the dialog's shortcut only in the active window.
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("the dialog did not become active");
        return form;
    }

    // Ctrl+F, then the text typed key by key once the places are read.
    static void Type(TSelectLocationForm& form, const QString& text) {
        QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(FinderOf(form)->isVisible());
        QVERIFY(FinderOf(form)->FindLine->hasFocus() || !QApplication::focusWidget());
        QTRY_VERIFY(FinderOf(form)->Ready());
        FinderOf(form)->FindLine->clear();
        // Keys for plain letters; other text comes pasted, as coordinates mostly do.
        bool plain = true;
        for (QChar c : text)
            plain = plain && c.unicode() < 128;
        if (plain)
            QTest::keyClicks(FinderOf(form)->FindLine, text);
        else
            FinderOf(form)->FindLine->insert(text);
    }

    static QStringList Rows(const TSelectLocationForm& form) {
        QStringList rows;
        for (int i = 0; i < FinderOf(form)->FindList->count(); ++i)
            rows << FinderOf(form)->FindList->item(i)->text();
        return rows;
    }

    static std::string Remembered(const std::string& name) {
        TRegistryIniFile store(GetProgramKey({}));
        return store.ReadString("SelectLocationForm", name, "<none>");
    }

private slots:
    void init() {
        FHome = std::make_unique<TempHome>();
        FShared = FHome->Path("shared/");
        std::filesystem::create_directories(FShared);
        FInfos.clear();
        FErrors.clear();
    }

    void cleanup() { FHome.reset(); }

    void PickedPlaceLandsInTheLists_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("subRegion");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("locationText");
        QTest::newRow("accents and case") << "TROMSO"
                                          << "Tromsø \u2014 North Coast, Norway (10 m)"
                                          << "Norway"
                                          << "North Coast"
                                          << "Tromsø"
                                          << "Tromsø, North Coast";
        QTest::newRow("accent typed") << "luleå"
                                      << "Luleå \u2014 North Coast, Sweden (6 m)"
                                      << "Sweden"
                                      << "North Coast"
                                      << "Luleå"
                                      << "Luleå, North Coast";
        QTest::newRow("typo, first of two equal names") << "Bergne"
                                                        << "Bergen \u2014 Fjords, Norway (12 m)"
                                                        << "Norway"
                                                        << "Fjords"
                                                        << "Bergen"
                                                        << "Bergen, Fjords";
        QTest::newRow("no sub-region") << "jamest"
                                       << "Jamestown \u2014 St. Helena (436 m)"
                                       << "St. Helena"
                                       << "+All"
                                       << "Jamestown"
                                       << "Jamestown, St. Helena";
        QTest::newRow("sub-region words") << "bergen north"
                                          << "Bergen \u2014 North Coast, Norway (40 m)"
                                          << "Norway"
                                          << "North Coast"
                                          << "Bergen"
                                          << "Bergen, North Coast";
        QTest::newRow("region and sub-region words") << "sweden lappland"
                                                     << "Kiruna \u2014 Lappland, Sweden (459 m)"
                                                     << "Sweden"
                                                     << "Lappland"
                                                     << "Kiruna"
                                                     << "Kiruna, Lappland";
        QTest::newRow("a point") << "67.85N 20.23E"
                                 << "0.0 km  Kiruna \u2014 Lappland, Sweden (459 m, +0 m)"
                                 << "Sweden"
                                 << "Lappland"
                                 << "Kiruna"
                                 << "Kiruna, Lappland";
        QTest::newRow("a point in degrees and minutes")
            << "69°39′N 18°58′E"
            << "0.3 km  Tromsø \u2014 North Coast, Norway (10 m, +0 m)"
            << "Norway"
            << "North Coast"
            << "Tromsø"
            << "Tromsø, North Coast";
    }

    void PickedPlaceLandsInTheLists() {
        QFETCH(QString, typed);
        QFETCH(QString, firstRow);
        QFETCH(QString, database);
        QFETCH(QString, subRegion);
        QFETCH(QString, place);
        QFETCH(QString, locationText);
        Install();
        auto form = ShownForm();
        Type(*form, typed);
        QVERIFY(!Rows(*form).isEmpty());
        QCOMPARE(Rows(*form).first(), firstRow);
        QTest::keyClick(FinderOf(*form)->FindLine, Qt::Key_Return);

        QVERIFY(!FinderOf(*form)->isVisible());
        QVERIFY(form->isVisible());
        QCOMPARE(Ui(form->ComboBox1Text()), database);
        QCOMPARE(Ui(form->ComboBox2Text()), subRegion);
        QCOMPARE(Ui(form->SelectedPlaceText()), place);
        QCOMPARE(Ui(form->LocationText()), locationText);
        QVERIFY(FInfos.empty() && FErrors.empty());
    }

    // The nearest places with their distance and their altitude against the nearest one.
    void PointListsTheNearest() {
        Install();
        auto form = ShownForm();
        Type(*form, "67.85, 20.23");
        QCOMPARE(Rows(*form).mid(0, 3),
                 QStringList({"0.0 km  Kiruna \u2014 Lappland, Sweden (459 m, +0 m)",
                              "206.6 km  Tromsø \u2014 North Coast, Norway (10 m, -449 m)",
                              "254.6 km  Bergen \u2014 North Coast, Norway (40 m, -419 m)"}));
        // Down moves through the list while the focus stays in the line.
        QTest::keyClick(FinderOf(*form)->FindLine, Qt::Key_Down);
        QTest::keyClick(FinderOf(*form)->FindLine, Qt::Key_Return);
        QCOMPARE(form->LocationText(), std::string("Troms\xF8, North Coast"));
    }

    void NothingToPick_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("no such name")
            << "atlantis" << QStringList({"No place fits \u201catlantis\u201d"});
        QTest::newRow("a word of no place's area")
            << "bergen sweden" << QStringList({"No place fits \u201cbergen sweden\u201d"});
        QTest::newRow("latitude beyond the pole")
            << "95 0" << QStringList({"latitude 95 is beyond the pole (-90 to 90)"});
        QTest::newRow("not a point")
            << "67.85 20.23 5" << QStringList({"not a latitude and longitude"});
    }

    void NothingToPick() {
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        Install();
        auto form = ShownForm();
        Type(*form, typed);
        QCOMPARE(Rows(*form), rows);
        QTest::keyClick(FinderOf(*form)->FindLine, Qt::Key_Return);
        QCOMPARE(form->LocationText(), std::string("Oslo, Norway"));
        QCOMPARE(form->ComboBox1Text(), std::string("Norway"));
    }

    void EscapeLeavesTheDialogAsItWas() {
        Install();
        auto form = ShownForm();
        const QString before = form->StatusPanelText(1);
        Type(*form, "kiruna");
        QTest::keyClick(FinderOf(*form)->FindLine, Qt::Key_Escape);
        QVERIFY(!FinderOf(*form)->isVisible());
        QVERIFY(form->isVisible());
        QCOMPARE(form->ComboBox1Text(), std::string("Norway"));
        QCOMPARE(form->SelectedPlaceText(), std::string("Oslo"));
        QCOMPARE(form->StatusPanelText(1), before);
        QVERIFY(FInfos.empty() && FErrors.empty());
    }

    // Picked, then accepted: the caller gets the text and the choice is remembered.
    void AcceptedAfterADoubleClick() {
        Install();
        auto form = ShownForm();
        QTest::mouseClick(FindButtonOf(*form), Qt::LeftButton);
        QVERIFY(FinderOf(*form)->isVisible());
        QTRY_VERIFY(FinderOf(*form)->Ready());
        QTest::keyClicks(FinderOf(*form)->FindLine, "kir");
        QListWidget* list = FinderOf(*form)->FindList;
        QCOMPARE(list->count(), 1);
        const QRect row = list->visualItemRect(list->item(0));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTRY_COMPARE(form->LocationText(), std::string("Kiruna, Lappland"));
        QTest::mouseClick(ToolButton1Of(*form), Qt::LeftButton);
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(Remembered("Database"), std::string("Sweden"));
        QCOMPARE(Remembered("Region"), std::string("Lappland"));
        QCOMPARE(Remembered("Place"), std::string("Kiruna"));
    }

    // Of two places of one name in one sub-region, the one picked is the one shown.
    void OfTwoEqualNamesThePickedOneIsShown() {
        FHome->Write("shared/Regions.idx", kIndex);
        const std::vector<TLocationRecord> norway = {Rec("Bergen", 3, 2, 60.39f, 5.32f, 12),
                                                     Rec("Bergen", 3, 2, 61.2f, 6.1f, 300)};
        WriteWdb(FShared + "+All.wdb", norway);
        WriteWdb(FShared + "Norway.wdb", norway);
        auto form = ShownForm();
        Type(*form, "bergen");
        QCOMPARE(Rows(*form), QStringList({"Bergen \u2014 Fjords, Norway (12 m)",
                                           "Bergen \u2014 Fjords, Norway (300 m)"}));
        QTest::keyClick(FinderOf(*form)->FindLine, Qt::Key_Down);
        QTest::keyClick(FinderOf(*form)->FindLine, Qt::Key_Return);
        QCOMPARE(form->ComboBox2Text(), std::string("Fjords"));
        QCOMPARE(form->CurrentRecord().Altitude, 300.0f);
        QCOMPARE(PlaceListOf(*form)->Rec(ListBox1Of(*form)->currentIndex().row())->RecordIndex, 1);
    }

    // A dot clicked on the map lands in the lists as a place picked by hand: its own sub-region,
    // the place selected, and Accept hands back what the dialog shows. A click on a place the list
    // shown already holds keeps that list.
    void MapClickSelectsSubRegionAndPlace() {
        Install();
        auto form = ShownForm();
        QComboBox* subRegions = ComboBox2Of(*form);
        const int fjords = subRegions->findText(QStringLiteral("Fjords"));
        subRegions->setCurrentIndex(fjords);
        emit subRegions->activated(fjords);
        QCOMPARE(form->LocationText(), std::string("Bergen, Fjords"));
        QTest::keyClick(form.get(), Qt::Key_M, Qt::ControlModifier);
        auto* map = form->findChild<TPlaceMapWindow*>();
        QVERIFY(map && map->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(map));
        TMapView* view = map->View();
        const auto click = [&](float latitude, float longitude) {
            view->SetProjection(TMapProjection(QSizeF(view->size()), latitude, longitude, 40));
            QTest::mouseClick(view, Qt::LeftButton, {},
                              view->Projection().ToPixel(latitude, longitude).toPoint());
        };
        click(69.65f, 18.96f); // Tromsø, of North Coast
        QCOMPARE(form->ComboBox1Text(), std::string("Norway"));
        QCOMPARE(form->ComboBox2Text(), std::string("North Coast"));
        QCOMPARE(form->SelectedPlaceText(), std::string("Troms\xF8"));
        QCOMPARE(form->LocationText(), std::string("Troms\xF8, North Coast"));
        QCOMPARE(form->StatusPanelText(1), QStringLiteral("Tromsø, North Coast"));
        // Oslo has no sub-region: the list of every place of the region holds it.
        click(59.91f, 10.75f);
        QCOMPARE(form->ComboBox2Text(), std::string("+All"));
        QCOMPARE(form->SelectedPlaceText(), std::string("Oslo"));
        QCOMPARE(form->LocationText(), std::string("Oslo, Norway"));
        // Bergen of North Coast is in the list shown: the list stays, the right Bergen selected.
        click(67.3f, 14.4f);
        QCOMPARE(form->ComboBox2Text(), std::string("+All"));
        QCOMPARE(PlaceListOf(*form)->Rec(ListBox1Of(*form)->currentIndex().row())->RecordIndex, 3);
        QCOMPARE(form->LocationText(), std::string("Bergen, North Coast"));
        QTest::mouseClick(ToolButton1Of(*form), Qt::LeftButton);
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(form->LocationText(), std::string("Bergen, North Coast"));
        QVERIFY(FInfos.empty() && FErrors.empty());
    }

    // Every control of the dialog, its find line and its map has a name a screen reader can say,
    // and the design data's columns are named by what they hold.
    void EveryControlHasAnAccessibleName() {
        Install();
        auto form = ShownForm();
        Type(*form, "kiruna");
        QTest::keyClick(form.get(), Qt::Key_M, Qt::ControlModifier);
        auto* map = form->findChild<TPlaceMapWindow*>();
        QVERIFY(map && map->isVisible());
        QCOMPARE(ControlsWithoutAccessibleName(*form, {"norvanta::TMapView"}), QStringList());
        QCOMPARE(ControlsWithoutAccessibleName(*map, {"norvanta::TMapView"}), QStringList());
        QTableWidget* grid = StringGrid1Of(*form);
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
        QVERIFY(table && table->tableInterface());
        QCOMPARE(table->tableInterface()->columnDescription(0), QStringLiteral("Quantity"));
    }

    // A place and area text longer than the status bar's panel is cut with "…" and shown whole
    // as the panel's tooltip; the panel keeps its width.
    void LongStatusTextIsElided() {
        FHome->Write("shared/Regions.idx", kIndex);
        const std::vector<TLocationRecord> norway = {
            Rec("Sankt Olavs gamle kirkegard W", 3, 1, 60.4f, 5.3f, 12)};
        WriteWdb(FShared + "+All.wdb", norway);
        WriteWdb(FShared + "Norway.wdb", norway);
        auto form = ShownForm();
        const auto panels = StatusBar1Of(*form)->findChildren<TElidedLabel*>();
        QCOMPARE(panels.size(), 2);
        TElidedLabel* area = panels[1];
        QCOMPARE(area->text(), QStringLiteral("Sankt Olavs gamle kirkegard W, North Coast"));
        QCOMPARE(area->width(), 200);
        QVERIFY(area->fontMetrics().horizontalAdvance(area->text()) > area->width());
        QVERIFY(area->Elided());
        QVERIFY(area->ShownText().endsWith(QChar(0x2026)));
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), area->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(area, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), area->text());
        QToolTip::hideText();
    }

    // A region whose own database is not installed: the place is picked among all regions'.
    void RegionDatabaseNotInstalled() {
        Install(false);
        auto form = ShownForm();
        Type(*form, "kiruna");
        QTest::keyClick(FinderOf(*form)->FindLine, Qt::Key_Return);
        QCOMPARE(form->ComboBox1Text(), std::string("+All"));
        QCOMPARE(form->ComboBox2Text(), std::string("Sweden"));
        QCOMPARE(form->SelectedPlaceText(), std::string("Kiruna"));
        QCOMPARE(form->LocationText(), std::string("Kiruna, Sweden"));
        QVERIFY(FInfos.empty() && FErrors.empty());
    }

    // Without +All.wdb there is nothing to find in: the dialog's usual message.
    void AllDatabaseNotInstalled() {
        Install(true, false);
        auto form = ShownForm();
        QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!FinderOf(*form)->isVisible());
        QCOMPARE(FInfos, std::vector<std::string>({"The +All Database has not been installed...\r\n"
                                                   "Please install the Quorvane Norvanta "
                                                   "Database.\r\n"
                                                   "Press Build in Norvanta to build and install "
                                                   "the databases."}));
        QCOMPARE(form->ComboBox1Text(), std::string("Norway"));
    }

    // A database installed anew while the dialog is hidden is read again at the next showing.
    void ReadAgainWhenTheDatabaseChanges() {
        Install();
        auto form = ShownForm();
        Type(*form, "kiruna");
        QCOMPARE(Rows(*form).size(), 1);
        form->reject();
        WriteWdb(FShared + "+All.wdb",
                 {Rec("Kiruna", 4, 1, 1, 1, 1), Rec("Kiruna C", 4, 1, 1, 1, 2),
                  Rec("Kirunavaara", 4, 1, 1, 1, 3)});
        form->show();
        Type(*form, "kiruna");
        QCOMPARE(Rows(*form).size(), 3);
    }
};

QTEST_MAIN(PlaceFinderTest)
#include "PlaceFinder_qtest.moc"
