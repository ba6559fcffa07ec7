// TRolloverImage: a picture that serves as a button. It shows Picture, switches to Picture2 while
// the mouse pointer is over it and to Picture3 while a mouse button is held down on it. Assistive
// technology sees it as a push button named by its accessibleName, described by its
// accessibleDescription, whose press action raises OnClick. Tab reaches it: it then shows a focus
// frame, and Space, Return or Enter raise OnClick as a click would.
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
    explicit TRolloverImage(QWidget* parent = nullptr);

    // The picture shown now. Setting it shows the new picture at once (drawn at the top-left
    // corner, not stretched); a change made after the normal picture was saved is undone at the
    // next pointer leave.
    QPixmap Picture() const { return FPicture; }
    void SetPicture(const QPixmap& value);
    // Hover and pressed pictures: setting them only stores a copy; it shows at the next swap.
    QPixmap Picture2() const { return FPicture2; }
    void SetPicture2(const QPixmap& value) { FPicture2 = value; }
    QPixmap Picture3() const { return FPicture3; }
    void SetPicture3(const QPixmap& value) { FPicture3 = value; }

    QSize sizeHint() const override;

signals:
    // Raised after the hover picture has been put in place.
    void OnMouseEnter(QObject* sender);
    // Raised after the saved normal picture has been put back.
    void OnMouseLeave(QObject* sender);
    // Raised for every mouse button, before the picture swap.
    void OnMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                     QPoint pos);
    void OnMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                   QPoint pos);
    // Raised when the left button, pressed on the control, is released over it (after the swap).
    void OnClick(QObject* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void SaveNormalPicture();
    void Show(const QPixmap& value);

    QPixmap FPicture;
    QPixmap FPicture2;
    QPixmap FPicture3;
    QPixmap FSavedPicture;
    bool FSavePending = true;
    bool FLeftPressed = false;
};

} // namespace norvanta
