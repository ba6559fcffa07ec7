#include "browser/MapView.h"

#include "browser/WorldMap.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

namespace norvanta {

namespace {

const QColor kSea(203, 224, 240);
const QColor kLand(238, 233, 216);
const QColor kBorder(170, 160, 140);

bool OnGlobe(const std::pair<double, double>& p) {
    return std::fabs(p.first) <= 90 && std::fabs(p.second) <= 180;
}

// A square dot of 3 x 3 pixels centred on (x, y), clipped to the image, written straight into its
// pixels: `pixels` and `stride` (in pixels) are the image's, taken once for all the dots, as each
// scanLine() call of a writable image asks whether it must be copied first.
void PutDot(QRgb* pixels, qsizetype stride, int width, int height, int x, int y, QRgb colour) {
    for (int row = std::max(0, y - 1); row <= std::min(height - 1, y + 1); ++row) {
        QRgb* line = pixels + row * stride;
        for (int col = std::max(0, x - 1); col <= std::min(width - 1, x + 1); ++col)
            line[col] = colour;
    }
}

} // namespace

TMapView::TMapView(QWidget* parent)
    : QWidget(parent), FView(QSizeF(1, 1), 20, 0, 1), FLayerView(FView) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 120);
    connect(&FNextLayer, &QFutureWatcher<TLayer>::finished, this, &TMapView::LayerDrawn);
}

TMapView::~TMapView() {
    FNextLayer.waitForFinished();
    WaitForIndex();
}

void TMapView::WaitForIndex() {
    // An empty future counts as cancelled, not finished: waiting for it would never end.
    if (FNextIndex.isValid())
        FNextIndex.waitForFinished();
}

void TMapView::WaitForLayer() {
    FNextLayer.waitForFinished();
}

void TMapView::Invalidate() {
    FLayer = QImage();
    FStale = FPending;
}

void TMapView::StartLayer() {
    // Results of a layer begun before and not yet taken are dropped by setFuture.
    FStale = false;
    FPending = true;
    FNextLayer.setFuture(QtConcurrent::run(
        [this, view = FView, widgetSize = size()] { return DrawLayer(view, widgetSize); }));
}

void TMapView::LayerDrawn() {
    FPending = false;
    if (FStale) {
        FStale = false;
        return;
    }
    // The image is shared with the watcher's copy, not copied.
    TLayer layer = FNextLayer.result();
    // A zoom since it was begun: the layer for the new scale is drawn next.
    if (layer.View.PixelsPerDegree() != FView.PixelsPerDegree()) {
        StartLayer();
        return;
    }
    FLayer = std::move(layer.Image);
    FLayerView = layer.View;
    update();
}

void TMapView::SetPlaces(std::vector<std::pair<double, double>> points) {
    WaitForLayer();
    WaitForIndex();
    FPoints = std::move(points);
    FIndex = TSpatialIndex();
    FNextIndex = {};
    FFlagged.clear();
    FColours.clear();
    FCurrent = -1;
    FHovered = -1;
    Invalidate();
    update();
}

void TMapView::SetFlagged(std::vector<bool> flagged) {
    WaitForLayer();
    FFlagged = std::move(flagged);
    Recolour();
}

void TMapView::SetColours(std::vector<QRgb> colours) {
    WaitForLayer();
    FColours = std::move(colours);
    Recolour();
}

void TMapView::Recolour() {
    // The marks come when the check is done, often while the map is in use: the layer without
    // them is shown until the one with them has been drawn off the GUI thread.
    if (FLayer.isNull())
        update();
    else
        StartLayer();
}

void TMapView::SetCurrent(int index) {
    FCurrent = index >= 0 && static_cast<size_t>(index) < FPoints.size() ? index : -1;
    update();
}

void TMapView::SetBaseMap(const TWorldMap* map) {
    WaitForLayer();
    FBaseMap = map;
    Invalidate();
    update();
}

void TMapView::SetProjection(const TMapProjection& view) {
    FView = Fitted(view.CentreLatitude(), view.CentreLongitude(), view.PixelsPerDegree());
    update();
}

void TMapView::CentreOn(int index) {
    if (index < 0 || static_cast<size_t>(index) >= FPoints.size() || !OnGlobe(FPoints[index]))
        return;
    SetProjection(TMapProjection(size(), FPoints[index].first, FPoints[index].second,
                                 FView.PixelsPerDegree()));
    FAtExtent = false;
}

