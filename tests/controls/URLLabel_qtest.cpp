// The hyperlink label: caption and URL coupling, its look, and the click that opens the URL.
#include "controls/URLLabel.h"

#include "PaintCounter.h"

#include <QMouseEvent>
#include <QtTest>

using norvanta::TURLLabel;

namespace {

void Send(TURLLabel& Label, QEvent::Type Type, Qt::MouseButton Button, QPointF Pos) {
    const Qt::MouseButtons Held = Type == QEvent::MouseButtonPress ? Button : Qt::NoButton;
    QMouseEvent Event(Type, Pos, Pos, Button, Held, Qt::NoModifier);
    QCoreApplication::sendEvent(&Label, &Event);
}

} // namespace

class TURLLabelTest : public QObject {
    Q_OBJECT

private slots:
    // A script of steps: "u:text" sets URL, "c:text" sets the caption, "t:text" sets it through
    // QLabel's setText name; then the caption and URL that result.
    void CouplesCaptionAndURL_data() {
        QTest::addColumn<QStringList>("Steps");
        QTest::addColumn<QString>("Caption");
        QTest::addColumn<QString>("URL");
        QTest::newRow("first URL fills an empty caption")
            << QStringList{"u:www.quorvane.example"} << "www.quorvane.example"
            << "www.quorvane.example";
        QTest::newRow("caption showing the old URL follows the new one")
            << QStringList{"u:a.example", "u:b.example"} << "b.example"
            << "b.example";
        QTest::newRow("own caption is kept")
            << QStringList{"u:a.example", "c:Our site", "u:b.example"} << "Our site"
            << "b.example";
        QTest::newRow("own caption set first is kept")
            << QStringList{"c:Our site", "u:a.example"} << "Our site"
            << "a.example";
        QTest::newRow("emptied caption falls back to URL")
            << QStringList{"u:a.example", "c:Our site", "c:"} << "a.example"
            << "a.example";
        QTest::newRow("emptied caption through setText falls back")
            << QStringList{"u:a.example", "t:Our site", "t:"} << "a.example"
            << "a.example";
        QTest::newRow("emptied caption without URL stays empty")
            << QStringList{"c:Our site", "c:"} << ""
            << "";
        // The caption is emptied while the old URL is still current, so it falls back to it.
        QTest::newRow("empty URL leaves the old address shown")
            << QStringList{"u:a.example", "u:"} << "a.example"
            << "";
        QTest::newRow("caption set after an empty URL")
            << QStringList{"u:a.example", "u:", "c:Link"} << "Link"
            << "";
    }
    void CouplesCaptionAndURL() {
        QFETCH(QStringList, Steps);
        QFETCH(QString, Caption);
        QFETCH(QString, URL);
        TURLLabel Label;
        for (const QString& Step : Steps) {
            const QString Value = Step.mid(2);
            if (Step.startsWith(QLatin1String("u:")))
                Label.SetURL(Value);
            else if (Step.startsWith(QLatin1String("c:")))
                Label.SetCaption(Value);
            else
                Label.setText(Value);
        }
        QCOMPARE(Label.Caption(), Caption);
        QCOMPARE(Label.text(), Caption);
        QCOMPARE(Label.URL(), URL);
    }

    void LooksLikeALink() {
        TURLLabel Label;
        QCOMPARE(Label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(Label.font().underline());
        QCOMPARE(Label.cursor().shape(), Qt::PointingHandCursor);
    }

    void SameURLCausesNoRepaint() {
        TURLLabel Label;
        Label.SetURL(QStringLiteral("www.quorvane.example"));
        Label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Label));
        TPaintCounter Counter(&Label);
        QTest::qWait(50);
        Counter.Count = 0;
        Label.SetURL(QStringLiteral("www.quorvane.example"));
        QTest::qWait(50);
        QCOMPARE(Counter.Count, 0);
        Label.SetURL(QStringLiteral("www.example.org"));
        QTRY_VERIFY(Counter.Count > 0);
    }

    // A left click inside opens the URL as it stands; nothing else opens it.
    void ClickOpensURL_data() {
        QTest::addColumn<int>("Button");
        QTest::addColumn<QPointF>("ReleaseAt");
        QTest::addColumn<QStringList>("Opened");
        QTest::newRow("left inside")
            << int(Qt::LeftButton) << QPointF(3, 3) << QStringList{"www.quorvane.example"};
        QTest::newRow("left released outside")
            << int(Qt::LeftButton) << QPointF(-5, 3) << QStringList{};
        QTest::newRow("right") << int(Qt::RightButton) << QPointF(3, 3) << QStringList{};
        QTest::newRow("middle") << int(Qt::MiddleButton) << QPointF(3, 3) << QStringList{};
    }
    void ClickOpensURL() {
        QFETCH(int, Button);
        QFETCH(QPointF, ReleaseAt);
        QFETCH(QStringList, Opened);
        TURLLabel Label;
        Label.resize(81, 13);
        Label.SetURL(QStringLiteral("www.quorvane.example"));
        Label.SetCaption(QStringLiteral("Quorvane"));
        QStringList Calls;
        Label.SetOpener([&](const QString& Address) { Calls << Address; });
        Send(Label, QEvent::MouseButtonPress, Qt::MouseButton(Button), QPointF(3, 3));
        Send(Label, QEvent::MouseButtonRelease, Qt::MouseButton(Button), ReleaseAt);
        QCOMPARE(Calls, Opened);
    }

    void ClickWithEmptyURLHandsOnEmptyText() {
        TURLLabel Label;
        Label.resize(81, 13);
        QStringList Calls;
        Label.SetOpener([&](const QString& Address) { Calls << Address; });
        Send(Label, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(3, 3));
        Send(Label, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(3, 3));
        QCOMPARE(Calls, QStringList{QString()});
    }
};

QTEST_MAIN(TURLLabelTest)
#include "URLLabel_qtest.moc"
