// The rollover image: which picture it shows after each pointer and button event, and when its
// signals come.
#include "controls/RolloverImage.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

using norvanta::TRolloverImage;

namespace {

QPixmap Plain(const QColor& colour) {
    QPixmap pixmap(76, 28);
    pixmap.fill(colour);
    return pixmap;
}

const QColor NormalColour(200, 0, 0);
const QColor HoverColour(0, 200, 0);
const QColor PressedColour(0, 0, 200);
const QColor OtherColour(90, 90, 90);

// Names the picture shown: "N", "H", "P", "X" for the other colour, "-" for an empty picture.
QString Shown(const TRolloverImage& image) {
    const QPixmap picture = image.Picture();
    if (picture.isNull())
        return QStringLiteral("-");
    const QColor colour = picture.toImage().pixelColor(0, 0);
    if (colour == NormalColour)
        return QStringLiteral("N");
    if (colour == HoverColour)
        return QStringLiteral("H");
    if (colour == PressedColour)
        return QStringLiteral("P");
    if (colour == OtherColour)
        return QStringLiteral("X");
    return QStringLiteral("?");
}

// The events go straight to the control, so that no pointer entry is made up on the way.
void Enter(TRolloverImage& image) {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&image, &event);
}

void Leave(TRolloverImage& image) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&image, &event);
}

void Press(TRolloverImage& image, Qt::MouseButton button, QPointF pos = QPointF(5, 5)) {
    QMouseEvent event(QEvent::MouseButtonPress, pos, pos, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&image, &event);
}

void Release(TRolloverImage& image, Qt::MouseButton button, QPointF pos = QPointF(5, 5)) {
    QMouseEvent event(QEvent::MouseButtonRelease, pos, pos, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&image, &event);
}

void Prepare(TRolloverImage& image, bool withPressedPicture = true) {
    image.resize(76, 28);
    image.SetPicture(Plain(NormalColour));
    image.SetPicture2(Plain(HoverColour));
    if (withPressedPicture)
        image.SetPicture3(Plain(PressedColour));
}

} // namespace

