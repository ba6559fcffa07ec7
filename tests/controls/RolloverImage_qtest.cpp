// The rollover image: which picture it shows after each pointer and button event, and when its
// signals come.
#include "controls/RolloverImage.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

using norvanta::TRolloverImage;

namespace {

QPixmap Plain(const QColor& Colour) {
    QPixmap Pixmap(76, 28);
    Pixmap.fill(Colour);
    return Pixmap;
}

const QColor NormalColour(200, 0, 0);
const QColor HoverColour(0, 200, 0);
const QColor PressedColour(0, 0, 200);
const QColor OtherColour(90, 90, 90);

// Names the picture shown: "N", "H", "P", "X" for the other colour, "-" for an empty picture.
QString Shown(const TRolloverImage& Image) {
    const QPixmap Picture = Image.Picture();
    if (Picture.isNull())
        return QStringLiteral("-");
    const QColor Colour = Picture.toImage().pixelColor(0, 0);
    if (Colour == NormalColour)
        return QStringLiteral("N");
    if (Colour == HoverColour)
        return QStringLiteral("H");
    if (Colour == PressedColour)
        return QStringLiteral("P");
    if (Colour == OtherColour)
        return QStringLiteral("X");
    return QStringLiteral("?");
}

// The events go straight to the control, so that no pointer entry is made up on the way.
void Enter(TRolloverImage& Image) {
    QEnterEvent Event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&Image, &Event);
}

void Leave(TRolloverImage& Image) {
    QEvent Event(QEvent::Leave);
    QCoreApplication::sendEvent(&Image, &Event);
}

void Press(TRolloverImage& Image, Qt::MouseButton Button, QPointF Pos = QPointF(5, 5)) {
    QMouseEvent Event(QEvent::MouseButtonPress, Pos, Pos, Button, Button, Qt::NoModifier);
    QCoreApplication::sendEvent(&Image, &Event);
}

void Release(TRolloverImage& Image, Qt::MouseButton Button, QPointF Pos = QPointF(5, 5)) {
    QMouseEvent Event(QEvent::MouseButtonRelease, Pos, Pos, Button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Image, &Event);
}

void Prepare(TRolloverImage& Image, bool WithPressedPicture = true) {
    Image.resize(76, 28);
    Image.SetPicture(Plain(NormalColour));
    Image.SetPicture2(Plain(HoverColour));
    if (WithPressedPicture)
        Image.SetPicture3(Plain(PressedColour));
}

} // namespace

class TRolloverImageTest : public QObject {
    Q_OBJECT

private slots:
    // A script of events: e enter, l leave, d press, u release, s set Picture to the other
    // picture; after each event the control shows the letter below it.
    void FollowsStateTable_data() {
        QTest::addColumn<int>("Button");
        QTest::addColumn<QString>("Events");
        QTest::addColumn<QString>("Shown");
        const QList<QPair<const char*, Qt::MouseButton>> Buttons = {
            {"left", Qt::LeftButton}, {"right", Qt::RightButton}, {"middle", Qt::MiddleButton}};
        for (const auto& [Name, Button] : Buttons) {
            auto Row = [&](const char* Case, const char* Events, const char* Shown) {
                QTest::addRow("%s: %s", Name, Case)
                    << int(Button) << QString::fromLatin1(Events) << QString::fromLatin1(Shown);
            };
            Row("enter, press, release, leave", "edul", "HPHN");
            Row("leave while pressed", "edl", "HPN");
            Row("press without entry", "dul", "PHN");
            Row("repeated use keeps the first saved picture", "eduduledul", "HPHPHNHPHN");
            Row("picture changed after first entry is undone", "esl", "HXN");
            Row("picture changed before first entry is saved", "sel", "XHX");
            Row("picture changed after press without entry", "dusl", "PHXN");
        }
    }
    void FollowsStateTable() {
        QFETCH(int, Button);
        QFETCH(QString, Events);
        QFETCH(QString, Shown);
        TRolloverImage Image;
        Prepare(Image);
        QString Seen;
        for (QChar Event : Events) {
            switch (Event.toLatin1()) {
            case 'e':
                Enter(Image);
                break;
            case 'l':
                Leave(Image);
                break;
            case 'd':
                Press(Image, Qt::MouseButton(Button));
                break;
            case 'u':
                Release(Image, Qt::MouseButton(Button));
                break;
            case 's':
                Image.SetPicture(Plain(OtherColour));
                break;
            default:
                QFAIL("bad script");
            }
            Seen += ::Shown(Image);
        }
        QCOMPARE(Seen, Shown);
    }

