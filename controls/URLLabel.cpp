/*
 * Keeps a caption and an address apart and hands the address to a replaceable opener on a click or
 * an activation key. The caption lives in QLabel's own text, the address in FURL. Press and
 * release work as a pair through FLeftPressed.
 */
#include "controls/URLLabel.h"

#include "controls/FocusFrame.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace norvanta {

TURLLabel::TURLLabel(QWidget* parent) : QLabel(parent) {
    QPalette linkPalette = palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(linkPalette);
    QFont linkFont = font();
    linkFont.setUnderline(true);
    setFont(linkFont);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Addresses such as "www.quorvane.example" carry no scheme; fromUserInput supplies one.
    FOpener = [](const QString& address) {
        QDesktopServices::openUrl(QUrl::fromUserInput(address));
    };
}

void TURLLabel::SetURL(const QString& value) {
    if (value == FURL)
        return;
    // Tested while FURL still holds the old address; after the assignment a caption that merely
    // follows it could not be told from one set on its own, such as "Home".
    if (text().isEmpty() || text() == FURL)
        SetCaption(value);
    FURL = value;
}

void TURLLabel::SetCaption(const QString& value) {
    // The qualified call matters: this class's setText calls SetCaption, so the plain name would
    // recurse without end.
    QLabel::setText(value);
    if (text().isEmpty())
        QLabel::setText(FURL);
}

void TURLLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        FLeftPressed = true;
    QLabel::mousePressEvent(event);
    // A plain label ignores presses; keep this one so the release comes back to the label.
    event->accept();
}

void TURLLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = event->button() == Qt::LeftButton && FLeftPressed &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        FLeftPressed = false;
    QLabel::mouseReleaseEvent(event);
    // SetOpener may have stored an empty function, and calling one throws.
    if (click && FOpener)
        FOpener(FURL);
}

void TURLLabel::keyPressEvent(QKeyEvent* event) {
    if (IsActivationKey(*event)) {
        if (!event->isAutoRepeat() && FOpener)
            FOpener(FURL);
        return;
    }
    QLabel::keyPressEvent(event);
}

void TURLLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QPainter painter(this);
        DrawFocusFrame(*this, painter);
    }
}

} // namespace norvanta
