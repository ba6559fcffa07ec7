// The map: projection and its inverse, panning and zooming about the pointer, the place under a
// pixel (across the date line too), a click at a dot's pixel reporting that place, and the world
// map's reader on damaged bytes.
#include "TempHome.h"
#include "actions/PlaceOrigins.h"
#include "browser/MapProjection.h"
#include "browser/MapView.h"
#include "browser/MapWindow.h"
#include "browser/WorldMap.h"
#include "controls/ElidedLabel.h"
#include "data/LocationRecord.h"
#include "data/OriginFile.h"

#include <QCheckBox>

#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

using namespace norvanta;

namespace {

const QRgb sea = qRgb(203, 224, 240), dot = qRgb(30, 80, 160), flagged = qRgb(220, 40, 30);

// A 900 x 500 view of `places` at `scale` pixels a degree about 0, 0, drawn once into `image`.
void Show(TMapView& view, std::vector<std::pair<double, double>> places, double scale,
          QImage& image) {
    view.resize(900, 500);
    view.SetPlaces(std::move(places));
    view.SetProjection(TMapProjection(QSizeF(900, 500), 0, 0, scale));
    image = QImage(900, 500, QImage::Format_RGB32);
    view.render(&image);
}

// Six sound places of region 1, sub-region 1, 11 km apart northwards from Oslo.
std::vector<TLocationRecord> SixPlaces() {
    std::vector<TLocationRecord> records;
    for (int k = 0; k < 6; ++k) {
        TLocationRecord r;
        r.PlaceName = "Place " + std::to_string(k);
        r.RegionNumber = 1;
        r.SubRegionNumber = 1;
        r.Latitude = 59.9f + 0.1f * k;
        r.Longitude = 10.75f;
        r.TimeZone = 1;
        r.CoolingDryBulb = 26;
        r.CoolingWetBulb = 18;
        r.HeatingTemperature = -15;
        r.WindSpeed = 5;
        r.MaxDryBulb = 29;
        r.MinDryBulb = -18;
        r.DryBulbRange = 9;
        records.push_back(r);
    }
    return records;
}

} // namespace

