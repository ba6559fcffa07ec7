#include "controls/RingNotebook.h"

#include <QPaintEvent>
#include <QPainter>

// Q_INIT_RESOURCE must be used outside any namespace. The library is static, so nothing would
// register its resources unless a user of the library asked for it; the panel does it itself.
static void InitControlsResources() {
    Q_INIT_RESOURCE(controls);
}

namespace norvanta {

namespace {

constexpr int BinderStripWidth = 14;
constexpr int BinderPaperOffset = 28;
constexpr int HoleRadius = 10;

void EnsureResources() {
    static const bool Done = (InitControlsResources(), true);
    (void)Done;
}

// Stores Value in Field and repaints the panel, but only when the value really changes.
template <typename T> void Change(QWidget* Panel, T& Field, const T& Value) {
    if (Field == Value)
        return;
    Field = Value;
    Panel->update();
}

} // namespace

QColor TColorToQColor(std::uint32_t Color) {
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

TRingNotebook::TRingNotebook(QWidget* Parent) : QWidget(Parent) {
    EnsureResources();
    // The paint covers every pixel, so the system's background erase would only cause flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TRingNotebook::SetShowRingBinder(bool Value) {
    if (FShowRingBinder == Value)
        return;
    FShowRingBinder = Value;
    FPaperOffset = Value ? BinderPaperOffset : 0;
    update();
}

void TRingNotebook::SetShowHoles(bool Value) {
    Change(this, FShowHoles, Value);
}
void TRingNotebook::SetPaperColor(const QColor& Value) {
    Change(this, FPaperColor, Value);
}
void TRingNotebook::SetLineSpace(int Value) {
    Change(this, FLineSpace, Value);
}
void TRingNotebook::SetLineColor(const QColor& Value) {
    Change(this, FLineColor, Value);
}
void TRingNotebook::SetMarginPosition(int Value) {
    Change(this, FMarginPosition, Value);
}
void TRingNotebook::SetMarginColor(const QColor& Value) {
    Change(this, FMarginColor, Value);
}
void TRingNotebook::SetHolePosition(int Value) {
    Change(this, FHolePosition, Value);
}
void TRingNotebook::SetBinderColor(const QColor& Value) {
    Change(this, FBinderColor, Value);
}

QImage TRingNotebook::RingBinderPicture() {
    EnsureResources();
    return QImage(QStringLiteral(":/norvanta/controls/RingBinder.png"));
}

QImage TRingNotebook::RenderSheet() const {
    const int W = width();
    const int H = height();
    QImage Sheet(W, H, QImage::Format_RGB32);
    if (Sheet.isNull())
        return Sheet;
    Sheet.fill(FPaperColor);

    QPainter Painter(&Sheet);
    Painter.setRenderHint(QPainter::Antialiasing, false);

    if (FShowRingBinder)
        Painter.fillRect(0, 0, BinderStripWidth, H, FBinderColor);

    Painter.setPen(QPen(FLineColor, 1, Qt::SolidLine));
    // A step of zero or less would never reach the bottom edge: such a sheet has no lines.
    if (FLineSpace > 0) {
        for (int Y = FLineSpace; Y < H; Y += FLineSpace)
            Painter.drawLine(FPaperOffset, Y, W, Y);
    }

    if (FMarginPosition > 0) {
        const int X = FMarginPosition + FPaperOffset;
        Painter.setPen(QPen(FMarginColor, 1, Qt::SolidLine));
        Painter.drawLine(X, 0, X, H);
    }

    if (FShowHoles) {
        const int Q = H / 4;
        const int X = FHolePosition + FPaperOffset;
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(Qt::black);
        // A filled box of 20 x 20 pixels around each centre, like a Windows ellipse that leaves
        // out its right and bottom edges.
        Painter.drawEllipse(QRect(X - HoleRadius, Q - HoleRadius, 2 * HoleRadius, 2 * HoleRadius));
        Painter.drawEllipse(
            QRect(X - HoleRadius, H - Q - HoleRadius, 2 * HoleRadius, 2 * HoleRadius));
    }

    if (FShowRingBinder) {
        QImage Ring = RingBinderPicture().convertToFormat(QImage::Format_ARGB32);
        if (!Ring.isNull()) {
            // The picture's own background colour, read from its top-left pixel, lets the
            // binder strip and the paper show through.
            const QRgb Background = Ring.pixel(0, 0);
            for (int Y = 0; Y < Ring.height(); ++Y) {
                auto* Line = reinterpret_cast<QRgb*>(Ring.scanLine(Y));
                for (int X = 0; X < Ring.width(); ++X) {
                    if (Line[X] == Background)
                        Line[X] = qRgba(0, 0, 0, 0);
                }
            }
            for (int Y = 0; Y < H; Y += Ring.height())
                Painter.drawImage(0, Y, Ring);
        }
    }
    return Sheet;
}

void TRingNotebook::paintEvent(QPaintEvent*) {
    const QImage Sheet = RenderSheet();
    QPainter Painter(this);
    Painter.drawImage(0, 0, Sheet);
}

} // namespace norvanta
