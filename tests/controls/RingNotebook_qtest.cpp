// The ring notebook panel, checked pixel by pixel on its grabbed image.
#include "controls/RingNotebook.h"

#include "PaintCounter.h"

#include <QEvent>
#include <QtTest>
#include <functional>

using norvanta::TColorToQColor;
using norvanta::TRingNotebook;

namespace {

const QRgb White = qRgb(255, 255, 255);
const QRgb LineBlue = qRgb(165, 172, 246);
const QRgb MarginRed = qRgb(255, 143, 143);
const QRgb Maroon = qRgb(128, 0, 0);
const QRgb Black = qRgb(0, 0, 0);

// The main window's panel: 345 x 209, no binder, no holes, lines every 23, margin at 60.
void ApplyMainWindowSettings(TRingNotebook& Panel) {
    Panel.resize(345, 209);
    Panel.SetShowRingBinder(false);
    Panel.SetShowHoles(false);
    Panel.SetPaperColor(Qt::white);
    Panel.SetLineSpace(23);
    Panel.SetLineColor(TColorToQColor(16166053));
    Panel.SetMarginPosition(60);
    Panel.SetMarginColor(TColorToQColor(9408511));
    Panel.SetHolePosition(40);
    Panel.SetBinderColor(TColorToQColor(0x000080));
}

QImage Grab(TRingNotebook& Panel) {
    return Panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the ruled paper alone shows at (X, Y): the margin lies over the lines.
QRgb PaperPixel(int X, int Y, int Offset, int LineSpace, int Margin) {
    if (Margin > 0 && X == Margin + Offset)
        return MarginRed;
    if (LineSpace > 0 && Y > 0 && Y % LineSpace == 0 && X >= Offset)
        return LineBlue;
    return White;
}

} // namespace

class TRingNotebookTest : public QObject {
    Q_OBJECT

private slots:
    void ConstructsWithNotebookDefaults() {
        TRingNotebook Panel;
        QCOMPARE(Panel.ShowRingBinder(), true);
        QCOMPARE(Panel.ShowHoles(), false);
        QCOMPARE(Panel.PaperColor(), QColor(255, 255, 255));
        QCOMPARE(Panel.LineSpace(), 23);
        QCOMPARE(Panel.LineColor(), QColor(165, 172, 246));
        QCOMPARE(Panel.MarginPosition(), 80);
        QCOMPARE(Panel.MarginColor(), QColor(255, 143, 143));
        QCOMPARE(Panel.HolePosition(), 60);
        QCOMPARE(Panel.BinderColor(), QColor(128, 0, 0));
        QCOMPARE(Panel.PaperOffset(), 28);
        QVERIFY(Panel.testAttribute(Qt::WA_OpaquePaintEvent));
    }

    void ConvertsTColorValues_data() {
        QTest::addColumn<uint>("Value");
        QTest::addColumn<QColor>("Expected");
        QTest::newRow("line colour") << 16166053u << QColor(165, 172, 246);
        QTest::newRow("margin colour") << 9408511u << QColor(255, 143, 143);
        QTest::newRow("maroon") << 0x000080u << QColor(128, 0, 0);
        QTest::newRow("blue") << 0xFF0000u << QColor(0, 0, 255);
    }
    void ConvertsTColorValues() {
        QFETCH(uint, Value);
        QFETCH(QColor, Expected);
        QCOMPARE(TColorToQColor(Value), Expected);
    }