void TMapView::BringIntoView(int index) {
    if (index < 0 || static_cast<size_t>(index) >= FPoints.size() || !OnGlobe(FPoints[index]))
        return;
    if (!rect().contains(FView.ToPixel(FPoints[index].first, FPoints[index].second).toPoint()))
        CentreOn(index);
}

void TMapView::ShowExtent() {
    // The longitudes in whole degrees: the widest run of empty degrees, round the back of the
    // earth if need be, is what the view leaves out.
    std::vector<bool> used(360);
    double south = 90, north = -90;
    bool any = false;
    for (const auto& p : FPoints) {
        if (!OnGlobe(p))
            continue;
        any = true;
        south = std::min(south, p.first);
        north = std::max(north, p.first);
        used[static_cast<size_t>(std::clamp(std::floor(p.second + 180), 0.0, 359.0))] = true;
    }
    if (!any)
        return;
    int widestGap = 0, gapEnd = 0; // the gap's length and its first used degree after it
    for (int start = 0; start < 360; ++start) {
        if (!used[static_cast<size_t>(start)] || used[static_cast<size_t>((start + 359) % 360)])
            continue;
        int gap = 0;
        while (!used[static_cast<size_t>((start + 359 - gap) % 360)])
            ++gap;
        if (gap > widestGap) {
            widestGap = gap;
            gapEnd = start;
        }
    }
    const double west = gapEnd - 180.0;
    const double span = widestGap == 0 ? 360 : 360 - widestGap;
    const double lonSpan = span * 1.1 + 1, latSpan = (north - south) * 1.1 + 1;
    const double scale = std::min({width() / lonSpan, height() / latSpan, MaxExtentScale});
    SetProjection(
        TMapProjection(size(), (south + north) / 2, WrapLongitude(west + span / 2), scale));
    FAtExtent = true;
}

double TMapView::MinScale() const {
    return std::max(TMapProjection::MinScale, width() / 360.0);
}

TMapProjection TMapView::Fitted(double latitude, double longitude, double scale) const {
    scale = std::clamp(scale, MinScale(), TMapProjection::MaxScale);
    const double half = height() / 2.0 / scale;
    latitude = half >= 90 ? 0 : std::clamp(latitude, -90 + half, 90 - half);
    return TMapProjection(size(), latitude, longitude, scale);
}

void TMapView::DrawScale(QPainter& painter) const {
    // Along a parallel, where a degree of longitude is shorter by the cosine of the latitude.
    const double kmPerPixel =
        111.32 * std::cos(FView.CentreLatitude() * M_PI / 180) / FView.PixelsPerDegree();
    if (kmPerPixel <= 0)
        return;
    // The longest of 1, 2 or 5 times a power of ten that takes at most 120 pixels.
    const double most = 120 * kmPerPixel;
    double km = std::pow(10, std::floor(std::log10(most)));
    for (const double step : {5.0, 2.0}) {
        if (km * step <= most) {
            km *= step;
            break;
        }
    }
    const double length = km / kmPerPixel;
    const QString text = QStringLiteral("%1 km").arg(km, 0, 'g', 6);
    const int x = 10, y = height() - 12;
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect box(
        x - 4, y - painter.fontMetrics().height() - 6,
        static_cast<int>(length) + 8 +
            std::max(0, painter.fontMetrics().horizontalAdvance(text) - static_cast<int>(length)),
        painter.fontMetrics().height() + 12);
    painter.fillRect(box, QColor(255, 255, 255, 190));
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(QPointF(x, y), QPointF(x + length, y));
    painter.drawLine(QPointF(x, y - 4), QPointF(x, y + 2));
    painter.drawLine(QPointF(x + length, y - 4), QPointF(x + length, y + 2));
    painter.drawText(QPointF(x, y - 5), text);
}

void TMapView::StartIndex() {
    // FPoints stays as it is until the index is done (SetPlaces waits for it).
    if (FIndex.Size() != FPoints.size() && !FNextIndex.isValid())
        FNextIndex = QtConcurrent::run([this] { return TSpatialIndex(FPoints); });
}

