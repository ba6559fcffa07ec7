// The program's pictures as the main window loads them from resources/images.qrc.
#include <QImage>
#include <QtTest>

namespace {

QImage Load(const QString& Name) {
    return QImage(QStringLiteral(":/norvanta/images/") + Name)
        .convertToFormat(QImage::Format_ARGB32);
}

// Counts the pixels of the yellow caption (strong red and green, little blue).
int YellowPixels(const QImage& Image) {
    int Count = 0;
    for (int Y = 0; Y < Image.height(); ++Y) {
        for (int X = 0; X < Image.width(); ++X) {
            const QColor C = Image.pixelColor(X, Y);
            if (C.red() > 230 && C.green() > 200 && C.blue() < 60)
                ++Count;
        }
    }
    return Count;
}

} // namespace

class TPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void HaveTheirSizes_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QSize>("Size");
        QTest::newRow("sun and cloud") << "sun-cloud.png" << QSize(45, 45);
        QTest::newRow("maker's logo") << "logo.png" << QSize(75, 44);
        QTest::newRow("program icon") << "norvanta.png" << QSize(64, 64);
        for (const char* Name : {"index", "edit", "build", "help", "test", "post", "undo"}) {
            for (const char* Kind : {"", "-hover"}) {
                const QString File = QStringLiteral("btn-%1%2.png").arg(Name, Kind);
                QTest::newRow(qPrintable(File)) << File << QSize(76, 28);
            }
        }
    }
    void HaveTheirSizes() {
        QFETCH(QString, Name);
        QFETCH(QSize, Size);
        QCOMPARE(Load(Name).size(), Size);
    }

    // Six buttons show the same plate normal and hovered; Edit's normal plate is red, its hover
    // plate the green-grey one of the others. Every plate carries a yellow caption.
    void ButtonPlates_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<bool>("SamePictures");
        for (const char* Name : {"index", "build", "help", "test", "post", "undo"})
            QTest::newRow(Name) << QString::fromLatin1(Name) << true;
        QTest::newRow("edit") << QStringLiteral("edit") << false;
    }
    void ButtonPlates() {
        QFETCH(QString, Name);
        QFETCH(bool, SamePictures);
        const QImage Normal = Load(QStringLiteral("btn-%1.png").arg(Name));
        const QImage Hover = Load(QStringLiteral("btn-%1-hover.png").arg(Name));
        QCOMPARE(Normal == Hover, SamePictures);
        QVERIFY(YellowPixels(Normal) > 40);
        QVERIFY(YellowPixels(Hover) > 40);

        const QColor Plate = Normal.pixelColor(4, 24);
        const QColor GreenGrey = Load(QStringLiteral("btn-index.png")).pixelColor(4, 24);
        QCOMPARE(Hover.pixelColor(4, 24), GreenGrey);
        if (SamePictures)
            QCOMPARE(Plate, GreenGrey);
        else
            QVERIFY(Plate.red() > 2 * Plate.green());
        // Rounded corners: the very corner pixel is see-through.
        QCOMPARE(Normal.pixelColor(0, 0).alpha(), 0);
    }
};

QTEST_MAIN(TPicturesTest)
#include "Pictures_qtest.moc"
