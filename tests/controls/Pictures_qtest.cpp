// The program's pictures as the main window loads them from resources/images.qrc.
#include <QImage>
#include <QtTest>

namespace {

QImage Load(const QString& name) {
    return QImage(QStringLiteral(":/norvanta/images/") + name)
        .convertToFormat(QImage::Format_ARGB32);
}

// Counts the pixels of the yellow caption (strong red and green, little blue).
int YellowPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 230 && c.green() > 200 && c.blue() < 60)
                ++count;
        }
    }
    return count;
}

} // namespace

class TPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void HaveTheirSizes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("sun and cloud") << "sun-cloud.png" << QSize(45, 45);
        QTest::newRow("maker's logo") << "logo.png" << QSize(75, 44);
        QTest::newRow("program icon") << "norvanta.png" << QSize(64, 64);
        for (const char* name : {"index", "edit", "build", "help", "test", "post", "undo"}) {
            for (const char* kind : {"", "-hover"}) {
                const QString file = QStringLiteral("btn-%1%2.png").arg(name, kind);
                QTest::newRow(qPrintable(file)) << file << QSize(76, 28);
            }
        }
    }
    void HaveTheirSizes() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QCOMPARE(Load(name).size(), size);
    }

    // Six buttons show the same plate normal and hovered; Edit's normal plate is red, its hover
    // plate the green-grey one of the others. Every plate carries a yellow caption.
    void ButtonPlates_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("samePictures");
        for (const char* name : {"index", "build", "help", "test", "post", "undo"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        QTest::newRow("edit") << QStringLiteral("edit") << false;
    }
    void ButtonPlates() {
        QFETCH(QString, name);
        QFETCH(bool, samePictures);
        const QImage normal = Load(QStringLiteral("btn-%1.png").arg(name));
        const QImage hover = Load(QStringLiteral("btn-%1-hover.png").arg(name));
        QCOMPARE(normal == hover, samePictures);
        QVERIFY(YellowPixels(normal) > 40);
        QVERIFY(YellowPixels(hover) > 40);

        const QColor plate = normal.pixelColor(4, 24);
        const QColor greenGrey = Load(QStringLiteral("btn-index.png")).pixelColor(4, 24);
        QCOMPARE(hover.pixelColor(4, 24), greenGrey);
        if (samePictures)
            QCOMPARE(plate, greenGrey);
        else
            QVERIFY(plate.red() > 2 * plate.green());
        // Rounded corners: the very corner pixel is see-through.
        QCOMPARE(normal.pixelColor(0, 0).alpha(), 0);
    }
};

QTEST_MAIN(TPicturesTest)
#include "Pictures_qtest.moc"
