// The ring notebook panel, checked pixel by pixel on its grabbed image.
#include "controls/RingNotebook.h"

#include "PaintCounter.h"

#include <QEvent>
#include <QtTest>
#include <functional>

using norvanta::TColorToQColor;
using norvanta::TRingNotebook;

namespace {

// Compared directly with QImage::pixel(): qRgb() sets alpha to 255, and so does pixel() on the
// RGB32 images that Grab() returns.
const QRgb White = qRgb(255, 255, 255);
const QRgb LineBlue = qRgb(165, 172, 246);
const QRgb MarginRed = qRgb(255, 143, 143);
const QRgb Maroon = qRgb(128, 0, 0);
const QRgb Black = qRgb(0, 0, 0);

// The main window's panel: 345 x 209, no binder, no holes, lines every 23, margin at 60.
void ApplyMainWindowSettings(TRingNotebook& panel) {
    panel.resize(345, 209);
    panel.SetShowRingBinder(false);
    panel.SetShowHoles(false);
    panel.SetPaperColor(Qt::white);
    panel.SetLineSpace(23);
    // The integer holds red in its lowest byte: 16166053 is 0xF6ACA5, so red 0xA5 = 165, green
    // 0xAC = 172, blue 0xF6 = 246, which is LineBlue.
    panel.SetLineColor(TColorToQColor(16166053));
    panel.SetMarginPosition(60);
    panel.SetMarginColor(TColorToQColor(9408511));
    panel.SetHolePosition(40);
    // Has no effect on the picture while the binder is hidden; it matters to the tests that switch
    // the binder on after these settings.
    panel.SetBinderColor(TColorToQColor(0x000080));
}

// Renders the panel off screen, so it need not be shown first. The fixed format makes pixel values
// and whole images comparable.
QImage Grab(TRingNotebook& panel) {
    return panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the ruled paper alone shows at (x, y): the margin lies over the lines.
QRgb PaperPixel(int x, int y, int offset, int lineSpace, int margin) {
    // Tested before the lines, so the crossing at (60, 23) is red. The margin counts from the
    // paper's edge: with offset 28 and margin 60 it is column 88. A margin of 0 or less means
    // none.
    if (margin > 0 && x == margin + offset)
        return MarginRed;
    // lineSpace > 0 comes first because the modulo by 0 would be undefined. y > 0 keeps row 0
    // blank, as 0 % 23 is 0 too; the first line is at row 23.
    if (lineSpace > 0 && y > 0 && y % lineSpace == 0 && x >= offset)
        return LineBlue;
    // Also the answer left of the offset, where there is no paper; DrawsRingBinder replaces those
    // columns with the strip or the ring picture.
    return White;
}

} // namespace

// Qt Test runs the private slots as tests; one with a partner ending in _data runs once per row of
// it. The tests build their own panel, so no setting carries over from one to the next.
class TRingNotebookTest : public QObject {
    Q_OBJECT

private slots:
    void ConstructsWithNotebookDefaults() {
        TRingNotebook panel;
        // These defaults differ from the main window's settings (binder shown, margin 80, holes at
        // 60). RepaintsOnlyOnChange relies on them for its "same" values, so a changed default
        // must be changed there too.
        QCOMPARE(panel.ShowRingBinder(), true);
        QCOMPARE(panel.ShowHoles(), false);
        QCOMPARE(panel.PaperColor(), QColor(255, 255, 255));
        QCOMPARE(panel.LineSpace(), 23);
        QCOMPARE(panel.LineColor(), QColor(165, 172, 246));
        QCOMPARE(panel.MarginPosition(), 80);
        QCOMPARE(panel.MarginColor(), QColor(255, 143, 143));
        QCOMPARE(panel.HolePosition(), 60);
        QCOMPARE(panel.BinderColor(), QColor(128, 0, 0));
        // Follows from the binder being shown by default; without it the offset is 0.
        QCOMPARE(panel.PaperOffset(), 28);
        // With this attribute Qt does not clear the background before a paint, so the panel has to
        // fill its whole area itself.
        QVERIFY(panel.testAttribute(Qt::WA_OpaquePaintEvent));
    }

