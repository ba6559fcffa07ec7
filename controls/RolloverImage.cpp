/*
 * Swaps pixmaps on pointer events and turns mouse, keyboard and assistive presses into one OnClick
 * signal. FPicture is what gets painted; the pointer handlers overwrite it through Show, so the
 * normal picture is copied to FSavedPicture before the first overwrite and put back on leave. An
 * accessibility factory, installed along with the first control built, supplies the button
 * interface.
 */
#include "controls/RolloverImage.h"

#include "controls/FocusFrame.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace norvanta {

namespace {

// A picture is no button to a screen reader unless its accessible interface says so.
class TRolloverImageAccessible : public QAccessibleWidget {
public:
    explicit TRolloverImageAccessible(TRolloverImage* image)
        : QAccessibleWidget(image, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& name) override {
        // Emitting the signal directly passes by Qt's blocking of input to disabled widgets, so
        // the enabled state is tested here.
        if (name == pressAction() && widget()->isEnabled())
            emit static_cast<TRolloverImage*>(widget())->OnClick(widget());
    }
};

QAccessibleInterface* RolloverImageAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("norvanta::TRolloverImage") && object && object->isWidgetType())
        return new TRolloverImageAccessible(static_cast<TRolloverImage*>(object));
    return nullptr;
}

} // namespace

TRolloverImage::TRolloverImage(QWidget* parent) : QWidget(parent) {
    static const bool installed =
        (QAccessible::installFactory(RolloverImageAccessibleFactory), true);
    (void)installed;
    setFocusPolicy(Qt::TabFocus);
}

void TRolloverImage::SetPicture(const QPixmap& value) {
    Show(value);
}

// Counts in device-independent pixels: a 200 x 100 pixmap with a pixel ratio of 2 asks for 100 x
// 50.
QSize TRolloverImage::sizeHint() const {
    return FPicture.isNull() ? QWidget::sizeHint() : FPicture.deviceIndependentSize().toSize();
}

void TRolloverImage::Show(const QPixmap& value) {
    FPicture = value;
    update();
}

// Must run before Show replaces FPicture. Later calls return early, because FPicture may by then
// hold a hover or pressed picture.
void TRolloverImage::SaveNormalPicture() {
    if (!FSavePending)
        return;
    FSavedPicture = FPicture;
    FSavePending = false;
}

void TRolloverImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!FPicture.isNull())
        painter.drawPixmap(0, 0, FPicture);
    if (hasFocus())
        DrawFocusFrame(*this, painter);
}

void TRolloverImage::keyPressEvent(QKeyEvent* event) {
    if (IsActivationKey(*event)) {
        // A held key clicks once; its repeats are swallowed here and do not travel on to the
        // parent.
        if (!event->isAutoRepeat())
            emit OnClick(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TRolloverImage::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TRolloverImage::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TRolloverImage::enterEvent(QEnterEvent*) {
    SaveNormalPicture();
    Show(FPicture2);
    emit OnMouseEnter(this);
}

void TRolloverImage::leaveEvent(QEvent*) {
    Show(FSavedPicture);
    emit OnMouseLeave(this);
}

void TRolloverImage::mousePressEvent(QMouseEvent* event) {
    emit OnMouseDown(this, event->button(), event->modifiers(), event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        FLeftPressed = true;
    SaveNormalPicture();
    Show(FPicture3);
}

void TRolloverImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit OnMouseUp(this, event->button(), event->modifiers(), pos);
    Show(FPicture2);
    // The click comes after the swap, so a button whose action opens a modal dialog shows its
    // hover picture meanwhile rather than the pressed one.
    if (event->button() == Qt::LeftButton && FLeftPressed) {
        // Cleared even when the release falls outside, so dragging off the control cancels the
        // click.
        FLeftPressed = false;
        if (rect().contains(pos))
            emit OnClick(this);
    }
}

} // namespace norvanta
