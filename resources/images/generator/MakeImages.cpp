// Draws the pictures of the Norvanta main window and its controls and saves them as PNG files.
// Usage: make-images <images folder> <controls folder>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {

bool Save(const QImage& Image, const QString& Path) {
    if (!Image.save(Path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(QDir::cleanPath(Path)), Image.width(), Image.height());
    return true;
}

QImage Transparent(int Width, int Height) {
    QImage Image(Width, Height, QImage::Format_ARGB32);
    Image.fill(Qt::transparent);
    return Image;
}

QString FontFamily() {
    const QStringList Families = QFontDatabase::families();
    for (const QString& Wanted : {QStringLiteral("Comic Neue"), QStringLiteral("DejaVu Sans")}) {
        if (Families.contains(Wanted))
            return Wanted;
    }
    return QFont().family();
}

// 52 x 38 on white, drawn without antialiasing: every pixel that is not pure white belongs to the
// spine or the ring, since the panel makes the white of the picture transparent.
QImage RingBinder() {
    QImage Image(52, 38, QImage::Format_RGB32);
    Image.fill(Qt::white);
    QPainter P(&Image);
    P.setRenderHint(QPainter::Antialiasing, false);

    // The spine fills columns 14 to 27 over the full height, shaded like a metal bar, so that
    // stacked copies join into one spine.
    const int Shades[14] = {0x50, 0x6a, 0x84, 0x9c, 0xb0, 0xc4, 0xd4,
                            0xd8, 0xc8, 0xb4, 0x9c, 0x80, 0x64, 0x48};
    for (int I = 0; I < 14; ++I)
        P.fillRect(14 + I, 0, 1, 38, QColor(Shades[I], Shades[I], Shades[I]));

    // The punched hole in the paper where the ring ends, at the right.
    P.setPen(QColor(0x10, 0x10, 0x10));
    P.setBrush(QColor(0x24, 0x24, 0x24));
    P.drawEllipse(QRect(42, 21, 9, 8));

    // The wire ring: a dark body with a light core and a short highlight, from column 1 over the
    // spine into the hole.
    QPainterPath Wire(QPointF(3, 28));
    Wire.cubicTo(QPointF(2, 7), QPointF(43, 6), QPointF(46, 24));
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(QColor(0x2e, 0x2e, 0x2e), 4, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    P.drawPath(Wire);
    P.setPen(QPen(QColor(0xa8, 0xa8, 0xa8), 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    P.drawPath(Wire);
    QPainterPath Shine(QPointF(7, 18));
    Shine.cubicTo(QPointF(11, 12), QPointF(20, 11), QPointF(27, 12));
    P.setPen(QPen(QColor(0xec, 0xec, 0xec), 1));
    P.drawPath(Shine);
    return Image;
}

// A sun behind a cloud, drawn into the square Box of Painter.
void DrawSunAndCloud(QPainter& P, const QRectF& Box) {
    P.save();
    P.translate(Box.topLeft());
    P.scale(Box.width() / 45.0, Box.height() / 45.0);
    P.setRenderHint(QPainter::Antialiasing, true);

    const QPointF Sun(27, 17);
    P.setPen(QPen(QColor(0xf0, 0x9a, 0x10), 2.2, Qt::SolidLine, Qt::RoundCap));
    for (int I = 0; I < 12; ++I) {
        const double A = I * M_PI / 6.0;
        P.drawLine(Sun + QPointF(std::cos(A) * 11.5, std::sin(A) * 11.5),
                   Sun + QPointF(std::cos(A) * 16.0, std::sin(A) * 16.0));
    }
    QRadialGradient SunFill(Sun - QPointF(3, 3), 11);
    SunFill.setColorAt(0, QColor(0xff, 0xf4, 0x80));
    SunFill.setColorAt(1, QColor(0xff, 0xb8, 0x10));
    P.setBrush(SunFill);
    P.setPen(QPen(QColor(0xe0, 0x80, 0x00), 1));
    P.drawEllipse(Sun, 9.5, 9.5);

    QPainterPath Cloud;
    Cloud.setFillRule(Qt::WindingFill);
    Cloud.addEllipse(QPointF(12, 33), 8, 7);
    Cloud.addEllipse(QPointF(21, 27), 10, 10);
    Cloud.addEllipse(QPointF(31, 32), 8, 7.5);
    Cloud.addRoundedRect(QRectF(5, 31, 33, 10), 5, 5);
    Cloud = Cloud.simplified();
    QLinearGradient CloudFill(0, 17, 0, 41);
    CloudFill.setColorAt(0, QColor(0xff, 0xff, 0xff));
    CloudFill.setColorAt(1, QColor(0xc8, 0xd2, 0xe0));
    P.setBrush(CloudFill);
    P.setPen(QPen(QColor(0x70, 0x80, 0x98), 1.2));
    P.drawPath(Cloud);
    P.restore();
}

QImage SunAndCloud() {
    QImage Image = Transparent(45, 45);
    QPainter P(&Image);
    DrawSunAndCloud(P, QRectF(0, 0, 45, 45));
    return Image;
}

// The program icon: the sun and cloud on a sky-blue rounded tile, drawn on a 64-pixel grid and
// scaled to `Size` pixels square.
QImage ProgramIcon(int Size = 64) {
    QImage Image = Transparent(Size, Size);
    QPainter P(&Image);
    P.setRenderHint(QPainter::Antialiasing, true);
    P.scale(Size / 64.0, Size / 64.0);
    QLinearGradient Sky(0, 0, 0, 64);
    Sky.setColorAt(0, QColor(0x4a, 0x8c, 0xe0));
    Sky.setColorAt(1, QColor(0xa8, 0xd0, 0xf8));
    P.setBrush(Sky);
    P.setPen(QPen(QColor(0x20, 0x50, 0x98), 2));
    P.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    DrawSunAndCloud(P, QRectF(6, 5, 54, 54));
    return Image;
}

// The maker's word mark: a blue swoosh over "Quorvane".
QImage MakerLogo() {
    QImage Image = Transparent(75, 44);
    QPainter P(&Image);
    P.setRenderHint(QPainter::Antialiasing, true);
    P.setRenderHint(QPainter::TextAntialiasing, true);

    QPainterPath Swoosh(QPointF(6, 20));
    Swoosh.cubicTo(QPointF(22, 2), QPointF(52, 2), QPointF(70, 14));
    Swoosh.cubicTo(QPointF(50, 8), QPointF(24, 8), QPointF(6, 20));
    P.setPen(Qt::NoPen);
    QLinearGradient Blue(6, 0, 70, 0);
    Blue.setColorAt(0, QColor(0x10, 0x40, 0x90));
    Blue.setColorAt(1, QColor(0x30, 0xa0, 0xe0));
    P.setBrush(Blue);
    P.drawPath(Swoosh);
    P.setBrush(QColor(0xff, 0xb8, 0x10));
    P.drawEllipse(QPointF(66, 9), 3.2, 3.2);

    QFont Font(QStringLiteral("DejaVu Sans"));
    Font.setBold(true);
    Font.setPixelSize(14);
    Font.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    P.setFont(Font);
    P.setPen(QColor(0x10, 0x30, 0x70));
    P.drawText(QRect(0, 18, 75, 20), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Quorvane"));
    P.setPen(QColor(0x50, 0x60, 0x78));
    QFont Small(QStringLiteral("DejaVu Sans"));
    Small.setPixelSize(7);
    Small.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    P.setFont(Small);
    P.drawText(QRect(0, 35, 75, 9), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("ENGINEERING"));
    return Image;
}

struct TPlate {
    QColor Top;
    QColor Bottom;
    QColor Border;
};

const TPlate GreenGrey{QColor(0x9c, 0xae, 0x98), QColor(0x56, 0x6a, 0x58),
                       QColor(0x34, 0x44, 0x36)};
const TPlate Red{QColor(0xe0, 0x5a, 0x4e), QColor(0x98, 0x1c, 0x18), QColor(0x5c, 0x0c, 0x0a)};

// A 76 x 28 rounded plate carrying Name in yellow, its first letter underlined.
QImage Button(const QString& Name, const TPlate& Plate) {
    QImage Image = Transparent(76, 28);
    QPainter P(&Image);
    P.setRenderHint(QPainter::Antialiasing, true);
    P.setRenderHint(QPainter::TextAntialiasing, true);

    const QRectF Body(0.5, 0.5, 75, 27);
    QLinearGradient Fill(0, 0, 0, 28);
    Fill.setColorAt(0, Plate.Top);
    Fill.setColorAt(1, Plate.Bottom);
    P.setBrush(Fill);
    P.setPen(QPen(Plate.Border, 1));
    P.drawRoundedRect(Body, 8, 8);
    // A soft gloss on the upper half.
    QLinearGradient Gloss(0, 1, 0, 14);
    Gloss.setColorAt(0, QColor(255, 255, 255, 110));
    Gloss.setColorAt(1, QColor(255, 255, 255, 10));
    P.setBrush(Gloss);
    P.setPen(Qt::NoPen);
    P.drawRoundedRect(QRectF(2.5, 1.5, 71, 12), 6, 6);

    QFont Font(FontFamily());
    Font.setBold(true);
    Font.setPixelSize(17);
    P.setFont(Font);
    const QFontMetrics Metrics(Font);
    const int Width = Metrics.horizontalAdvance(Name);
    const int X = (76 - Width) / 2;
    const int Baseline = (28 + Metrics.ascent() - Metrics.descent()) / 2 - 1;
    const int FirstWidth = Metrics.horizontalAdvance(Name.left(1));
    const int UnderlineY = Baseline + 2;

    const QColor Shadow(0x20, 0x20, 0x10, 170);
    const QColor Yellow(0xff, 0xe4, 0x00);
    P.setPen(Shadow);
    P.drawText(X + 1, Baseline + 1, Name);
    P.fillRect(X + 1, UnderlineY + 1, FirstWidth, 2, Shadow);
    P.setPen(Yellow);
    P.drawText(X, Baseline, Name);
    P.fillRect(X, UnderlineY, FirstWidth, 2, Yellow);
    return Image;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication App(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: make-images <images folder> <controls folder> <icons folder>\n");
        return 2;
    }
    const QDir Images(QString::fromLocal8Bit(argv[1]));
    const QDir Controls(QString::fromLocal8Bit(argv[2]));
    const QDir Icons(QString::fromLocal8Bit(argv[3]));

    bool Ok = Save(RingBinder(), Controls.filePath(QStringLiteral("RingBinder.png")));
    Ok = Save(ProgramIcon(), Images.filePath(QStringLiteral("norvanta.png"))) && Ok;
    // The desktop's copies in the hicolor theme's sizes, named after the program's id.
    for (int Size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString Folder = QStringLiteral("hicolor/%1x%1/apps").arg(Size);
        Ok = Icons.mkpath(Folder) &&
             Save(ProgramIcon(Size),
                  Icons.filePath(Folder + QStringLiteral("/example.quorvane.Norvanta.png"))) &&
             Ok;
    }
    Ok = Save(SunAndCloud(), Images.filePath(QStringLiteral("sun-cloud.png"))) && Ok;
    Ok = Save(MakerLogo(), Images.filePath(QStringLiteral("logo.png"))) && Ok;
    for (const char* Name : {"Index", "Edit", "Build", "Help", "Test", "Post", "Undo"}) {
        const QString Caption = QString::fromLatin1(Name);
        const QString Base = QStringLiteral("btn-") + Caption.toLower();
        const TPlate& Normal = Caption == QLatin1String("Edit") ? Red : GreenGrey;
        Ok = Save(Button(Caption, Normal), Images.filePath(Base + QStringLiteral(".png"))) && Ok;
        Ok = Save(Button(Caption, GreenGrey),
                  Images.filePath(Base + QStringLiteral("-hover.png"))) &&
             Ok;
    }
    return Ok ? 0 : 1;
}