    void ConvertsTColorValues_data() {
        QTest::addColumn<uint>("value");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("line colour") << 16166053u << QColor(165, 172, 246);
        QTest::newRow("margin colour") << 9408511u << QColor(255, 143, 143);
        QTest::newRow("maroon") << 0x000080u << QColor(128, 0, 0);
        // Pure blue sits in the highest byte; together with maroon it catches red and blue being
        // swapped.
        QTest::newRow("blue") << 0xFF0000u << QColor(0, 0, 255);
    }
    void ConvertsTColorValues() {
        QFETCH(uint, value);
        QFETCH(QColor, expected);
        QCOMPARE(TColorToQColor(value), expected);
    }

    // Every pixel of the main window's panel: nine lines at 23 ... 207, margin at 60.
    void DrawsMainWindowSheet() {
        TRingNotebook panel;
        ApplyMainWindowSettings(panel);
        QCOMPARE(panel.PaperOffset(), 0);
        const QImage image = Grab(panel);
        QCOMPARE(image.size(), QSize(345, 209));
        int lineRows = 0;
        for (int y = 0; y < 209; ++y) {
            // Column 100 is clear of the margin at 60, so a blue pixel there means a ruled row.
            if (image.pixel(100, y) == LineBlue)
                ++lineRows;
            for (int x = 0; x < 345; ++x) {
                // Fails by hand instead of through QCOMPARE so that the message names the first
                // wrong pixel.
                if (image.pixel(x, y) != PaperPixel(x, y, 0, 23, 60))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        }
        // 9 * 23 = 207 is the last multiple below the height of 209.
        QCOMPARE(lineRows, 9);
        // Fixed points that do not depend on PaperPixel, so an error in that helper cannot hide
        // one in the panel.
        QCOMPARE(image.pixel(0, 207), LineBlue);
        QCOMPARE(image.pixel(0, 0), White);
        QCOMPARE(image.pixel(60, 0), MarginRed);
        QCOMPARE(image.pixel(60, 208), MarginRed);
    }

    // With the binder: the strip shows through the white of the ring picture in columns 0..13,
    // the picture repeats every 38 rows and is cut at the bottom, the paper starts at 28.
    void DrawsRingBinder() {
        TRingNotebook panel;
        ApplyMainWindowSettings(panel);
        panel.SetShowRingBinder(true);
        QCOMPARE(panel.PaperOffset(), 28);
        const QImage ring =
            TRingNotebook::RingBinderPicture().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(ring.size(), QSize(52, 38));
        // The picture's background is plain white, which the loop below takes as see-through.
        QCOMPARE(ring.pixel(0, 0), White);

        const QImage image = Grab(panel);
        int stripPixels = 0;
        for (int y = 0; y < 209; ++y) {
            for (int x = 0; x < 345; ++x) {
                QRgb expected = PaperPixel(x, y, 28, 23, 60);
                // The picture is stacked from the top: 209 = 5 * 38 + 19, so the sixth copy shows
                // only its first 19 rows. Right of column 51 there is no picture.
                const QRgb ringPixel = x < 52 ? ring.pixel(x, y % 38) : White;
                // Ring colours win over both strip and paper. Where the picture is white, columns
                // 0 to 13 show the strip, and the columns from 28 on show the paper with its
                // lines.
                if (ringPixel != White)
                    expected = ringPixel;
                else if (x < 14) {
                    expected = Maroon;
                    ++stripPixels;
                }
                if (image.pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        }
        // Makes sure the strip was really seen and not covered by the picture throughout.
        QVERIFY(stripPixels > 0);
        // Margin 60 plus paper offset 28.
        QCOMPARE(image.pixel(88, 0), MarginRed);
        QCOMPARE(image.pixel(344, 23), LineBlue);
        // Row 23 is a ruled row, yet column 0 keeps the binder colour: lines start at the paper's
        // edge.
        QCOMPARE(image.pixel(0, 23), Maroon);
    }

    // Its own picture: the spine fills columns 14 to 27 over the full height, so stacked copies
    // form one spine; the ring stays within columns 1..51 and rows 10..29 outside the spine.
    void RingPictureHasContinuousSpine() {
        const QImage ring =
            TRingNotebook::RingBinderPicture().convertToFormat(QImage::Format_RGB32);
        // Starts empty and grows by one-pixel rectangles to the smallest box around the coloured
        // pixels outside the spine.
        QRect ringBox;
        for (int y = 0; y < ring.height(); ++y) {
            for (int x = 0; x < ring.width(); ++x) {
                const bool spine = x >= 14 && x <= 27;
                if (spine)
                    QVERIFY(ring.pixel(x, y) != White);
                else if (ring.pixel(x, y) != White)
                    ringBox |= QRect(x, y, 1, 1);
            }
        }
        // A QRect made from two points includes both corners, so this is columns 1 to 51 and rows
        // 10 to 29.
        QCOMPARE(ringBox, QRect(QPoint(1, 10), QPoint(51, 29)));
    }

    void PunchesHoles_data() {
        QTest::addColumn<bool>("binder");
        QTest::addColumn<int>("centreX");
        // The hole position counts from the paper's edge: 40 + 0 without the binder, 40 + 28 = 68
        // with it.
        QTest::newRow("without binder") << false << 40;
        QTest::newRow("with binder") << true << 68;
    }
    void PunchesHoles() {
        QFETCH(bool, binder);
        QFETCH(int, centreX);
        TRingNotebook panel;
        ApplyMainWindowSettings(panel);
        panel.SetShowRingBinder(binder);
        panel.SetShowHoles(true);
        const QImage image = Grab(panel);
        // The holes lie evenly: 52 rows below the top, and 209 - 157 = 52 above the bottom.
        for (int centreY : {52, 157}) {
            // Black across a diameter of 20 around the centre, paper right outside it.
            for (int d = -9; d <= 8; ++d) {
                // Stops one pixel short of the full diameter on either side; with the outer checks
                // at -12 and +11, the exact edge pixels are left open.
                QCOMPARE(image.pixel(centreX + d, centreY), Black);
                QCOMPARE(image.pixel(centreX, centreY + d), Black);
            }
            QVERIFY(image.pixel(centreX - 12, centreY) != Black);
            QVERIFY(image.pixel(centreX + 11, centreY) != Black);
            QVERIFY(image.pixel(centreX, centreY - 12) != Black);
            QVERIFY(image.pixel(centreX, centreY + 11) != Black);
        }
        // Halfway between the two centres, so a third hole would show here.
        QVERIFY(image.pixel(centreX, 104) != Black);
    }

    // No ruled lines: a step of 0 or less (which must not loop forever) or a panel lower than it.
    void DrawsNoLines_data() {
        QTest::addColumn<int>("lineSpace");
        QTest::addColumn<int>("height");
        QTest::newRow("zero") << 0 << 209;
        QTest::newRow("negative") << -23 << 209;
        QTest::newRow("panel lower than step") << 23 << 22;
        // The rows are 0 to 22, so the first line, due at row 23, already falls outside.
        QTest::newRow("panel as high as step") << 23 << 23;
    }
    void DrawsNoLines() {
        QFETCH(int, lineSpace);
        QFETCH(int, height);
        TRingNotebook panel;
        ApplyMainWindowSettings(panel);
        // Must follow ApplyMainWindowSettings, which sets its own size and line step.
        panel.resize(345, height);
        panel.SetLineSpace(lineSpace);
        const QImage image = Grab(panel);
        for (int y = 0; y < height; ++y) {
            // The margin is still expected over the full height: missing lines must not take it
            // away.
            for (int x = 0; x < 345; ++x)
                QCOMPARE(image.pixel(x, y), x == 60 ? MarginRed : White);
        }
    }

    void DrawsNoMargin_data() {
        QTest::addColumn<int>("margin");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
    }
    void DrawsNoMargin() {
        QFETCH(int, margin);
        TRingNotebook panel;
        ApplyMainWindowSettings(panel);
        panel.SetMarginPosition(margin);
        const QImage image = Grab(panel);
        for (int y = 0; y < 209; ++y) {
            for (int x = 0; x < 345; ++x)
                QVERIFY(image.pixel(x, y) != MarginRed);
        }
        // A margin of 0 must not turn into a red line at column 0.
        QCOMPARE(image.pixel(0, 0), White);
    }

    // A setter repaints only when the value changes.
    void RepaintsOnlyOnChange_data() {
        using TSetter = std::function<void(TRingNotebook&)>;
        // "same" sets the value a new panel already has, "different" another one; both run on a
        // panel with default settings, not the main window's.
        QTest::addColumn<TSetter>("same");
        QTest::addColumn<TSetter>("different");
        QTest::newRow("ShowRingBinder")
            << TSetter([](TRingNotebook& p) { p.SetShowRingBinder(true); })
            << TSetter([](TRingNotebook& p) { p.SetShowRingBinder(false); });
        QTest::newRow("ShowHoles") << TSetter([](TRingNotebook& p) { p.SetShowHoles(false); })
                                   << TSetter([](TRingNotebook& p) { p.SetShowHoles(true); });
        QTest::newRow("PaperColor")
            << TSetter([](TRingNotebook& p) { p.SetPaperColor(QColor(255, 255, 255)); })
            << TSetter([](TRingNotebook& p) { p.SetPaperColor(Qt::yellow); });
        QTest::newRow("LineSpace") << TSetter([](TRingNotebook& p) { p.SetLineSpace(23); })
                                   << TSetter([](TRingNotebook& p) { p.SetLineSpace(20); });
        QTest::newRow("LineColor")
            << TSetter([](TRingNotebook& p) { p.SetLineColor(TColorToQColor(16166053)); })
            << TSetter([](TRingNotebook& p) { p.SetLineColor(Qt::green); });
        QTest::newRow("MarginPosition")
            << TSetter([](TRingNotebook& p) { p.SetMarginPosition(80); })
            << TSetter([](TRingNotebook& p) { p.SetMarginPosition(81); });
        QTest::newRow("MarginColor")
            << TSetter([](TRingNotebook& p) { p.SetMarginColor(TColorToQColor(9408511)); })
            << TSetter([](TRingNotebook& p) { p.SetMarginColor(Qt::red); });
        // Holes are hidden by default, yet a new position still counts as a change and must draw
        // the sheet anew.
        QTest::newRow("HolePosition") << TSetter([](TRingNotebook& p) { p.SetHolePosition(60); })
                                      << TSetter([](TRingNotebook& p) { p.SetHolePosition(61); });
        QTest::newRow("BinderColor")
            << TSetter([](TRingNotebook& p) { p.SetBinderColor(QColor(128, 0, 0)); })
            << TSetter([](TRingNotebook& p) { p.SetBinderColor(Qt::blue); });
    }
    void RepaintsOnlyOnChange() {
        using TSetter = std::function<void(TRingNotebook&)>;
        QFETCH(TSetter, same);
        QFETCH(TSetter, different);
        TRingNotebook panel;
        panel.resize(200, 100);
        panel.show();
        // Before the window is exposed no paints can be relied on, and a count of 0 would prove
        // nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        TPaintCounter counter(&panel);
        // Lets late paints from showing the window arrive before the count is reset.
        QTest::qWait(50);
        counter.Count = 0;

        same(panel);
        // A repaint asked for with update() comes only through the event loop, so the loop has to
        // run before 0 means anything.
        QTest::qWait(50);
        QCOMPARE(counter.Count, 0);

        // Taken just before the change, so the first paint of the window is not counted in.
        const int renders = panel.SheetRenders();
        counter.Count = 0;
        different(panel);
        QTRY_VERIFY(counter.Count > 0);
        // The change drew the sheet anew, once, and the window shows the new sheet.
        QCOMPARE(panel.SheetRenders(), renders + 1);
        // Compares what is painted with a sheet drawn afresh, which would expose an outdated copy.
        QCOMPARE(Grab(panel), panel.RenderSheet());
    }

    // A paint copies the sheet drawn last; only a new size or a changed property draws it anew
    // (the binder picture and the ruling are not redone for every exposed rectangle).
    void DrawsTheSheetOnlyForANewSizeOrProperty() {
        TRingNotebook panel;
        panel.resize(200, 100);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The first drawing must be over before the number is taken as the base.
        QTRY_VERIFY(panel.SheetRenders() > 0);
        const int renders = panel.SheetRenders();

        // repaint() paints at once, while the update() below is delivered by the event loop and
        // covers only part of the panel.
        for (int i = 0; i < 5; ++i)
            panel.repaint();
        panel.update(QRect(10, 10, 20, 20));
        QTest::qWait(50);
        QCOMPARE(panel.SheetRenders(), renders);

        panel.resize(220, 120);
        // Waits for the resize to be painted; exactly one drawing more is allowed.
        QTRY_COMPARE(panel.SheetRenders(), renders + 1);
        QCOMPARE(Grab(panel).size(), QSize(220, 120));
        QCOMPARE(Grab(panel), panel.RenderSheet());
        // The grabs and the direct RenderSheet() call above must leave the number as it was.
        QCOMPARE(panel.SheetRenders(), renders + 1);
    }
};

// Supplies main() with the application object that widgets need, then runs the test class.
QTEST_MAIN(TRingNotebookTest)
#include "RingNotebook_qtest.moc"
