#include "controls/URLLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace norvanta {

TURLLabel::TURLLabel(QWidget* Parent) : QLabel(Parent) {
    QPalette Palette = palette();
    Palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(Palette);
    QFont Font = font();
    Font.setUnderline(true);
    setFont(Font);
    setCursor(Qt::PointingHandCursor);
    // Addresses such as "www.quorvane.example" carry no scheme; fromUserInput supplies one.
    FOpener = [](const QString& Address) {
        QDesktopServices::openUrl(QUrl::fromUserInput(Address));
    };
}

void TURLLabel::SetURL(const QString& Value) {
    if (Value == FURL)
        return;
    if (text().isEmpty() || text() == FURL)
        SetCaption(Value);
    FURL = Value;
}

void TURLLabel::SetCaption(const QString& Value) {
    QLabel::setText(Value);
    if (text().isEmpty())
        QLabel::setText(FURL);
}

void TURLLabel::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton)
        FLeftPressed = true;
    QLabel::mousePressEvent(Event);
    // A plain label ignores presses; keep this one so the release comes back to the label.
    Event->accept();
}

void TURLLabel::mouseReleaseEvent(QMouseEvent* Event) {
    const bool Click = Event->button() == Qt::LeftButton && FLeftPressed &&
                       rect().contains(Event->position().toPoint());
    if (Event->button() == Qt::LeftButton)
        FLeftPressed = false;
    QLabel::mouseReleaseEvent(Event);
    if (Click && FOpener)
        FOpener(FURL);
}

} // namespace norvanta
