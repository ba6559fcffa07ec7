// Times the map window with PLACES places spread over the earth (default 1,000,000): opening it
// (records in, first frame drawn), a frame while panning (the cached layer moved), a frame after
// a zoom step (the layer drawn anew) and the place under the pointer. Frames are drawn into an
// image through the widget's own paint event. Usage: map-bench [PLACES] [FRAMES]; run with
// QT_QPA_PLATFORM=offscreen where there is no display.
#include "browser/MapView.h"
#include "browser/MapWindow.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace norvanta;

namespace {

double Ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void Print(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("  %s: median %.1f ms, best %.1f ms, worst %.1f ms over %zu\n", what,
                times[times.size() / 2], times.front(), times.back(), times.size());
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const long places = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 60;
    std::vector<TLocationRecord> records(static_cast<size_t>(places));
    for (long i = 0; i < places; ++i) {
        TLocationRecord& r = records[static_cast<size_t>(i)];
        r.Latitude = static_cast<float>(-60 + 130 * std::fmod(i * 0.6180339887, 1.0));
        r.Longitude = static_cast<float>(-180 + 360 * std::fmod(i * 0.7548776662, 1.0));
        r.PlaceName = "Place";
    }
    QImage frame(900, 500, QImage::Format_RGB32);

    auto start = std::chrono::steady_clock::now();
    TPlaceMapWindow window;
    window.resize(900, 520);
    window.SetRecords(std::move(records), 0);
    TMapView* view = window.View();
    view->resize(900, 500);
    view->SetProjection(TMapProjection(QSizeF(900, 500), 20, 10, 5));
    view->render(&frame);
    const double open = Ms(start);
    std::printf("map of %ld places (machine shared with other builds):\n", places);
    std::printf("  open (records in, first frame): %.1f ms; the check that colours the dots "
                "goes on off the GUI thread\n",
                open);

    start = std::chrono::steady_clock::now();
    window.WaitForCheck();
    std::printf("  the check that colours the dots: done %.1f ms after that\n", Ms(start));

    // Panning: a drag of 4 pixels a frame; a frame that leaves the layer's margin draws it anew.
    std::vector<double> pan;
    QPointF at(450, 250);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    for (int i = 0; i < frames; ++i) {
        at += QPointF(4, 1);
        start = std::chrono::steady_clock::now();
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        view->render(&frame);
        pan.push_back(Ms(start));
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    Print("frame while panning", pan);

    std::vector<double> zoom, sharp;
    for (int i = 0; i < 8; ++i) {
        start = std::chrono::steady_clock::now();
        QWheelEvent wheel(QPointF(450, 250), view->mapToGlobal(QPointF(450, 250)), QPoint(),
                          QPoint(0, i < 4 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        view->render(&frame);
        zoom.push_back(Ms(start));
        // The layer of the new scale, drawn off the GUI thread, taken and shown.
        view->WaitForLayer();
        QApplication::processEvents();
        view->render(&frame);
        sharp.push_back(Ms(start));
    }
    Print("frame after a zoom step (the last layer stretched)", zoom);
    Print("zoom step until the new layer is shown (drawn off the GUI thread)", sharp);

    std::vector<double> hover;
    for (int i = 0; i < 200; ++i) {
        start = std::chrono::steady_clock::now();
        view->PlaceAt(QPointF(i * 4 % 900, i * 7 % 500));
        hover.push_back(Ms(start));
    }
    Print("place under the pointer", hover);
    return 0;
}
