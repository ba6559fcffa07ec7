// TRolloverImage: a picture that serves as a button. It shows Picture, switches to Picture2 while
// the mouse pointer is over it and to Picture3 while a mouse button is held down on it. Assistive
// technology sees it as a push button named by its accessibleName, described by its
// accessibleDescription, whose press action raises OnClick.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QWidget>

namespace norvanta {

class TRolloverImage : public QWidget {
    Q_OBJECT

public:
    // Builds the control with empty pictures; the normal picture is saved at the first entry or
    // press, whichever comes first, and never again.
    explicit TRolloverImage(QWidget* Parent = nullptr);

    // The picture shown now. Setting it shows the new picture at once (drawn at the top-left
    // corner, not stretched); a change made after the normal picture was saved is undone at the
    // next pointer leave.
    QPixmap Picture() const { return FPicture; }
    void SetPicture(const QPixmap& Value);
    // Hover and pressed pictures: setting them only stores a copy; it shows at the next swap.
    QPixmap Picture2() const { return FPicture2; }
    void SetPicture2(const QPixmap& Value) { FPicture2 = Value; }
    QPixmap Picture3() const { return FPicture3; }
    void SetPicture3(const QPixmap& Value) { FPicture3 = Value; }

    QSize sizeHint() const override;

signals:
    // Raised after the hover picture has been put in place.
    void OnMouseEnter(QObject* Sender);
    // Raised after the saved normal picture has been put back.
    void OnMouseLeave(QObject* Sender);
    // Raised for every mouse button, before the picture swap.
    void OnMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                     QPoint Pos);
    void OnMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                   QPoint Pos);
    // Raised when the left button, pressed on the control, is released over it (after the swap).
    void OnClick(QObject* Sender);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    void SaveNormalPicture();
    void Show(const QPixmap& Value);

    QPixmap FPicture;
    QPixmap FPicture2;
    QPixmap FPicture3;
    QPixmap FSavedPicture;
    bool FSavePending = true;
    bool FLeftPressed = false;
};

} // namespace norvanta
