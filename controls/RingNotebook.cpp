#include "controls/RingNotebook.h"

#include "controls/PngResource.h"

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
    static const bool done = (InitControlsResources(), true);
    (void)done;
}

// The ring binder picture with its background colour, read from its top-left pixel, made
// transparent, so that the binder strip and the paper show through. Made once: the picture never
// changes.
const QImage& TransparentRingBinder() {
    static const QImage ring = [] {
        QImage image = TRingNotebook::RingBinderPicture().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            return image;
        const QRgb background = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (line[x] == background)
                    line[x] = qRgba(0, 0, 0, 0);
            }
        }
        return image;
    }();
    return ring;
}

} // namespace

QColor TColorToQColor(std::uint32_t color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TRingNotebook::TRingNotebook(QWidget* parent) : QWidget(parent) {
    EnsureResources();
    // The paint covers every pixel, so the system's background erase would only cause flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

// Stores `value` in `field` and asks for a fresh sheet, but only when the value really changes.
template <typename T> void TRingNotebook::Change(T& field, const T& value) {
    if (field == value)
        return;
    field = value;
    FSheet = QImage();
    update();
}

void TRingNotebook::SetShowRingBinder(bool value) {
    Change(FShowRingBinder, value);
    FPaperOffset = FShowRingBinder ? BinderPaperOffset : 0;
}

void TRingNotebook::SetShowHoles(bool value) {
    Change(FShowHoles, value);
}
void TRingNotebook::SetPaperColor(const QColor& value) {
    Change(FPaperColor, value);
}
void TRingNotebook::SetLineSpace(int value) {
    Change(FLineSpace, value);
}
void TRingNotebook::SetLineColor(const QColor& value) {
    Change(FLineColor, value);
}
void TRingNotebook::SetMarginPosition(int value) {
    Change(FMarginPosition, value);
}
void TRingNotebook::SetMarginColor(const QColor& value) {
    Change(FMarginColor, value);
}
void TRingNotebook::SetHolePosition(int value) {
    Change(FHolePosition, value);
}
void TRingNotebook::SetBinderColor(const QColor& value) {
    Change(FBinderColor, value);
}

QImage TRingNotebook::RingBinderPicture() {
    EnsureResources();
    return ReadPng(QStringLiteral(":/norvanta/controls/RingBinder.png"));
}

QImage TRingNotebook::RenderSheet() const {
    const int w = width();
    const int h = height();
    QImage sheet(w, h, QImage::Format_RGB32);
    if (sheet.isNull())
        return sheet;
    sheet.fill(FPaperColor);

    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing, false);

    if (FShowRingBinder)
        painter.fillRect(0, 0, BinderStripWidth, h, FBinderColor);

    painter.setPen(QPen(FLineColor, 1, Qt::SolidLine));
    // A step of zero or less would never reach the bottom edge: such a sheet has no lines.
    if (FLineSpace > 0) {
        for (int y = FLineSpace; y < h; y += FLineSpace)
            painter.drawLine(FPaperOffset, y, w, y);
    }

    if (FMarginPosition > 0) {
        const int x = FMarginPosition + FPaperOffset;
        painter.setPen(QPen(FMarginColor, 1, Qt::SolidLine));
        painter.drawLine(x, 0, x, h);
    }

    if (FShowHoles) {
        const int quarter = h / 4;
        const int x = FHolePosition + FPaperOffset;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // A filled box of 20 x 20 pixels around each centre, like a Windows ellipse that leaves
        // out its right and bottom edges.
        painter.drawEllipse(
            QRect(x - HoleRadius, quarter - HoleRadius, 2 * HoleRadius, 2 * HoleRadius));
        painter.drawEllipse(
            QRect(x - HoleRadius, h - quarter - HoleRadius, 2 * HoleRadius, 2 * HoleRadius));
    }

    if (FShowRingBinder) {
        const QImage& ring = TransparentRingBinder();
        if (!ring.isNull()) {
            for (int y = 0; y < h; y += ring.height())
                painter.drawImage(0, y, ring);
        }
    }
    return sheet;
}

void TRingNotebook::paintEvent(QPaintEvent*) {
    // The sheet is drawn once for each size and set of properties; a paint only copies it.
    if (FSheet.size() != size()) {
        FSheet = RenderSheet();
        ++FSheetRenders;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, FSheet);
}

} // namespace norvanta
