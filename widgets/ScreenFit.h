// Keeps top-level windows wholly on the screen. The program's windows open at fixed positions
// laid out for a 96 dpi screen; scaled (QT_SCALE_FACTOR) or on a small screen, such a position
// would put part of the window, or its title bar, out of reach.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

namespace norvanta {

// The top-left corner that moves `frame` (a window with its frame) as little as possible so that
// it lies wholly within `available`. A frame larger than the area keeps its top-left corner, and
// so its title bar, on the area.
QPoint FitOnScreen(const QRect& frame, const QRect& available);

// The frame a window manager puts around a window that has not been shown yet, when the real one
// is not known: a title bar and thin borders.
inline constexpr QMargins EstimatedFrame{4, 30, 4, 4};

// Moves the top-level `window` (its frame) into the available area of the screen it is on, or of
// the primary screen when it is on none; a window that already fits stays where it is. Before the
// window is first shown its frame is taken as EstimatedFrame.
void KeepOnScreen(QWidget& window);

} // namespace norvanta