    // Every pixel of the main window's panel: nine lines at 23 ... 207, margin at 60.
    void DrawsMainWindowSheet() {
        TRingNotebook Panel;
        ApplyMainWindowSettings(Panel);
        QCOMPARE(Panel.PaperOffset(), 0);
        const QImage Image = Grab(Panel);
        QCOMPARE(Image.size(), QSize(345, 209));
        int LineRows = 0;
        for (int Y = 0; Y < 209; ++Y) {
            if (Image.pixel(100, Y) == LineBlue)
                ++LineRows;
            for (int X = 0; X < 345; ++X) {
                if (Image.pixel(X, Y) != PaperPixel(X, Y, 0, 23, 60))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(X).arg(Y)));
            }
        }
        QCOMPARE(LineRows, 9);
        QCOMPARE(Image.pixel(0, 207), LineBlue);
        QCOMPARE(Image.pixel(0, 0), White);
        QCOMPARE(Image.pixel(60, 0), MarginRed);
        QCOMPARE(Image.pixel(60, 208), MarginRed);
    }

    // With the binder: the strip shows through the white of the ring picture in columns 0..13,
    // the picture repeats every 38 rows and is cut at the bottom, the paper starts at 28.
    void DrawsRingBinder() {
        TRingNotebook Panel;
        ApplyMainWindowSettings(Panel);
        Panel.SetShowRingBinder(true);
        QCOMPARE(Panel.PaperOffset(), 28);
        const QImage Ring =
            TRingNotebook::RingBinderPicture().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(Ring.size(), QSize(52, 38));
        QCOMPARE(Ring.pixel(0, 0), White);

        const QImage Image = Grab(Panel);
        int StripPixels = 0;
        for (int Y = 0; Y < 209; ++Y) {
            for (int X = 0; X < 345; ++X) {
                QRgb Expected = PaperPixel(X, Y, 28, 23, 60);
                const QRgb RingPixel = X < 52 ? Ring.pixel(X, Y % 38) : White;
                if (RingPixel != White)
                    Expected = RingPixel;
                else if (X < 14) {
                    Expected = Maroon;
                    ++StripPixels;
                }
                if (Image.pixel(X, Y) != Expected)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(X).arg(Y)));
            }
        }
        QVERIFY(StripPixels > 0);
        QCOMPARE(Image.pixel(88, 0), MarginRed);
        QCOMPARE(Image.pixel(344, 23), LineBlue);
        QCOMPARE(Image.pixel(0, 23), Maroon);
    }

    // Its own picture: the spine fills columns 14 to 27 over the full height, so stacked copies
    // form one spine; the ring stays within columns 1..51 and rows 10..29 outside the spine.
    void RingPictureHasContinuousSpine() {
        const QImage Ring =
            TRingNotebook::RingBinderPicture().convertToFormat(QImage::Format_RGB32);
        QRect RingBox;
        for (int Y = 0; Y < Ring.height(); ++Y) {
            for (int X = 0; X < Ring.width(); ++X) {
                const bool Spine = X >= 14 && X <= 27;
                if (Spine)
                    QVERIFY(Ring.pixel(X, Y) != White);
                else if (Ring.pixel(X, Y) != White)
                    RingBox |= QRect(X, Y, 1, 1);
            }
        }
        QCOMPARE(RingBox, QRect(QPoint(1, 10), QPoint(51, 29)));
    }

    void PunchesHoles_data() {
        QTest::addColumn<bool>("Binder");
        QTest::addColumn<int>("CentreX");
        QTest::newRow("without binder") << false << 40;
        QTest::newRow("with binder") << true << 68;
    }
    void PunchesHoles() {
        QFETCH(bool, Binder);
        QFETCH(int, CentreX);
        TRingNotebook Panel;
        ApplyMainWindowSettings(Panel);
        Panel.SetShowRingBinder(Binder);
        Panel.SetShowHoles(true);
        const QImage Image = Grab(Panel);
        for (int CentreY : {52, 157}) {
            // Black across a diameter of 20 around the centre, paper right outside it.
            for (int D = -9; D <= 8; ++D) {
                QCOMPARE(Image.pixel(CentreX + D, CentreY), Black);
                QCOMPARE(Image.pixel(CentreX, CentreY + D), Black);
            }
            QVERIFY(Image.pixel(CentreX - 12, CentreY) != Black);
            QVERIFY(Image.pixel(CentreX + 11, CentreY) != Black);
            QVERIFY(Image.pixel(CentreX, CentreY - 12) != Black);
            QVERIFY(Image.pixel(CentreX, CentreY + 11) != Black);
        }
        QVERIFY(Image.pixel(CentreX, 104) != Black);
    }

    // No ruled lines: a step of 0 or less (which must not loop forever) or a panel lower than it.
    void DrawsNoLines_data() {
        QTest::addColumn<int>("LineSpace");
        QTest::addColumn<int>("Height");
        QTest::newRow("zero") << 0 << 209;
        QTest::newRow("negative") << -23 << 209;
        QTest::newRow("panel lower than step") << 23 << 22;
        QTest::newRow("panel as high as step") << 23 << 23;
    }
    void DrawsNoLines() {
        QFETCH(int, LineSpace);
        QFETCH(int, Height);
        TRingNotebook Panel;
        ApplyMainWindowSettings(Panel);
        Panel.resize(345, Height);
        Panel.SetLineSpace(LineSpace);
        const QImage Image = Grab(Panel);
        for (int Y = 0; Y < Height; ++Y) {
            for (int X = 0; X < 345; ++X)
                QCOMPARE(Image.pixel(X, Y), X == 60 ? MarginRed : White);
        }
    }

    void DrawsNoMargin_data() {
        QTest::addColumn<int>("Margin");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
    }
    void DrawsNoMargin() {
        QFETCH(int, Margin);
        TRingNotebook Panel;
        ApplyMainWindowSettings(Panel);
        Panel.SetMarginPosition(Margin);
        const QImage Image = Grab(Panel);
        for (int Y = 0; Y < 209; ++Y) {
            for (int X = 0; X < 345; ++X)
                QVERIFY(Image.pixel(X, Y) != MarginRed);
        }
        QCOMPARE(Image.pixel(0, 0), White);
    }

    // A setter repaints only when the value changes.
    void RepaintsOnlyOnChange_data() {
        using TSetter = std::function<void(TRingNotebook&)>;
        QTest::addColumn<TSetter>("Same");
        QTest::addColumn<TSetter>("Different");
        QTest::newRow("ShowRingBinder")
            << TSetter([](TRingNotebook& P) { P.SetShowRingBinder(true); })
            << TSetter([](TRingNotebook& P) { P.SetShowRingBinder(false); });
        QTest::newRow("ShowHoles") << TSetter([](TRingNotebook& P) { P.SetShowHoles(false); })
                                   << TSetter([](TRingNotebook& P) { P.SetShowHoles(true); });
        QTest::newRow("PaperColor")
            << TSetter([](TRingNotebook& P) { P.SetPaperColor(QColor(255, 255, 255)); })
            << TSetter([](TRingNotebook& P) { P.SetPaperColor(Qt::yellow); });
        QTest::newRow("LineSpace") << TSetter([](TRingNotebook& P) { P.SetLineSpace(23); })
                                   << TSetter([](TRingNotebook& P) { P.SetLineSpace(20); });
        QTest::newRow("LineColor")
            << TSetter([](TRingNotebook& P) { P.SetLineColor(TColorToQColor(16166053)); })
            << TSetter([](TRingNotebook& P) { P.SetLineColor(Qt::green); });
        QTest::newRow("MarginPosition")
            << TSetter([](TRingNotebook& P) { P.SetMarginPosition(80); })
            << TSetter([](TRingNotebook& P) { P.SetMarginPosition(81); });
        QTest::newRow("MarginColor")
            << TSetter([](TRingNotebook& P) { P.SetMarginColor(TColorToQColor(9408511)); })
            << TSetter([](TRingNotebook& P) { P.SetMarginColor(Qt::red); });
        QTest::newRow("HolePosition") << TSetter([](TRingNotebook& P) { P.SetHolePosition(60); })
                                      << TSetter([](TRingNotebook& P) { P.SetHolePosition(61); });
        QTest::newRow("BinderColor")
            << TSetter([](TRingNotebook& P) { P.SetBinderColor(QColor(128, 0, 0)); })
            << TSetter([](TRingNotebook& P) { P.SetBinderColor(Qt::blue); });
    }
    void RepaintsOnlyOnChange() {
        using TSetter = std::function<void(TRingNotebook&)>;
        QFETCH(TSetter, Same);
        QFETCH(TSetter, Different);
        TRingNotebook Panel;
        Panel.resize(200, 100);
        Panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Panel));
        TPaintCounter Counter(&Panel);
        QTest::qWait(50);
        Counter.Count = 0;

        Same(Panel);
        QTest::qWait(50);
        QCOMPARE(Counter.Count, 0);

        Counter.Count = 0;
        Different(Panel);
        QTRY_VERIFY(Counter.Count > 0);
    }
};

QTEST_MAIN(TRingNotebookTest)
#include "RingNotebook_qtest.moc"