    // The main window's buttons have no pressed picture: a press blanks the button.
    void EmptyPressedPictureBlanks() {
        TRolloverImage Image;
        Prepare(Image, false);
        Enter(Image);
        Press(Image, Qt::LeftButton);
        QCOMPARE(Shown(Image), QStringLiteral("-"));
        Release(Image, Qt::LeftButton);
        QCOMPARE(Shown(Image), QStringLiteral("H"));
        Leave(Image);
        QCOMPARE(Shown(Image), QStringLiteral("N"));
    }

    void NewHoverPictureShowsAtNextSwap() {
        TRolloverImage Image;
        Prepare(Image);
        Enter(Image);
        Image.SetPicture2(Plain(OtherColour));
        QCOMPARE(Shown(Image), QStringLiteral("H"));
        Press(Image, Qt::LeftButton);
        Release(Image, Qt::LeftButton);
        QCOMPARE(Shown(Image), QStringLiteral("X"));
    }

    // Entry and leave signals come after the swap, press and release signals before it.
    void RaisesSignalsAroundSwaps() {
        TRolloverImage Image;
        Prepare(Image);
        QStringList Log;
        connect(&Image, &TRolloverImage::OnMouseEnter, this, [&](QObject* Sender) {
            QCOMPARE(Sender, &Image);
            Log << "enter " + Shown(Image);
        });
        connect(&Image, &TRolloverImage::OnMouseLeave, this, [&](QObject* Sender) {
            QCOMPARE(Sender, &Image);
            Log << "leave " + Shown(Image);
        });
        connect(&Image, &TRolloverImage::OnMouseDown, this,
                [&](QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers, QPoint Pos) {
                    QCOMPARE(Sender, &Image);
                    QCOMPARE(Button, Qt::RightButton);
                    QCOMPARE(Pos, QPoint(5, 5));
                    Log << "down " + Shown(Image);
                });
        connect(&Image, &TRolloverImage::OnMouseUp, this,
                [&](QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers, QPoint) {
                    QCOMPARE(Sender, &Image);
                    QCOMPARE(Button, Qt::RightButton);
                    Log << "up " + Shown(Image);
                });
        Enter(Image);
        Press(Image, Qt::RightButton);
        Release(Image, Qt::RightButton);
        Leave(Image);
        QCOMPARE(Log, QStringList({"enter H", "down H", "up P", "leave N"}));
    }

    // A click is a left button pressed on the control and released over it.
    void Clicks_data() {
        QTest::addColumn<int>("Button");
        QTest::addColumn<QPointF>("ReleaseAt");
        QTest::addColumn<int>("Clicks");
        QTest::newRow("left inside") << int(Qt::LeftButton) << QPointF(70, 20) << 1;
        QTest::newRow("left released outside") << int(Qt::LeftButton) << QPointF(90, 5) << 0;
        QTest::newRow("right") << int(Qt::RightButton) << QPointF(5, 5) << 0;
        QTest::newRow("middle") << int(Qt::MiddleButton) << QPointF(5, 5) << 0;
    }
    void Clicks() {
        QFETCH(int, Button);
        QFETCH(QPointF, ReleaseAt);
        QFETCH(int, Clicks);
        TRolloverImage Image;
        Prepare(Image);
        QStringList ShownAtClick;
        connect(&Image, &TRolloverImage::OnClick, this, [&](QObject* Sender) {
            QCOMPARE(Sender, &Image);
            ShownAtClick << Shown(Image);
        });
        Enter(Image);
        Press(Image, Qt::MouseButton(Button));
        Release(Image, Qt::MouseButton(Button), ReleaseAt);
        QCOMPARE(ShownAtClick.size(), Clicks);
        if (Clicks > 0)
            QCOMPARE(ShownAtClick.first(), QStringLiteral("H"));
    }

    void ReleaseWithoutPressIsNoClick() {
        TRolloverImage Image;
        Prepare(Image);
        QSignalSpy Spy(&Image, &TRolloverImage::OnClick);
        Release(Image, Qt::LeftButton);
        QCOMPARE(Spy.count(), 0);
    }
};

QTEST_MAIN(TRolloverImageTest)
#include "RolloverImage_qtest.moc"
