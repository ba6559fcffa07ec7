// Keeping windows on the screen, message boxes wide enough for their caption, and window titles
// on one line.
#include "widgets/QtMessageBox.h"
#include "widgets/QtText.h"
#include "widgets/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtTest>

using namespace norvanta;

// The _data slots supply the rows for FitOnScreen and SingleLineText; the other two slots work on
// real widgets and need a primary screen.
class ScreenFitTest : public QObject {
    Q_OBJECT

private slots:
    void FitOnScreen_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("corner");
        const QRect screen(0, 0, 683, 512); // 1024 x 768 at a scale of 1.5
        QTest::newRow("fits") << QRect(200, 100, 457, 384) << screen << QPoint(200, 100);
        // Each axis is pulled back by itself: 683 - 457 = 226 across and 512 - 384 = 128 down.
        QTest::newRow("runs off right and bottom")
            << QRect(310, 211, 457, 384) << screen << QPoint(226, 128);
        QTest::newRow("left of and above the area")
            << QRect(-40, -10, 200, 100) << screen << QPoint(0, 0);
        // Aligning the right edge would give 683 - 900 = -217, so the left and top limits must win
        // over the right and bottom ones.
        QTest::newRow("larger than the area keeps its title bar on it")
            << QRect(100, 100, 900, 700) << screen << QPoint(0, 0);
        // Across, 1900 + 400 = 2300 is within 1024 + 1280 = 2304 and x stays. Down, 0 lies above
        // the area's top and becomes 32.
        QTest::newRow("a panel at the top and a second screen's offset")
            << QRect(1900, 0, 400, 300) << QRect(1024, 32, 1280, 992) << QPoint(1900, 32);
        QTest::newRow("exactly fitting") << QRect(0, 0, 683, 512) << screen << QPoint(0, 0);
    }
    void FitOnScreen() {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QPoint, corner);
        // The namespace is spelled out because the slot of the same name hides the function here.
        QCOMPARE(norvanta::FitOnScreen(frame, available), corner);
    }

    // A window not shown yet is taken with an estimated frame; one that fits stays put.
    void KeepOnScreenMovesOnlyWhatRunsOff() {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget fits;
        fits.resize(200, 100);
        fits.move(available.topLeft() + QPoint(10, 10));
        KeepOnScreen(fits);
        QCOMPARE(fits.pos(), available.topLeft() + QPoint(10, 10));

        QWidget runsOff;
        runsOff.resize(300, 200);
        runsOff.move(available.right() - 100, available.bottom() - 50);
        KeepOnScreen(runsOff);
        const QMargins m = EstimatedFrame;
        // The estimated margins count towards the window's size. The far edges are written as x +
        // width and y + height because QRect::right() and bottom() lie one pixel less.
        QCOMPARE(runsOff.pos(),
                 QPoint(available.x() + available.width() - 300 - m.left() - m.right(),
                        available.y() + available.height() - 200 - m.top() - m.bottom()));
    }

    // A short text must not squeeze the caption out of the title bar.
    void MessageBoxIsWideEnoughForItsCaption() {
        int width = 0;
        // Set before ShowMessageBox, which blocks until the box is closed. The box is reached as
        // the active modal widget, as the call hands out no pointer beforehand.
        QTimer::singleShot(0, [&width] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            width = box->width();
            box->accept();
        });
        ShowMessageBox(nullptr, QMessageBox::Critical, QStringLiteral("Norvanta"),
                       QStringLiteral("File not found."));
        QVERIFY(width >= MessageBoxMinimumWidth(QStringLiteral("Norvanta")));
        QVERIFY(MessageBoxMinimumWidth(QStringLiteral("Norvanta")) >= 240);
        // A long caption asks for more.
        QVERIFY(MessageBoxMinimumWidth(QString(80, QLatin1Char('W'))) >
                MessageBoxMinimumWidth(QStringLiteral("Norvanta")));
    }

    void SingleLineText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        // A run of line ends becomes one space, in either order of the two characters.
        QTest::newRow("line feed and carriage return")
            << QStringLiteral("/usr/bin/gedit was not found on your system\n\rYou must specify")
            << QStringLiteral("/usr/bin/gedit was not found on your system You must specify");
        QTest::newRow("plain") << QStringLiteral("Select") << QStringLiteral("Select");
        // The closing line feed also turns into a space: the text is not trimmed.
        QTest::newRow("tab and line ends apart")
            << QStringLiteral("a\tb\r\nc\n") << QStringLiteral("a b c ");
        // The control character 01 counts as a break too, while the Cyrillic letters stay.
        QTest::newRow("non-ASCII kept")
            << QString::fromUtf8("~/Документы/ed\x01x") << QString::fromUtf8("~/Документы/ed x");
    }
    void SingleLineText() {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(norvanta::SingleLineText(text), line);
    }
};

QTEST_MAIN(ScreenFitTest)
#include "ScreenFit_qtest.moc"
