// The hyperlink label: caption and URL coupling, its look, and the click that opens the URL.
#include "controls/URLLabel.h"

#include "PaintCounter.h"

#include <QMouseEvent>
#include <QtTest>

using norvanta::TURLLabel;

namespace {

void Send(TURLLabel& label, QEvent::Type type, Qt::MouseButton button, QPointF pos) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
    QMouseEvent event(type, pos, pos, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&label, &event);
}

} // namespace

class TURLLabelTest : public QObject {
    Q_OBJECT

private slots:
    // A script of steps: "u:text" sets URL, "c:text" sets the caption, "t:text" sets it through
    // QLabel's setText name; then the caption and URL that result.
    void CouplesCaptionAndURL_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("url");
        QTest::newRow("first url fills an empty caption")
            << QStringList{"u:www.quorvane.example"} << "www.quorvane.example"
            << "www.quorvane.example";
        QTest::newRow("caption showing the old url follows the new one")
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
        QTest::newRow("emptied caption without url stays empty")
            << QStringList{"c:Our site", "c:"} << ""
            << "";
        // The caption is emptied while the old URL is still current, so it falls back to it.
        QTest::newRow("empty url leaves the old address shown")
            << QStringList{"u:a.example", "u:"} << "a.example"
            << "";
        QTest::newRow("caption set after an empty URL")
            << QStringList{"u:a.example", "u:", "c:Link"} << "Link"
            << "";
    }
    void CouplesCaptionAndURL() {
        QFETCH(QStringList, steps);
        QFETCH(QString, caption);
        QFETCH(QString, url);
        TURLLabel label;
        for (const QString& step : steps) {
            const QString value = step.mid(2);
            if (step.startsWith(QLatin1String("u:")))
                label.SetURL(value);
            else if (step.startsWith(QLatin1String("c:")))
                label.SetCaption(value);
            else
                label.setText(value);
        }
        QCOMPARE(label.Caption(), caption);
        QCOMPARE(label.text(), caption);
        QCOMPARE(label.URL(), url);
    }

    void LooksLikeALink() {
        TURLLabel label;
        QCOMPARE(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(label.font().underline());
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    }

    void SameURLCausesNoRepaint() {
        TURLLabel label;
        label.SetURL(QStringLiteral("www.quorvane.example"));
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        TPaintCounter counter(&label);
        QTest::qWait(50);
        counter.Count = 0;
        label.SetURL(QStringLiteral("www.quorvane.example"));
        QTest::qWait(50);
        QCOMPARE(counter.Count, 0);
        label.SetURL(QStringLiteral("www.example.org"));
        QTRY_VERIFY(counter.Count > 0);
    }

    // A left click inside opens the URL as it stands; nothing else opens it.
    void ClickOpensURL_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPointF>("releaseAt");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("left inside")
            << int(Qt::LeftButton) << QPointF(3, 3) << QStringList{"www.quorvane.example"};
        QTest::newRow("left released outside")
            << int(Qt::LeftButton) << QPointF(-5, 3) << QStringList{};
        QTest::newRow("right") << int(Qt::RightButton) << QPointF(3, 3) << QStringList{};
        QTest::newRow("middle") << int(Qt::MiddleButton) << QPointF(3, 3) << QStringList{};
    }
    void ClickOpensURL() {
        QFETCH(int, button);
        QFETCH(QPointF, releaseAt);
        QFETCH(QStringList, opened);
        TURLLabel label;
        label.resize(81, 13);
        label.SetURL(QStringLiteral("www.quorvane.example"));
        label.SetCaption(QStringLiteral("Quorvane"));
        QStringList calls;
        label.SetOpener([&](const QString& address) { calls << address; });
        Send(label, QEvent::MouseButtonPress, Qt::MouseButton(button), QPointF(3, 3));
        Send(label, QEvent::MouseButtonRelease, Qt::MouseButton(button), releaseAt);
        QCOMPARE(calls, opened);
    }

    void ClickWithEmptyURLHandsOnEmptyText() {
        TURLLabel label;
        label.resize(81, 13);
        QStringList calls;
        label.SetOpener([&](const QString& address) { calls << address; });
        Send(label, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(3, 3));
        Send(label, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(3, 3));
        QCOMPARE(calls, QStringList{QString()});
    }
};

QTEST_MAIN(TURLLabelTest)
#include "URLLabel_qtest.moc"