int TMapView::PlaceAt(QPointF pixel) {
    double latitude, longitude;
    FView.ToPoint(pixel, latitude, longitude);
    latitude = std::clamp(latitude, -90.0, 90.0);
    if (FIndex.Size() != FPoints.size()) {
        // Begun after the first frame: as a rule done before the pointer first moves.
        StartIndex();
        WaitForIndex();
        FIndex = FNextIndex.takeResult();
    }
    // The nearest places on the ground are the candidates; the nearest on the screen among them
    // wins (away from the equator a degree of longitude is shorter on the ground than on the map).
    int best = -1;
    double bestDistance = HitRadius;
    const double radiusKm = HitRadius / FView.PixelsPerDegree() * 111.2 * 1.5 + 1;
    for (const TNeighbour& n : FIndex.Nearest(latitude, longitude, 16, radiusKm)) {
        const QPointF dot = FView.ToPixel(FPoints[n.Index].first, FPoints[n.Index].second);
        const double distance = std::hypot(dot.x() - pixel.x(), dot.y() - pixel.y());
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(n.Index);
        }
    }
    return best;
}

bool TMapView::LayerOffset(QPointF& offset) const {
    if (FLayer.isNull() || FLayerView.PixelsPerDegree() != FView.PixelsPerDegree())
        return false;
    const double scale = FView.PixelsPerDegree();
    const double dx = WrapLongitude(FLayerView.CentreLongitude() - FView.CentreLongitude()) * scale;
    const double dy = (FView.CentreLatitude() - FLayerView.CentreLatitude()) * scale;
    offset = QPointF(width() / 2.0 + dx - FLayer.width() / 2.0,
                     height() / 2.0 + dy - FLayer.height() / 2.0);
    return offset.x() <= 0 && offset.y() <= 0 && offset.x() + FLayer.width() >= width() &&
           offset.y() + FLayer.height() >= height();
}

TMapView::TLayer TMapView::DrawLayer(const TMapProjection& view, QSize widgetSize) const {
    // A margin of half the view on every side lets a pan go that far before the next drawing.
    const int margin = std::max(widgetSize.width(), widgetSize.height()) / 2;
    const QSize size(widgetSize.width() + 2 * margin, widgetSize.height() + 2 * margin);
    const TMapProjection layerView(size, view.CentreLatitude(), view.CentreLongitude(),
                                   view.PixelsPerDegree());
    QImage image(size, QImage::Format_RGB32);
    image.fill(kSea);
    const double scale = layerView.PixelsPerDegree();
    const double turn = 360 * scale;
    // The copies of the earth that reach into the layer.
    const int copies = static_cast<int>(std::ceil(size.width() / turn / 2)) + 2;
    if (FBaseMap) {
        // Without antialiasing: a smooth coast costs several times the frame at a million
        // dots, and the dots are drawn over it anyway.
        QPainter painter(&image);
        for (int k = -copies; k <= copies; ++k) {
            const QPointF origin = layerView.ToPixelUnwrapped(0, layerView.CentreLongitude());
            const double x0 = origin.x() - (layerView.CentreLongitude() - 360 * k) * scale;
            // A ring across the date line reaches up to half a turn past it.
            if (x0 + 360 * scale < 0 || x0 - 360 * scale > size.width())
                continue;
            painter.setTransform(QTransform(scale, 0, 0, -scale, x0, origin.y()));
            painter.setPen(Qt::NoPen);
            painter.setBrush(kLand);
            painter.drawPath(FBaseMap->Land);
            painter.setPen(QPen(kBorder, 0));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(FBaseMap->Borders);
        }
    }
    // The dots straight into the pixels: a painter call per dot would cost more than the rest of
    // the drawing together for a million places. Places with warnings last, so they stay on top.
    auto* pixels = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    for (const bool flagged : {false, true}) {
        for (size_t i = 0; i < FPoints.size(); ++i) {
            const bool isFlagged = i < FFlagged.size() && FFlagged[i];
            if (isFlagged != flagged || !OnGlobe(FPoints[i]))
                continue;
            const QRgb colour = flagged                                   ? FlaggedColour
                                : i < FColours.size() && FColours[i] != 0 ? FColours[i]
                                                                          : DotColour;
            const QPointF p = layerView.ToPixel(FPoints[i].first, FPoints[i].second);
            if (p.y() < -1 || p.y() > size.height())
                continue;
            // Only the copies whose x may fall within the layer, one more each way for rounding.
            const int first = std::max(-copies, static_cast<int>(std::floor((-1 - p.x()) / turn)));
            const int last =
                std::min(copies, static_cast<int>(std::floor((size.width() - p.x()) / turn)) + 1);
            for (int k = first; k <= last; ++k) {
                const double x = p.x() + k * turn;
                if (x >= -1 && x <= size.width())
                    PutDot(pixels, stride, size.width(), size.height(),
                           static_cast<int>(std::lround(x)), static_cast<int>(std::lround(p.y())),
                           colour);
            }
        }
    }
    return {std::move(image), layerView};
}

