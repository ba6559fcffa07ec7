#include "widgets/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace norvanta {

QPoint FitOnScreen(const QRect& frame, const QRect& available) {
    // Right and bottom first, then left and top, so that the top-left corner wins when the
    // frame is larger than the area.
    int x = std::min(frame.x(), available.x() + available.width() - frame.width());
    int y = std::min(frame.y(), available.y() + available.height() - frame.height());
    x = std::max(x, available.x());
    y = std::max(y, available.y());
    return {x, y};
}

void KeepOnScreen(QWidget& window) {
    // pos() of a top-level widget is its frame's corner; geometry() is the client area.
    QRect frame = window.frameGeometry();
    if (frame == window.geometry()) {
        const QRect client = window.geometry();
        const QMargins m = EstimatedFrame;
        frame = QRect(window.pos(), QSize(client.width() + m.left() + m.right(),
                                          client.height() + m.top() + m.bottom()));
    }
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QPoint corner = FitOnScreen(frame, screen->availableGeometry());
    if (corner != frame.topLeft())
        window.move(corner);
}

} // namespace norvanta
