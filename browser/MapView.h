// The map of the map window: every place a dot on the base map, places with warnings in another
// colour, the current place marked. The wheel zooms about the pointer, a drag pans, the place
// under the pointer is reported as the pointer moves and when clicked.
//
// Drawing keeps a layer: the base map and the dots for the view and a margin around it, drawn
// once per zoom and whenever a pan leaves the margin. A frame while panning draws that layer at
// its offset and the current place on top, so it costs the same for ten places or a million.
// When a pan leaves the margin the next layer is drawn off the GUI thread, the old one shown
// meanwhile.
#pragma once

#include "browser/MapProjection.h"
#include "data/SpatialIndex.h"

#include <QFutureWatcher>
#include <QImage>
#include <QWidget>
#include <utility>
#include <vector>

class QPainter;

namespace norvanta {

struct TWorldMap;

class TMapView : public QWidget {
    Q_OBJECT

public:
    explicit TMapView(QWidget* parent = nullptr);
    ~TMapView() override;

    // The places, (latitude, longitude) in degrees; a point off the globe is not drawn. Clears the
    // warning marks and the current place.
    void SetPlaces(std::vector<std::pair<double, double>> points);
    // Marks the places with warnings; `flagged` has one entry per place (shorter: the rest
    // unmarked).
    void SetFlagged(std::vector<bool> flagged);
    // Gives places their own colours: one entry per place (shorter: the rest), 0 for the usual
    // colour. The places with warnings keep theirs. SetPlaces clears them.
    void SetColours(std::vector<QRgb> colours);
    // The usual colour of a dot, that of a place with warnings, and the ring of the current one.
    static constexpr QRgb DotColour = 0xff1e50a0;
    static constexpr QRgb FlaggedColour = 0xffdc281e;
    static constexpr QRgb CurrentColour = 0xff00963c;
    // The place marked as the current one; -1 for none.
    void SetCurrent(int index);
    int Current() const { return FCurrent; }
    // The base map to draw under the dots (not owned; null: none).
    void SetBaseMap(const TWorldMap* map);

    const TMapProjection& Projection() const { return FView; }
    // Shows this view (its size is replaced by the widget's).
    void SetProjection(const TMapProjection& view);
    // Centres the view on a place, keeping the scale.
    void CentreOn(int index);
    // Centres on a place, keeping the scale, unless its dot is in view already.
    void BringIntoView(int index);
    // Shows every place on the globe: the smallest view around them all (across the date line
    // where that is shorter), with a margin, not closer than MaxExtentScale. Until the user pans
    // or zooms, a change of the view's size shows them all again.
    void ShowExtent();
    static constexpr double MaxExtentScale = 60;

    // The place whose dot lies nearest `pixel` and within HitRadius pixels of it; -1 for none.
    int PlaceAt(QPointF pixel);
    static constexpr double HitRadius = 6;

    // Draws the layer anew at the next paint (for benchmarks and after a change of data).
    void Invalidate();
    // Waits until a layer being drawn off the GUI thread is done (its result comes as an event).
    void WaitForLayer();

signals:
    void PlaceHovered(int index);
    void PlaceClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The smallest scale that still fills the width with one turn of the earth.
    double MinScale() const;
    // The view of this widget's size at that centre and scale, the scale at least MinScale and
    // the centre moved so that the view reaches no further than the poles (centred on the
    // equator when the view is taller than the earth).
    TMapProjection Fitted(double latitude, double longitude, double scale) const;
    // The scale bar: a round distance at the centre's latitude, in the bottom left corner.
    void DrawScale(QPainter& painter) const;
    // Where the layer's top left corner falls in the widget; false when the layer is missing,
    // of another scale or does not cover the widget.
    bool LayerOffset(QPointF& offset) const;
    struct TLayer {
        QImage Image;
        TMapProjection View; // the projection the layer was drawn with
    };
    // The layer for `view` (the widget's projection, of `size`); reads FPoints, FFlagged,
    // FColours and FBaseMap, which change only once a layer being drawn off the GUI thread is done.
    TLayer DrawLayer(const TMapProjection& view, QSize size) const;
    // Draws the layer for the view as it is now off the GUI thread; LayerDrawn takes it.
    void StartLayer();
    // Shows the dots' new colours (SetFlagged, SetColours): the layer is drawn again.
    void Recolour();
    // Begins FIndex off the GUI thread unless it is there or on its way.
    void StartIndex();
    void WaitForIndex();
    void LayerDrawn();

    std::vector<std::pair<double, double>> FPoints;
    std::vector<bool> FFlagged;
    std::vector<QRgb> FColours;
    TSpatialIndex FIndex;
    QFuture<TSpatialIndex> FNextIndex; // FIndex being made off the GUI thread
    const TWorldMap* FBaseMap = nullptr;
    int FCurrent = -1;
    int FHovered = -1;
    TMapProjection FView;
    QImage FLayer;
    TMapProjection FLayerView; // the projection the layer was drawn with
    QFutureWatcher<TLayer> FNextLayer;
    bool FPending = false;  // the next layer is being drawn, or drawn and not yet taken
    bool FStale = false;    // the places changed since it was begun
    bool FAtExtent = false; // the view is ShowExtent's, not moved since: a resize keeps it so
    bool FDragging = false;
    bool FDragged = false;
    QPointF FDragLast;
};

} // namespace norvanta