void TMapView::paintEvent(QPaintEvent*) {
    QPointF offset;
    bool covered = LayerOffset(offset);
    if (FLayer.isNull()) {
        // The first frame: nothing to show meanwhile, so it is drawn here (once one being drawn
        // off the GUI thread is done: the base map is not drawn by two at once).
        WaitForLayer();
        TLayer layer = DrawLayer(FView, size());
        FLayer = std::move(layer.Image);
        FLayerView = layer.View;
        covered = LayerOffset(offset);
    } else if (!covered && !FPending) {
        // A pan past the margin or a zoom: the old layer is shown until the new one is done.
        StartLayer();
    }
    // The index of what lies under the pointer is made beside the next frames, so that the map
    // opens without waiting for it.
    StartIndex();
    if (FLayerView.PixelsPerDegree() != FView.PixelsPerDegree()) {
        // A zoom step: the layer of the old scale, stretched about where its centre now lies.
        const double factor = FView.PixelsPerDegree() / FLayerView.PixelsPerDegree();
        const QPointF centre =
            FView.ToPixel(FLayerView.CentreLatitude(), FLayerView.CentreLongitude());
        const QSizeF stretched = QSizeF(FLayer.size()) * factor;
        QPainter painter(this);
        painter.fillRect(rect(), kSea);
        painter.drawImage(
            QRectF(centre - QPointF(stretched.width(), stretched.height()) / 2, stretched), FLayer);
        return;
    }
    QPainter painter(this);
    if (!covered)
        painter.fillRect(rect(), kSea);
    painter.drawImage(offset, FLayer);
    painter.setRenderHint(QPainter::Antialiasing);
    auto ring = [&](int index, const QColor& colour, double radius) {
        if (index < 0 || !OnGlobe(FPoints[index]))
            return;
        painter.setPen(QPen(colour, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(FView.ToPixel(FPoints[index].first, FPoints[index].second), radius,
                            radius);
    };
    ring(FHovered, QColor(60, 60, 60), 5);
    ring(FCurrent, QColor(CurrentColour), 7);
    DrawScale(painter);
}

void TMapView::resizeEvent(QResizeEvent*) {
    SetProjection(FView);
    // The layer drawn for the old size stands in (it covers a smaller view as it is) until the
    // next one is drawn off the GUI thread: the list of doubted places appearing under the map
    // must not hold the window up while a million dots are drawn again.
    // A view the user has not moved yet keeps showing every place (the list of doubted places
    // may have taken room from it).
    if (FAtExtent)
        ShowExtent();
}

void TMapView::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    const TMapProjection zoomed = FView.Zoomed(event->position(), std::pow(1.25, steps));
    SetProjection(zoomed);
    FAtExtent = false;
}

void TMapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    FDragging = true;
    FDragged = false;
    FDragLast = event->position();
}

void TMapView::mouseMoveEvent(QMouseEvent* event) {
    if (FDragging) {
        const QPointF delta = event->position() - FDragLast;
        if (FDragged || std::hypot(delta.x(), delta.y()) >= 3) {
            FDragged = true;
            FDragLast = event->position();
            SetProjection(FView.Panned(delta));
            FAtExtent = false;
        }
        return;
    }
    const int hovered = PlaceAt(event->position());
    if (hovered != FHovered) {
        FHovered = hovered;
        update();
        emit PlaceHovered(hovered);
    }
}

void TMapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !FDragging)
        return;
    FDragging = false;
    if (!FDragged) {
        const int index = PlaceAt(event->position());
        if (index >= 0)
            emit PlaceClicked(index);
    }
}

void TMapView::leaveEvent(QEvent*) {
    if (FHovered >= 0) {
        FHovered = -1;
        update();
        emit PlaceHovered(-1);
    }
}

} // namespace norvanta