class PlaceMapTest : public QObject {
    Q_OBJECT

private slots:
    void ProjectsAndBack_data() {
        QTest::addColumn<double>("centreLongitude");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QPointF>("pixel");
        // 400 x 200 pixels, 2 pixels a degree, centred on latitude 10.
        QTest::newRow("the centre") << 0.0 << 10.0 << 0.0 << QPointF(200, 100);
        QTest::newRow("north-east") << 0.0 << 40.0 << 50.0 << QPointF(300, 40);
        QTest::newRow("south-west") << 0.0 << -20.0 << -30.0 << QPointF(140, 160);
        QTest::newRow("east of the date line seen from 170")
            << 170.0 << 10.0 << -175.0 << QPointF(230, 100);
        QTest::newRow("west of the date line seen from -170")
            << -170.0 << 10.0 << 175.0 << QPointF(170, 100);
    }
    void ProjectsAndBack() {
        QFETCH(double, centreLongitude);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QPointF, pixel);
        const TMapProjection view(QSizeF(400, 200), 10, centreLongitude, 2);
        const QPointF p = view.ToPixel(latitude, longitude);
        QCOMPARE(p, pixel);
        double lat, lon;
        view.ToPoint(pixel, lat, lon);
        QVERIFY(qAbs(lat - latitude) < 1e-9);
        QVERIFY(qAbs(lon - longitude) < 1e-9);
    }

    void PansAndZoomsAboutThePointer() {
        const TMapProjection view(QSizeF(400, 200), 10, 175, 2);
        // Dragging 20 pixels to the left shows what lay 10 degrees further east, across the line.
        const TMapProjection panned = view.Panned(QPointF(-20, 0));
        QCOMPARE(panned.CentreLongitude(), -175.0);
        QCOMPARE(panned.ToPixel(10, -175), QPointF(200, 100));
        // Zooming keeps the point under the pointer where it was.
        const QPointF pointer(300, 40);
        double lat, lon;
        view.ToPoint(pointer, lat, lon);
        const TMapProjection zoomed = view.Zoomed(pointer, 2.5);
        QCOMPARE(zoomed.PixelsPerDegree(), 5.0);
        const QPointF after = zoomed.ToPixel(lat, lon);
        QVERIFY(qAbs(after.x() - pointer.x()) < 1e-6 && qAbs(after.y() - pointer.y()) < 1e-6);
        QCOMPARE(view.Zoomed(pointer, 1e9).PixelsPerDegree(), TMapProjection::MaxScale);
    }

    void FindsThePlaceUnderAPixel() {
        TMapView view;
        view.resize(720, 360);
        view.SetPlaces({{59.9, 10.75}, {60.0, 10.9}, {-17.0, 179.9}, {-17.0, -179.9}, {95, 0}});
        view.SetProjection(TMapProjection(QSizeF(720, 360), 0, 180, 2));
        // At 2 pixels a degree the two Fiji places lie 0.4 pixels apart across the line: the
        // nearer dot wins; far from every dot there is none.
        QCOMPARE(view.PlaceAt(view.Projection().ToPixel(-17.0, 179.9) + QPointF(-0.3, 0)), 2);
        QCOMPARE(view.PlaceAt(view.Projection().ToPixel(-17.0, -179.9) + QPointF(0.3, 0)), 3);
        QCOMPARE(view.PlaceAt(view.Projection().ToPixel(-17.0, 179.9) + QPointF(0, 20)), -1);
        view.SetProjection(TMapProjection(QSizeF(720, 360), 60, 10, 200));
        QCOMPARE(view.PlaceAt(view.Projection().ToPixel(59.9, 10.75) + QPointF(4, -3)), 0);
        QCOMPARE(view.PlaceAt(view.Projection().ToPixel(60.0, 10.9)), 1);
        // Near the pole a degree of longitude is short on the ground but as long on the map: the
        // dot nearest on the screen wins, not the place nearest on the ground.
        view.SetPlaces({{80, 0.5}, {80.2, 0}});
        view.SetProjection(TMapProjection(QSizeF(720, 360), 80, 0, 10));
        QCOMPARE(view.PlaceAt(view.Projection().ToPixel(80, 0)), 1);
    }

    void AClickAtADotSelectsItsPlace() {
        TMapView view;
        view.resize(720, 360);
        view.SetPlaces({{59.9, 10.75}, {48.85, 2.35}, {-33.9, 151.2}});
        view.SetProjection(TMapProjection(QSizeF(720, 360), 0, 0, 2));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy clicked(&view, &TMapView::PlaceClicked);
        QSignalSpy hovered(&view, &TMapView::PlaceHovered);
        const QPoint sydney = view.Projection().ToPixel(-33.9, 151.2).toPoint();
        QTest::mouseMove(&view, sydney);
        QTRY_COMPARE(hovered.count(), 1);
        QCOMPARE(hovered.at(0).at(0).toInt(), 2);
        QTest::mouseClick(&view, Qt::LeftButton, {}, sydney);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 2);
        // A drag pans and selects nothing.
        const QPoint paris = view.Projection().ToPixel(48.85, 2.35).toPoint();
        QTest::mousePress(&view, Qt::LeftButton, {}, paris);
        QMouseEvent move(QEvent::MouseMove, QPointF(paris + QPoint(40, 10)),
                         view.mapToGlobal(QPointF(paris + QPoint(40, 10))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, paris + QPoint(40, 10));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(view.Projection().CentreLongitude(), -20.0);
    }

    // The dots land on their pixels, flagged ones in their own colour, and a pan within the
    // drawn layer shows the copy of a dot from the next turn of the earth.
    void DrawsTheDotsOnEveryCopyOfTheEarth() {
        TMapView view;
        view.resize(900, 500);
        view.SetPlaces({{0, -170}, {20, 10}, {-20, 170}});
        view.SetFlagged({false, true, false});
        // 2.5 pixels a degree: one turn of the earth is the width of the view.
        view.SetProjection(TMapProjection(QSizeF(900, 500), 0, 0, 2.5));
        QImage image(900, 500, QImage::Format_RGB32);
        view.render(&image);
        QCOMPARE(image.pixel(25, 250), dot);
        QCOMPARE(image.pixel(24, 251), dot);
        QCOMPARE(image.pixel(475, 200), flagged);
        QCOMPARE(image.pixel(22, 250), sea);
        QCOMPARE(image.pixel(825, 250), sea);
        // 100 pixels to the left: -170 leaves on the left and comes back from the right.
        view.SetProjection(TMapProjection(QSizeF(900, 500), 0, 40, 2.5));
        view.render(&image);
        QCOMPARE(image.pixel(825, 250), dot);
        QCOMPARE(image.pixel(375, 200), flagged);
        QCOMPARE(image.pixel(25, 250), sea);
        // And 100 pixels to the right: 170 comes in from the left.
        view.SetProjection(TMapProjection(QSizeF(900, 500), 0, -40, 2.5));
        view.render(&image);
        QCOMPARE(image.pixel(75, 300), dot);
        QCOMPARE(image.pixel(875, 300), sea);
    }

    // A pan past the drawn layer shows the old layer at once and the new one when it is done.
    void APanPastTheLayerDrawsTheNextOneMeanwhile() {
        TMapView view;
        QImage image;
        Show(view, {{0, 5}, {0, 95}}, 10, image);
        QCOMPARE(image.pixel(500, 250), dot);
        // 600 pixels east: beyond the layer's margin of 450, which reaches longitude 90.
        view.SetProjection(TMapProjection(QSizeF(900, 500), 0, 60, 10));
        view.render(&image);
        QCOMPARE(image.pixel(800, 250), sea);
        QTRY_VERIFY((view.render(&image), image.pixel(800, 250) == dot));
        QCOMPARE(image.pixel(0, 250), sea);
    }

    // A zoom step shows the last layer stretched to the new scale at once, and the layer drawn
    // for that scale when it is done.
    void AZoomStretchesTheLastLayerUntilTheNewOneIsDone() {
        TMapView view;
        QImage image;
        Show(view, {{0, 5}, {0, 30}}, 10, image);
        QCOMPARE(image.pixel(500, 250), dot);
        // Four steps at once about a point east of the centre: 1.25^4 = 2.44 times the scale.
        QWheelEvent wheel(QPointF(700, 250), view.mapToGlobal(QPointF(700, 250)), QPoint(),
                          QPoint(0, 480), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
        QCOMPARE(view.Projection().PixelsPerDegree(), 24.4140625);
        const QPoint east = view.Projection().ToPixel(0, 5).toPoint();
        const QPoint west = view.Projection().ToPixel(0, 30).toPoint();
        QCOMPARE(east, QPoint(212, 250));
        // The stretched layer: each dot where the new scale puts it, and 7 pixels wide.
        view.render(&image);
        QCOMPARE(image.pixel(east), dot);
        QCOMPARE(image.pixel(west), dot);
        QCOMPARE(image.pixel(east + QPoint(3, 0)), dot);
        QCOMPARE(image.pixel(500, 250), sea);
        // The layer drawn for the new scale: dots of 3 pixels again.
        view.WaitForLayer();
        QTRY_COMPARE((view.render(&image), image.pixel(east + QPoint(3, 0))), sea);
        QCOMPARE(image.pixel(east), dot);
        QCOMPARE(image.pixel(west), dot);
    }

    void TheWindowMarksPlacesThatLookWrong() {
        TPlaceMapWindow window;
        std::vector<TLocationRecord> records = SixPlaces();
        records[3].HeatingTemperature = -3;
        window.SetRecords(records, 0);
        window.WaitForCheck();
        QCOMPARE(window.StatusText(), QStringLiteral("6 places, 1 in red look wrong"));
    }

    // No step of a land ring or a border spans more than half a turn of longitude: a polygon
    // across the date line is not filled across the whole map.
    void NoEdgeOfTheWorldMapSpansHalfTheEarth() {
        for (const QPainterPath* path : {&WorldMap().Land, &WorldMap().Borders}) {
            QVERIFY(path->elementCount() > 1000);
            QPointF start, last;
            double widest = 0;
            for (int i = 0; i < path->elementCount(); ++i) {
                const QPainterPath::Element e = path->elementAt(i);
                const QPointF p(e.x, e.y);
                if (e.isMoveTo()) {
                    // The ring before closes back to its start.
                    if (i > 0 && path == &WorldMap().Land)
                        widest = std::max(widest, std::fabs(last.x() - start.x()));
                    start = p;
                } else {
                    widest = std::max(widest, std::fabs(p.x() - last.x()));
                }
                last = p;
            }
            QVERIFY2(widest <= 180, qPrintable(QString::number(widest)));
        }
    }

    // A ring across the date line is land on both sides of it and nowhere else; the ring around
    // the south pole fills the bottom of the map.
    void ARingAcrossTheDateLineIsDrawnWhereItLies() {
        QByteArray bytes("NVWM\x01\0\0\0", 8);
        const auto u32 = [&](uint32_t v) {
            for (int k = 0; k < 4; ++k)
                bytes.append(char(v >> (8 * k) & 0xff));
        };
        const auto point = [&](double lon, double lat) {
            const auto x = static_cast<int16_t>(std::lround(lon * 32767 / 180));
            const auto y = static_cast<int16_t>(std::lround(lat * 32767 / 90));
            bytes.append(char(x & 0xff)).append(char(x >> 8 & 0xff));
            bytes.append(char(y & 0xff)).append(char(y >> 8 & 0xff));
        };
        u32(2);
        // 170 E to 170 W between 60 and 70 N, written across the line.
        u32(4);
        point(170, 60), point(-170, 60), point(-170, 70), point(170, 70);
        // Around the south pole at 80 S, as a closed line round the earth.
        u32(5);
        point(-180, -80), point(-90, -80), point(0, -80), point(90, -80), point(179.9, -80);
        u32(0);
        TWorldMap map;
        QVERIFY(ReadWorldMap(bytes, map));
        TMapView view;
        view.SetBaseMap(&map);
        QImage image;
        Show(view, {}, 2.5, image); // 900 x 500: the whole earth, 2.5 pixels a degree
        const auto at = [&](double lat, double lon) {
            return image.pixel(view.Projection().ToPixel(lat, lon).toPoint());
        };
        const QRgb land = at(65, 175);
        QVERIFY(land != sea);
        QCOMPARE(at(65, -175), land);
        QCOMPARE(at(65, 0), sea);
        QCOMPARE(at(65, 160), sea);
        QCOMPARE(at(-85, 0), land);
        QCOMPARE(at(-85, 170), land);
        QCOMPARE(at(-70, 0), sea);
    }

    // The window, frame and all, lies within the screen's available area, also scaled up (the
    // test runs again at QT_SCALE_FACTOR=1.5); a long status text does not widen it; Escape
    // closes it; the legend says what red means.
    void WindowFitsTheScreen() {
        TPlaceMapWindow window;
        TLocationRecord r;
        r.PlaceName = std::string(300, 'x');
        r.Latitude = 64.1f;
        r.Longitude = -21.9f;
        window.SetRecords({r}, 0);
        window.WaitForCheck();
        window.FitToScreen(nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect available = window.screen()->availableGeometry();
        QVERIFY2(available.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                .arg(window.frameGeometry().x())
                                .arg(window.frameGeometry().y())
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
        const QSize before = window.size();
        emit window.View()->PlaceHovered(0);
        QCoreApplication::processEvents();
        QVERIFY(window.StatusText().startsWith(QStringLiteral("xxx")));
        QCOMPARE(window.size(), before);
        QVERIFY(window.findChild<TElidedLabel*>(QStringLiteral("MapStatus"))->Elided());
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("MapLegend"))->text().contains("red"));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    void OpensOnTheExtentOfThePlaces_data() {
        QTest::addColumn<QList<QPointF>>("places"); // (latitude, longitude)
        QTest::addColumn<double>("centreLongitude");
        QTest::newRow("Iceland")
            << QList<QPointF>{{64.1, -21.9}, {65.7, -18.1}, {63.4, -20.3}, {66.2, -15.0}} << -18.5;
        QTest::newRow("Fiji across the date line")
            << QList<QPointF>{{-17.8, 177.4}, {-16.5, 179.3}, {-16.2, -179.9}, {-18.1, 178.4}}
            << 179.5;
        QTest::newRow("one place") << QList<QPointF>{{59.9, 10.7}} << 10.5;
        QTest::newRow("round the earth")
            << QList<QPointF>{{0, -179}, {10, -60}, {-10, 60}, {5, 179}} << 180.0;
    }

    // The map opens on the places it shows: every dot in view, as close as they allow.
    void OpensOnTheExtentOfThePlaces() {
        QFETCH(QList<QPointF>, places);
        QFETCH(double, centreLongitude);
        TMapView view;
        view.resize(900, 500);
        std::vector<std::pair<double, double>> points;
        for (const QPointF& p : places)
            points.emplace_back(p.x(), p.y());
        view.SetPlaces(points);
        view.ShowExtent();
        for (const auto& [latitude, longitude] : points) {
            const QPointF pixel = view.Projection().ToPixel(latitude, longitude);
            QVERIFY2(QRectF(10, 10, 880, 480).contains(pixel),
                     qPrintable(QStringLiteral("%1 %2").arg(pixel.x()).arg(pixel.y())));
        }
        QVERIFY(std::fabs(WrapLongitude(view.Projection().CentreLongitude() - centreLongitude)) <
                1.5);
        // Made lower (the list of doubted places takes room), the view still shows them all.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.resize(900, 150);
        QCoreApplication::processEvents();
        for (const auto& [latitude, longitude] : points)
            QVERIFY(
                QRectF(0, 0, 900, 150).contains(view.Projection().ToPixel(latitude, longitude)));
        view.resize(900, 500);
        if (places.size() > 1 && centreLongitude != 180)
            QVERIFY(view.Projection().PixelsPerDegree() > 50);
    }

    // A pan or a zoom stops where the map meets a pole: nothing beyond it comes into view.
    void PanningStopsAtThePoles() {
        TMapView view;
        view.resize(900, 500);
        view.SetProjection(TMapProjection(QSizeF(900, 500), 80, 0, 10));
        QCOMPARE(view.Projection().CentreLatitude(), 65.0);
        double latitude, longitude;
        view.Projection().ToPoint(QPointF(450, 0), latitude, longitude);
        QCOMPARE(latitude, 90.0);
        // A drag down would show more of the north.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(450, 100));
        QMouseEvent move(QEvent::MouseMove, QPointF(450, 300), view.mapToGlobal(QPointF(450, 300)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(450, 300));
        QCOMPARE(view.Projection().CentreLatitude(), 65.0);
        // Zoomed out until the earth is shorter than the view: it stays in the middle.
        view.SetProjection(TMapProjection(QSizeF(900, 500), -70, 0, 2.5));
        QCOMPARE(view.Projection().CentreLatitude(), 0.0);
        view.SetProjection(TMapProjection(QSizeF(900, 500), -89, 0, 100));
        QCOMPARE(view.Projection().CentreLatitude(), -87.5);
    }

    // The scale bar in the bottom left corner: a round distance, as long as it says at the
    // centre's latitude.
    void TheScaleBarIsRoundAndTrue() {
        TMapView view;
        QImage image;
        // 10 pixels a degree at 60 N: 5.566 km a pixel, so 120 pixels are 668 km: 500 km shown.
        view.resize(900, 500);
        view.SetProjection(TMapProjection(QSizeF(900, 500), 60, 0, 10));
        image = QImage(900, 500, QImage::Format_RGB32);
        view.render(&image);
        const int y = 500 - 12;
        const int length = static_cast<int>(500 / (111.32 * 0.5 / 10));
        QCOMPARE(image.pixel(10, y), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(10 + length - 1, y), qRgb(0, 0, 0));
        QVERIFY(image.pixel(10 + length + 3, y) != qRgb(0, 0, 0));
    }

    // With the source's doubted places, the map marks and lists exactly those of its records,
    // each with its source line and reason; a place of the source it does not show is left out,
    // and a click on a row shows that place.
    // Coloured by edition, the places of each edition take its colour (oldest first), those of no
    // known edition and of no origin the usual one, and the doubted place stays red; the legend
    // names them. Off again, or for other records, the colours follow.
    void TheWindowColoursThePlacesByEdition() {
        TempHome home;
        std::vector<TLocationRecord> records = SixPlaces();
        records[3].HeatingTemperature = -3; // the one the check doubts
        TLocationRecord elsewhere = records[2];
        elsewhere.RegionNumber = 2; // the same name in another region: no origin of its own
        elsewhere.Longitude = 11.0f;
        records.push_back(elsewhere);
        // Places 0 and 1 from the 2021 table, 2 from 2013, 3 from 2021, 4 computed from hours.
        const char* editions[] = {"2021", "2021", "2013", "2021", ""};
        std::string text = OriginHeaderLine();
        for (int k = 0; k < 5; ++k) {
            TPlaceOrigin o;
            o.Region = 1;
            o.SubRegion = 1;
            o.Name = k == 1 ? "PLACE 1" : "Place " + std::to_string(k); // case is no matter
            o[ofSource] = k == 4 ? "hours" : "table";
            o[ofEdition] = editions[k];
            AppendOriginLine(text, o);
        }
        home.Write("program/Norvanta.origin", text);
        const std::string folder = home.Path("program/");

        TPlaceMapWindow window;
        window.SetEditionSource([folder](const std::vector<TLocationRecord>& places) {
            return PlaceEditions(folder, places);
        });
        window.SetRecords(records, -1);
        window.WaitForCheck();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TMapView* view = window.View();
        // Close enough for the dots to lie 10 pixels apart, the layer of that scale drawn.
        view->SetProjection(TMapProjection(view->size(), 60.15, 10.85, 100));
        view->Invalidate();
        auto dots = [&] {
            view->WaitForLayer();
            QCoreApplication::processEvents();
            QImage image(view->size(), QImage::Format_RGB32);
            view->render(&image);
            QList<QRgb> colours;
            for (const TLocationRecord& r : window.Records())
                colours << image.pixel(
                    view->Projection().ToPixel(r.Latitude, r.Longitude).toPoint());
            return colours;
        };
        auto* legend = window.findChild<QLabel*>(QStringLiteral("MapLegend"));
        auto* choice = window.findChild<QCheckBox*>(QStringLiteral("ColourByEdition"));
        QVERIFY(legend && choice && !choice->isChecked());
        const QRgb first = qRgb(230, 140, 0), second = qRgb(140, 60, 170);
        const QList<QRgb> usual = {dot, dot, dot, flagged, dot, dot, dot};
        QCOMPARE(dots(), usual);
        QVERIFY(!legend->text().contains("2013"));

        QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(4, choice->height() / 2));
        QVERIFY(choice->isChecked());
        window.WaitForEditions();
        QTRY_COMPARE(dots(), (QList<QRgb>{second, second, first, flagged, dot, dot, dot}));
        const QString shown = legend->text();
        QVERIFY(shown.indexOf("2013") >= 0 && shown.indexOf("2013") < shown.indexOf("2021"));
        QVERIFY(shown.contains(QColor(first).name()) && shown.contains(QColor(second).name()));
        QVERIFY(shown.contains("no known edition"));

        choice->click();
        QTRY_COMPARE(dots(), usual);
        QVERIFY(!legend->text().contains("2013"));

        // Other records while the choice is on: coloured by their own editions, never by those
        // read for the records before.
        choice->click();
        window.WaitForEditions();
        std::vector<TLocationRecord> reversed(records.rbegin(), records.rend());
        window.SetRecords(reversed, -1);
        window.WaitForEditions();
        window.WaitForCheck();
        QTRY_COMPARE(dots(), (QList<QRgb>{dot, dot, dot, flagged, first, second, second}));
    }

    void TheWindowListsTheDoubtedPlacesOfTheSource() {
        TPlaceMapWindow window;
        std::vector<TLocationRecord> records = SixPlaces();
        records.push_back(records[4]); // the same place twice
        TLocationRecord elsewhere = records[1];
        elsewhere.RegionNumber = 2;
        const std::vector<TPlaceWarning> warnings = {
            {3, records[2], "cooling wet bulb 26.5 is above cooling dry bulb 18.2 (saturation)"},
            {7, records[6], "Place 4 stands twice in sub-region 1"},
            {9, elsewhere, "a place of another region"}};
        window.SetRecords(records, -1, [warnings] { return warnings; });
        window.WaitForCheck();
        QCOMPARE(window.StatusText(), QStringLiteral("7 places, 2 in red look wrong"));
        auto* list = window.findChild<QListWidget*>(QStringLiteral("FlaggedList"));
        QVERIFY(list && !list->isHidden());
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(),
                 QStringLiteral("Norvanta.csv:3  Place 2: cooling wet bulb 26.5 is above cooling "
                                "dry bulb 18.2 (saturation)"));
        QCOMPARE(list->item(1)->text(),
                 QStringLiteral("Norvanta.csv:7  Place 4: Place 4 stands twice in sub-region 1"));
        QSignalSpy clicked(&window, &TPlaceMapWindow::RecordClicked);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(1)).center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 4);
        QCOMPARE(window.View()->Current(), 4);
        // Nothing doubted: no list.
        window.SetRecords(records, -1, [] { return std::vector<TPlaceWarning>(); });
        window.WaitForCheck();
        QVERIFY(list->isHidden());
        QCOMPARE(window.StatusText(), QStringLiteral("7 places"));
    }

    void TheWorldMapIsReadAndDamageRefused() {
        QVERIFY(!WorldMap().Land.isEmpty());
        QVERIFY(!WorldMap().Borders.isEmpty());
        QFile file(QStringLiteral(":/map/world.bin"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        TWorldMap map;
        QVERIFY(ReadWorldMap(bytes, map));
        for (const QByteArray& damaged :
             {bytes.left(3), bytes.left(bytes.size() - 1), QByteArray("NVWM\x02\0\0\0", 8),
              QByteArray("XXXX") + bytes.mid(4),
              QByteArray("NVWM\x01\0\0\0\x01\0\0\0\xff\xff\xff\x7f", 16)}) {
            QVERIFY(!ReadWorldMap(damaged, map));
            QVERIFY(map.Land.isEmpty());
        }
    }
};

QTEST_MAIN(PlaceMapTest)
#include "PlaceMap_qtest.moc"
