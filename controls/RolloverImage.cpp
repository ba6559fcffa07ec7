#include "controls/RolloverImage.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace norvanta {

namespace {

// A picture is no button to a screen reader unless its accessible interface says so.
class TRolloverImageAccessible : public QAccessibleWidget {
public:
    explicit TRolloverImageAccessible(TRolloverImage* Image)
        : QAccessibleWidget(Image, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& Name) override {
        if (Name == pressAction() && widget()->isEnabled())
            emit static_cast<TRolloverImage*>(widget())->OnClick(widget());
    }
};

QAccessibleInterface* RolloverImageAccessibleFactory(const QString& ClassName, QObject* Object) {
    if (ClassName == QLatin1String("norvanta::TRolloverImage") && Object && Object->isWidgetType())
        return new TRolloverImageAccessible(static_cast<TRolloverImage*>(Object));
    return nullptr;
}

} // namespace

TRolloverImage::TRolloverImage(QWidget* Parent) : QWidget(Parent) {
    static const bool Installed =
        (QAccessible::installFactory(RolloverImageAccessibleFactory), true);
    (void)Installed;
}

void TRolloverImage::SetPicture(const QPixmap& Value) {
    Show(Value);
}

QSize TRolloverImage::sizeHint() const {
    return FPicture.isNull() ? QWidget::sizeHint() : FPicture.deviceIndependentSize().toSize();
}

void TRolloverImage::Show(const QPixmap& Value) {
    FPicture = Value;
    update();
}

void TRolloverImage::SaveNormalPicture() {
    if (!FSavePending)
        return;
    FSavedPicture = FPicture;
    FSavePending = false;
}

void TRolloverImage::paintEvent(QPaintEvent*) {
    if (FPicture.isNull())
        return;
    QPainter Painter(this);
    Painter.drawPixmap(0, 0, FPicture);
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

void TRolloverImage::mousePressEvent(QMouseEvent* Event) {
    emit OnMouseDown(this, Event->button(), Event->modifiers(), Event->position().toPoint());
    if (Event->button() == Qt::LeftButton)
        FLeftPressed = true;
    SaveNormalPicture();
    Show(FPicture3);
}

void TRolloverImage::mouseReleaseEvent(QMouseEvent* Event) {
    const QPoint Pos = Event->position().toPoint();
    emit OnMouseUp(this, Event->button(), Event->modifiers(), Pos);
    Show(FPicture2);
    // The click comes after the swap, so a button whose action opens a modal dialog shows its
    // hover picture meanwhile rather than the pressed one.
    if (Event->button() == Qt::LeftButton && FLeftPressed) {
        FLeftPressed = false;
        if (rect().contains(Pos))
            emit OnClick(this);
    }
}

} // namespace norvanta
