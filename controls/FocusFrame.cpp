#include "controls/FocusFrame.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

namespace norvanta {

void DrawFocusFrame(const QWidget& widget, QPainter& painter) {
    // Drawn by hand: some styles (Fusion) draw a focus frame only after a key moved the focus,
    // and none at all around a control that is no button of theirs.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(widget.palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.drawRect(widget.rect().adjusted(0, 0, -1, -1));
    painter.restore();
}

bool IsActivationKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers others =
        event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event.key();
    return others == Qt::NoModifier &&
           (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter);
}

} // namespace norvanta