class TRolloverImageTest : public QObject {
    Q_OBJECT

private slots:
    // A script of events: e enter, l leave, d press, u release, s set Picture to the other
    // picture; after each event the control shows the letter below it.
    void FollowsStateTable_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("shown");
        const QList<QPair<const char*, Qt::MouseButton>> buttons = {
            {"left", Qt::LeftButton}, {"right", Qt::RightButton}, {"middle", Qt::MiddleButton}};
        for (const auto& entry : buttons) {
            const char* name = entry.first;
            const Qt::MouseButton button = entry.second;
            auto row = [&](const char* caseName, const char* events, const char* shown) {
                QTest::addRow("%s: %s", name, caseName)
                    << int(button) << QString::fromLatin1(events) << QString::fromLatin1(shown);
            };
            row("enter, press, release, leave", "edul", "HPHN");
            row("leave while pressed", "edl", "HPN");
            row("press without entry", "dul", "PHN");
            row("repeated use keeps the first saved picture", "eduduledul", "HPHPHNHPHN");
            row("picture changed after first entry is undone", "esl", "HXN");
            row("picture changed before first entry is saved", "sel", "XHX");
            row("picture changed after press without entry", "dusl", "PHXN");
        }
    }
    void FollowsStateTable() {
        QFETCH(int, button);
        QFETCH(QString, events);
        QFETCH(QString, shown);
        TRolloverImage image;
        Prepare(image);
        QString seen;
        for (QChar event : events) {
            switch (event.toLatin1()) {
            case 'e':
                Enter(image);
                break;
            case 'l':
                Leave(image);
                break;
            case 'd':
                Press(image, Qt::MouseButton(button));
                break;
            case 'u':
                Release(image, Qt::MouseButton(button));
                break;
            case 's':
                image.SetPicture(Plain(OtherColour));
                break;
            default:
                QFAIL("bad script");
            }
            seen += ::Shown(image);
        }
        QCOMPARE(seen, shown);
    }

    // The main window's buttons have no pressed picture: a press blanks the button.
    void EmptyPressedPictureBlanks() {
        TRolloverImage image;
        Prepare(image, false);
        Enter(image);
        Press(image, Qt::LeftButton);
        QCOMPARE(Shown(image), QStringLiteral("-"));
        Release(image, Qt::LeftButton);
        QCOMPARE(Shown(image), QStringLiteral("H"));
        Leave(image);
        QCOMPARE(Shown(image), QStringLiteral("N"));
    }

    void NewHoverPictureShowsAtNextSwap() {
        TRolloverImage image;
        Prepare(image);
        Enter(image);
        image.SetPicture2(Plain(OtherColour));
        QCOMPARE(Shown(image), QStringLiteral("H"));
        Press(image, Qt::LeftButton);
        Release(image, Qt::LeftButton);
        QCOMPARE(Shown(image), QStringLiteral("X"));
    }

    // Entry and leave signals come after the swap, press and release signals before it.
    void RaisesSignalsAroundSwaps() {
        TRolloverImage image;
        Prepare(image);
        QStringList log;
        connect(&image, &TRolloverImage::OnMouseEnter, this, [&](QObject* sender) {
            QCOMPARE(sender, &image);
            log << "enter " + Shown(image);
        });
        connect(&image, &TRolloverImage::OnMouseLeave, this, [&](QObject* sender) {
            QCOMPARE(sender, &image);
            log << "leave " + Shown(image);
        });
        connect(&image, &TRolloverImage::OnMouseDown, this,
                [&](QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
                    QCOMPARE(sender, &image);
                    QCOMPARE(button, Qt::RightButton);
                    QCOMPARE(pos, QPoint(5, 5));
                    log << "down " + Shown(image);
                });
        connect(&image, &TRolloverImage::OnMouseUp, this,
                [&](QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers, QPoint) {
                    QCOMPARE(sender, &image);
                    QCOMPARE(button, Qt::RightButton);
                    log << "up " + Shown(image);
                });
        Enter(image);
        Press(image, Qt::RightButton);
        Release(image, Qt::RightButton);
        Leave(image);
        QCOMPARE(log, QStringList({"enter H", "down H", "up P", "leave N"}));
    }

    // A click is a left button pressed on the control and released over it.
    void Clicks_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPointF>("releaseAt");
        QTest::addColumn<int>("clicks");
        QTest::newRow("left inside") << int(Qt::LeftButton) << QPointF(70, 20) << 1;
        QTest::newRow("left released outside") << int(Qt::LeftButton) << QPointF(90, 5) << 0;
        QTest::newRow("right") << int(Qt::RightButton) << QPointF(5, 5) << 0;
        QTest::newRow("middle") << int(Qt::MiddleButton) << QPointF(5, 5) << 0;
    }
    void Clicks() {
        QFETCH(int, button);
        QFETCH(QPointF, releaseAt);
        QFETCH(int, clicks);
        TRolloverImage image;
        Prepare(image);
        QStringList shownAtClick;
        connect(&image, &TRolloverImage::OnClick, this, [&](QObject* sender) {
            QCOMPARE(sender, &image);
            shownAtClick << Shown(image);
        });
        Enter(image);
        Press(image, Qt::MouseButton(button));
        Release(image, Qt::MouseButton(button), releaseAt);
        QCOMPARE(shownAtClick.size(), clicks);
        if (clicks > 0)
            QCOMPARE(shownAtClick.first(), QStringLiteral("H"));
    }

    void ReleaseWithoutPressIsNoClick() {
        TRolloverImage image;
        Prepare(image);
        QSignalSpy spy(&image, &TRolloverImage::OnClick);
        Release(image, Qt::LeftButton);
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_MAIN(TRolloverImageTest)
#include "RolloverImage_qtest.moc"
