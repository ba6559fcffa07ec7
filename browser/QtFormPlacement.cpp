#include "browser/QtFormPlacement.h"

#include "widgets/QtText.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace norvanta {

std::string TQtFormPlacement::Name() const {
    return QStringToAnsi(FForm.objectName());
}

// For a top-level widget pos() and move() are those of the outer frame.
int TQtFormPlacement::Left() const {
    return FForm.x();
}

void TQtFormPlacement::SetLeft(int value) {
    FForm.move(value, FForm.y());
}

int TQtFormPlacement::Top() const {
    return FForm.y();
}

void TQtFormPlacement::SetTop(int value) {
    FForm.move(FForm.x(), value);
}

int TQtFormPlacement::Width() const {
    return FForm.frameGeometry().width();
}

void TQtFormPlacement::SetWidth(int value) {
    int frame = FForm.frameGeometry().width() - FForm.width();
    FForm.resize(value - frame, FForm.height());
}

int TQtFormPlacement::Height() const {
    return FForm.frameGeometry().height();
}

void TQtFormPlacement::SetHeight(int value) {
    int frame = FForm.frameGeometry().height() - FForm.height();
    FForm.resize(FForm.width(), value - frame);
}

bool TQtFormPlacement::Visible() const {
    return FForm.isVisible();
}

void TQtFormPlacement::SetVisible(bool value) {
    FForm.setVisible(value);
}

int TQtFormPlacement::WindowState() const {
    Qt::WindowStates state = FForm.windowState();
    if (state & Qt::WindowMinimized)
        return 1;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return 2;
    return 0;
}

void TQtFormPlacement::SetWindowState(int value) {
    Qt::WindowStates state = FForm.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (value == 1)
        state |= Qt::WindowMinimized;
    else if (value == 2)
        state |= Qt::WindowMaximized;
    FForm.setWindowState(state);
}

int TQtScreen::Width() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int TQtScreen::Height() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

} // namespace norvanta
